#pragma once

#include <QApplication>

namespace pensora::test {

// The QApplication of the window tests, made by their main() before any test runs.
inline QApplication& guiApplication() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// A first base of a test fixture whose members are widgets.
struct WithGuiApplication {
    WithGuiApplication() { guiApplication(); }
};

}  // namespace pensora::test
