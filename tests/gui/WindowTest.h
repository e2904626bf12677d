#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace pensora::test {

// A window's control by its name; a missing one fails the test and is named.
template <typename T>
T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Shows the window and waits until it is the active one, as the operator finds it opened.
inline void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// With PENSORA_SCREENSHOT_DIR set, the picture is kept there under the name.
inline void keep(const QPixmap& picture, const char* name)
{
    if (QByteArray folder = qgetenv("PENSORA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        ASSERT_TRUE(picture.save(QString::fromUtf8(folder) + "/" + name, "PNG")) << name;
    }
}

// The window as it stands once its pending events are handled, kept as keep(picture) keeps it.
inline void keep(QWidget* window, const char* name)
{
    if (!qgetenv("PENSORA_SCREENSHOT_DIR").isEmpty()) {
        QApplication::processEvents();
        keep(window->grab(), name);
    }
}

// Answers the workbook dialog of a window once it is up: the file typed into its name box (the
// directory listing fills in its own time), or Cancel for an empty name.
inline void answerFileDialog(const QString& file)
{
    QTimer::singleShot(10, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return answerFileDialog(file);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Excel files (*.xls *.xlsx)"});
        if (file.isEmpty())
            return dialog->reject();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

}  // namespace pensora::test
