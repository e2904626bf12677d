#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pensora::test {

// Answers the next message box as a clerk does: once it is up and has the keyboard, read it and
// press Enter on whatever it has focused.
inline void pressEnterInNextBox(std::function<void(QMessageBox*)> read = {})
{
    QTimer::singleShot(10, [read] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isActiveWindow() || QApplication::focusWidget() == nullptr) {
            pressEnterInNextBox(read);
            return;
        }
        if (read)
            read(box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
}

}  // namespace pensora::test
