// What an operator sees: the main window after a start-up at a head office, and the
// server-details window as it opens on a saved installation. With PENSORA_SCREENSHOT_DIR set
// (run under xvfb-run with QT_QPA_PLATFORM=xcb) the pictures are written there as PNG files.
#include "gui/SBMain.h"
#include "gui/ServerDet.h"

#include "GuiTestApplication.h"
#include "app/Installation.h"
#include "support/RecordingOperator.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

using namespace pensora;

namespace {

void keep(const QPixmap& picture, const char* name)
{
    ASSERT_FALSE(picture.isNull());
    if (QByteArray folder = qgetenv("PENSORA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        ASSERT_TRUE(picture.save(QString::fromUtf8(folder) + "/" + name, "PNG")) << name;
    }
}

}  // namespace

TEST(Screens, MainWindowAfterAHeadOfficeStartAndTheServerDetails)
{
    test::guiApplication();
    test::Installation installation;
    app::Session session(installation.keyring);
    test::RecordingOperator person;
    gui::WindowContext context{session, person};

    gui::SBMain mainWindow(context);
    auto result = mainWindow.start();
    ASSERT_EQ(result.outcome, app::StartupSequence::Outcome::ShowMainWindow);
    ASSERT_TRUE(person.messages.empty());
    mainWindow.resize(900, 600);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    EXPECT_TRUE(mainWindow.menuBar()->isVisible());
    keep(mainWindow.grab(), "SBMain.png");

    // The Tools menu open, as a picture of the screen so that the menu's own window shows too.
    auto* tools = mainWindow.findChild<QMenu*>("Tools");
    ASSERT_NE(tools, nullptr);
    tools->popup(mainWindow.mapToGlobal(QPoint(mainWindow.menuBar()->actionGeometry(tools->menuAction()).left(),
                                               mainWindow.menuBar()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
    QTest::qWait(50);
    QRect area = mainWindow.frameGeometry();
    keep(mainWindow.screen()->grabWindow(0, area.x(), area.y(), area.width(), 300), "SBMain-Tools.png");
    tools->hide();

    gui::ServerDet details(context, &mainWindow);
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    keep(details.grab(), "ServerDet.png");
}
