#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace pensora::test {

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
