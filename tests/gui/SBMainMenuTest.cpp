#include "gui/SBMain.h"

#include "GuiTestApplication.h"
#include "app/Installation.h"
#include "support/MemoryKeyring.h"
#include "support/RecordingOperator.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include "app/ProgramFolder.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>

using namespace pensora;

namespace {

struct MainWindowFixture : test::WithGuiApplication, ::testing::Test {
    test::MemoryKeyring keyring;
    app::Session session{keyring};
    test::RecordingOperator person;
    gui::WindowContext context{session, person};
    gui::SBMain window{context};

    QAction* item(const char* control) { return window.findChild<QAction*>(control); }
};

}  // namespace

TEST_F(MainWindowFixture, CaptionAndTheWholeMenuWithItsControlNames)
{
    EXPECT_EQ(window.windowTitle().toStdString(), "Pensora  (R)  Updated Date : 03/11/2016");
    EXPECT_NE(qobject_cast<QMdiArea*>(window.centralWidget()), nullptr);

    std::vector<std::string> topLevel;
    for (QAction* action : window.menuBar()->actions())
        topLevel.push_back(action->menu() ? action->menu()->objectName().toStdString()
                                          : action->objectName().toStdString());
    EXPECT_EQ(topLevel, (std::vector<std::string>{"Srvdata", "imp", "Tools", "Reports", "ext"}));

    struct Expected {
        const char* control;
        const char* caption;
        const char* parent;
    };
    for (const Expected& e : {Expected{"Srvdata", "ServerData", ""}, Expected{"KivoData", "KivoData", "imp"},
                              Expected{"bdetails", "Bank Details", "Tools"},
                              Expected{"Recheck", "Convert to SSP - Window / Door Step", "Tools"},
                              Expected{"BOwise", "Generate File to State Government", "Tools"},
                              Expected{"Fin", "Generate File to State Government Fiancle", "Tools"},
                              Expected{"nodal", "Generate File to State Government - Nodal office", "Tools"},
                              Expected{"Fundarakivo", "Fundara-KIVO Mapping Status Report", "Reports"},
                              Expected{"DoubleFTO", "A/c Typewise Report", "Reports"},
                              Expected{"Ddetails", "Duplicate Details", "Reports"},
                              Expected{"ext", "&Exit   ", ""}}) {
        QAction* action = item(e.control);
        ASSERT_NE(action, nullptr) << e.control;
        EXPECT_EQ(action->text().toStdString(), e.caption);
        if (*e.parent != '\0') {
            auto* menu = window.findChild<QMenu*>(e.parent);
            ASSERT_NE(menu, nullptr) << e.parent;
            EXPECT_TRUE(menu->actions().contains(action)) << e.control << " under " << e.parent;
        }
    }
    EXPECT_EQ(window.findChild<QMenu*>("imp")->title().toStdString(), "Import");
    EXPECT_EQ(window.findChild<QMenu*>("Tools")->title().toStdString(), "Tools");
    EXPECT_EQ(window.findChild<QMenu*>("Reports")->title().toStdString(), "Reports");
}

TEST_F(MainWindowFixture, ItemsOpenOnlyWindowsThatExistAndTheHeadOfficeItemsStayOffAtASubOffice)
{
    window.applyMenuRules(false);
    for (const auto& menuItem : gui::SBMain::menuWindows())
        EXPECT_EQ(item(menuItem.control)->isEnabled(), gui::WindowRegistration::has(menuItem.window))
            << menuItem.control << " at a head office";
    EXPECT_TRUE(item("Srvdata")->isEnabled());
    EXPECT_TRUE(item("ext")->isEnabled());

    window.applyMenuRules(true);
    for (const auto& menuItem : gui::SBMain::menuWindows()) {
        bool expected = gui::WindowRegistration::has(menuItem.window) && !menuItem.headOfficeOnly;
        EXPECT_EQ(item(menuItem.control)->isEnabled(), expected) << menuItem.control << " at a sub office";
    }
    for (const char* headOfficeOnly : {"KivoData", "BOwise", "Fundarakivo"})
        EXPECT_FALSE(item(headOfficeOnly)->isEnabled()) << headOfficeOnly;
    EXPECT_TRUE(item("Srvdata")->isEnabled());
}

TEST_F(MainWindowFixture, ServerDataOpensTheServerDetailsModally)
{
    test::TempDir folder;
    app::ProgramFolder::set(folder.path());
    window.applyMenuRules(false);
    std::string opened;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* active = QApplication::activeModalWidget()) {
            opened = active->objectName().toStdString();
            modal = active->isModal();
            static_cast<QDialog*>(active)->reject();
        }
    });
    item("Srvdata")->trigger();
    EXPECT_EQ(opened, "ServerDet");
    EXPECT_TRUE(modal);
}

// No keyring answers: start-up asks for the password in a small masked box, once, and goes on to
// the main window; Cancel ends the program with a word.
TEST(MainWindowStart, WithoutAKeyringOnePasswordPromptLeadsToTheMainWindow)
{
    test::guiApplication();
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        test::Installation installation;
        installation.keyring.answering = false;
        app::Session session(installation.keyring);
        test::RecordingOperator person;
        gui::WindowContext context{session, person};
        gui::SBMain window(context);
        int prompts = 0;
        bool masked = false;
        QTimer::singleShot(0, [&] {
            auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            ++prompts;
            masked = prompt->textEchoMode() == QLineEdit::Password;
            auto* box = prompt->findChild<QLineEdit*>();
            QTest::keyClicks(box, QString::fromStdString(test::Installation::Password));
            QTest::keyClick(box, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        auto result = window.start();
        EXPECT_EQ(prompts, 1);
        EXPECT_TRUE(masked);
        EXPECT_EQ(result.outcome, cancel ? app::StartupSequence::Outcome::EndProgram
                                         : app::StartupSequence::Outcome::ShowMainWindow);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(person.messages.size(), cancel ? 1u : 0u);
        if (!cancel) {
            EXPECT_EQ(session.values.saPassword, test::Installation::Password);
        }
    }
}
