#include "gui/ServerDet.h"

#include "GuiTestApplication.h"
#include "app/Installation.h"
#include "gui/ProgramEnd.h"
#include "support/RecordingOperator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pensora;
using Message = test::RecordingOperator::Message;

namespace {

struct ServerDetFixture : test::WithGuiApplication, ::testing::Test {
    std::unique_ptr<test::Installation> installation;
    std::unique_ptr<test::MemoryKeyring> keyring = std::make_unique<test::MemoryKeyring>();
    std::unique_ptr<app::Session> session;
    test::RecordingOperator person;
    std::unique_ptr<gui::WindowContext> context;
    std::unique_ptr<gui::ServerDet> window;

    void open(std::unique_ptr<test::Installation> made = nullptr)
    {
        gui::ProgramEnd::reset();
        installation = std::move(made);
        if (!installation) {
            app::ProgramFolder::set(folder.path());
        }
        session = std::make_unique<app::Session>(installation ? installation->keyring : *keyring);
        context = std::make_unique<gui::WindowContext>(gui::WindowContext{*session, person});
        window = std::make_unique<gui::ServerDet>(*context);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T>
    T* control(const char* name)
    {
        auto* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* server() { return control<QLineEdit>("TxtMMS"); }
    QLineEdit* password() { return control<QLineEdit>("TxtMMP"); }
    QPushButton* connectButton() { return control<QPushButton>("CmdMM"); }
    QPushButton* saveButton() { return control<QPushButton>("scmd"); }
    QPushButton* exitButton() { return control<QPushButton>("ccmd"); }
    QLabel* status() { return control<QLabel>("Label5"); }

    // Which of Connect, Save and Exit are enabled.
    std::vector<bool> buttons() { return {connectButton()->isEnabled(), saveButton()->isEnabled(), exitButton()->isEnabled()}; }

    void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    test::TempDir folder;
};

}  // namespace

TEST_F(ServerDetFixture, ControlsCaptionsAndTheStateAtLoad)
{
    open();
    EXPECT_EQ(window->windowTitle().toStdString(), " Fundara Post Server Info.....  ");
    EXPECT_EQ(control<QLabel>("Label6")->text().toStdString(), "Corvane Server Name");
    EXPECT_EQ(control<QLabel>("Label1")->text().toStdString(), "SA Password");
    EXPECT_EQ(connectButton()->text().toStdString(), "Connect");
    EXPECT_EQ(saveButton()->text().toStdString(), "&Save");
    EXPECT_EQ(exitButton()->text().toStdString(), "&Exit");
    EXPECT_EQ(status()->text().toStdString(), "");
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(server()->text().isEmpty());
}

TEST_F(ServerDetFixture, TheServerNameIsUpperCasedThePasswordKeepsItsCaseAndEnterMovesOn)
{
    open();
    type(server(), "corvane-01");
    EXPECT_EQ(server()->text().toStdString(), "CORVANE-01");
    type(password(), "MixedCase1");
    EXPECT_EQ(password()->text().toStdString(), "MixedCase1");

    server()->setFocus();
    QTest::keyClick(server(), Qt::Key_Return);
    EXPECT_TRUE(password()->hasFocus());
    QTest::keyClick(password(), Qt::Key_Enter);
    EXPECT_TRUE(connectButton()->hasFocus());
    EXPECT_TRUE(person.messages.empty()) << "Enter in a box moves the focus and presses nothing";
    // On a button Enter presses it: Connect refuses the emptied server box.
    server()->clear();
    QTest::keyClick(connectButton(), Qt::Key_Return);
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", "Enter Corvane server name", "KX - Utility"}}));
}

TEST_F(ServerDetFixture, ConnectRefusesEmptyBoxesAndPutsTheFocusThere)
{
    open();
    QTest::mouseClick(connectButton(), Qt::LeftButton);
    EXPECT_TRUE(server()->hasFocus());
    type(server(), "EMBEDDED");
    QTest::mouseClick(connectButton(), Qt::LeftButton);
    EXPECT_TRUE(password()->hasFocus());
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", "Enter Corvane server name", "KX - Utility"},
                                                     {"inform", "Enter Corvane SA password", "KX - Utility"}}));
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
}

TEST_F(ServerDetFixture, AFailedConnectOffersSaveAndExit)
{
    open();
    type(server(), "EMBEDDED");
    type(password(), "pw");
    QTest::mouseClick(connectButton(), Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].kind, "alert");
    EXPECT_TRUE(person.messages[0].text.ends_with("Enter correct Servername and Password"));
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(exitButton()->hasFocus());
}

TEST_F(ServerDetFixture, ConnectThenSaveThenExitWalkTheButtons)
{
    open(std::make_unique<test::Installation>(demo::scenario::small(), false));
    type(server(), "embedded");
    type(password(), test::Installation::Password.c_str());
    // Driven by Enter alone: each step leaves the focus on the next one's button.
    QTest::keyClick(password(), Qt::Key_Return);
    QTest::keyClick(connectButton(), Qt::Key_Return);
    EXPECT_TRUE(person.messages.empty());
    EXPECT_FALSE(server()->isEnabled());
    EXPECT_FALSE(password()->isEnabled());
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(saveButton()->hasFocus());

    QTest::keyClick(saveButton(), Qt::Key_Return);
    EXPECT_EQ(person.messages,
              (std::vector<Message>{{"inform", "Information Saved / Modified Sucessfully", "Info Done"}}));
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(exitButton()->hasFocus());
    EXPECT_EQ(status()->text().toStdString(), "");
    EXPECT_EQ(installation->settingsStore().settings()->field(0), "EMBEDDED");

    installation->run("update post.dbo.kivo_data set Arrow = 1");
    // Exit at a head office reloads the list and opens HO code matching; the test closes it.
    bool hoMatchingOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == "FrmHOInfo") {
            hoMatchingOpened = true;
            modal->close();
        }
    });
    watch.start(10);
    QTest::keyClick(exitButton(), Qt::Key_Return);
    EXPECT_TRUE(hoMatchingOpened);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(installation->count("post.dbo.kivo_data where Arrow = 0"), installation->bank.offices.size());
    EXPECT_FALSE(gui::ProgramEnd::requested());
}

TEST_F(ServerDetFixture, TheStoredServerIsShownWithTheKeyringsPassword)
{
    open(std::make_unique<test::Installation>());
    EXPECT_EQ(server()->text().toStdString(), "EMBEDDED");
    EXPECT_EQ(password()->text().toStdString(), test::Installation::Password);
}

TEST_F(ServerDetFixture, AFailedSaveEndsTheProgram)
{
    open(std::make_unique<test::Installation>(demo::scenario::small(), false));
    installation->run("drop table post.dcl.poinfo");
    type(server(), "EMBEDDED");
    type(password(), "pw");
    QTest::mouseClick(connectButton(), Qt::LeftButton);  // fails: poinfo is gone
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // A refused statement is not blamed on the name and password: one box with the statement.
    ASSERT_EQ(person.messages.size(), 2u);
    EXPECT_EQ(person.messages[1].kind, "alert");
    EXPECT_NE(person.messages[1].text.find("post.dcl.poinfo"), std::string::npos) << person.messages[1].text;
    EXPECT_EQ(person.messages[1].text.find("Enter correct Servername"), std::string::npos) << person.messages[1].text;
    EXPECT_TRUE(gui::ProgramEnd::requested());
    EXPECT_FALSE(window->isVisible());
    gui::ProgramEnd::reset();
}

namespace {

// Notes what the status label says at the moment each box appears.
class StatusAtEachBox : public test::RecordingOperator {
public:
    QLabel* status = nullptr;
    std::vector<std::string> statuses;
    void inform(const std::string& text, const std::string& title) override
    {
        statuses.push_back(status->text().toStdString());
        RecordingOperator::inform(text, title);
    }
    void alert(const std::string& text, const std::string& title) override
    {
        statuses.push_back(status->text().toStdString());
        RecordingOperator::alert(text, title);
    }
};

}  // namespace

TEST(ServerDetStatus, TheStatusLabelWhileConnectAndSaveWork)
{
    test::guiApplication();
    gui::ProgramEnd::reset();
    test::TempDir folder;
    app::ProgramFolder::set(folder.path());
    test::MemoryKeyring keyring;
    app::Session session(keyring);
    StatusAtEachBox person;
    gui::WindowContext context{session, person};
    gui::ServerDet window(context);
    person.status = window.findChild<QLabel*>("Label5");
    auto* server = window.findChild<QLineEdit*>("TxtMMS");
    auto* password = window.findChild<QLineEdit*>("TxtMMP");
    auto* exitButton = window.findChild<QPushButton*>("ccmd");

    server->setText("EMBEDDED");
    password->setText("pw");
    QTest::mouseClick(window.findChild<QPushButton*>("CmdMM"), Qt::LeftButton);  // no savings bank there
    server->setText("");
    QTest::mouseClick(window.findChild<QPushButton*>("scmd"), Qt::LeftButton);
    EXPECT_EQ(person.statuses, (std::vector<std::string>{"Processing Please wait......", "Processing please wait..."}));
    ASSERT_EQ(person.messages.size(), 2u);
    EXPECT_EQ(person.messages[1], (test::RecordingOperator::Message{"inform", "Enter server name", "KX - Utility"}));
    // Save stopped at its empty-box check: Exit stays off until the entries are complete.
    EXPECT_FALSE(exitButton->isEnabled());
    EXPECT_EQ(person.status->text().toStdString(), "Processing please wait...");
}
