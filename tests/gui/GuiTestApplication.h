#pragma once

#include <QApplication>

namespace pensora::test {

// The one QApplication of a GUI test program (offscreen platform), made on first use.
inline QApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        auto* made = new QApplication(argc, argv);
        QApplication::setApplicationName("Pensora");
        return made;
    }();
    return *application;
}

}  // namespace pensora::test

namespace pensora::test {

// A first base of a test fixture whose members are widgets: the application exists before them.
struct WithGuiApplication {
    WithGuiApplication() { guiApplication(); }
};

}  // namespace pensora::test
