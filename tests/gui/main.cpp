// The test program of the windows: one QApplication for every test, on the offscreen platform
// unless QT_QPA_PLATFORM names another (xvfb for screenshots).
#include "gui/EnterKey.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pensora");
    pensora::gui::EnterKey::installEverywhere();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
