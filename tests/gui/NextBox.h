#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pensora::test {

// Answers the next message box as a clerk does: once it is up and has the keyboard, read it and
// press the key (Enter on whatever it has focused, Escape, ...).
inline void pressKeyInNextBox(Qt::Key key, std::function<void(QMessageBox*)> read = {})
{
    QTimer::singleShot(10, [key, read] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isActiveWindow() || QApplication::focusWidget() == nullptr) {
            pressKeyInNextBox(key, read);
            return;
        }
        if (read)
            read(box);
        QTest::keyClick(QApplication::focusWidget(), key);
    });
}

inline void pressEnterInNextBox(std::function<void(QMessageBox*)> read = {})
{
    pressKeyInNextBox(Qt::Key_Return, std::move(read));
}

}  // namespace pensora::test
