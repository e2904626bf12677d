#include "app/ProgramFolder.h"
#include "gui/FrmDuplicatePaid.h"
#include "gui/GuiOperator.h"
#include "NextBox.h"
#include "reports/ReportFixture.h"
#include "sql/EmbeddedServer.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace pensora;
using gui::FrmDuplicatePaid;

namespace {

class FrmDuplicatePaidTest : public ::testing::Test {
protected:
    FrmDuplicatePaidTest()
    {
        app::ProgramFolder::set(home.path());
        test::buildReportFixture(*server);
    }
    std::function<sql::Connection&()> serverSource()
    {
        return [this]() -> sql::Connection& { return *server; };
    }
    template <typename T> T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool typeChoiceEnabled(QWidget& window)
    {
        return child<QRadioButton>(window, "option1")->isEnabled() &&
               child<QRadioButton>(window, "option2")->isEnabled() &&
               child<QRadioButton>(window, "option3")->isEnabled() &&
               child<QPushButton>(window, "CmdOk")->isEnabled();
    }

    test::TempDir home;
    decltype(sql::EmbeddedServer::open(std::filesystem::path())) server =
        sql::EmbeddedServer::open(home.file("embedded-server.db"));
    test::RecordingOperator person;
};

TEST_F(FrmDuplicatePaidTest, OffersTheOfficesAndEnablesTheTypesOnEnter)
{
    FrmDuplicatePaid window(serverSource(), person);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), "Account Type wise reports");
    auto* office = child<QComboBox>(window, "cc4");
    EXPECT_TRUE(office->isEnabled());
    EXPECT_EQ(office->currentText(), "RAVIPUR HO");
    ASSERT_EQ(office->count(), 3);
    EXPECT_EQ(office->itemText(2), "MIRPET SO");
    EXPECT_FALSE(child<QRadioButton>(window, "option1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window, "CmdOk")->isEnabled());

    office->setFocus();
    office->setEditText("");
    QTest::keyClick(office, Qt::Key_Return);
    EXPECT_EQ(person.messages, (std::vector<test::RecordingOperator::Message>{
                                   {"inform", "PO Name should not be blank...", "Message"}}));
    EXPECT_FALSE(typeChoiceEnabled(window));
    EXPECT_EQ(QApplication::focusWidget(), office);

    office->setEditText("KALGAON SO");
    QTest::keyClick(office, Qt::Key_Return);
    EXPECT_TRUE(typeChoiceEnabled(window));
    EXPECT_EQ(QApplication::focusWidget(), child<QRadioButton>(window, "option1"));
}

TEST_F(FrmDuplicatePaidTest, TabbingOutOfTheOfficeGoesOnToTheAccountType)
{
    FrmDuplicatePaid window(serverSource(), person);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* office = child<QComboBox>(window, "cc4");
    office->setFocus();
    QTest::keyClick(office, Qt::Key_Tab);
    EXPECT_TRUE(typeChoiceEnabled(window));
    EXPECT_EQ(QApplication::focusWidget(), child<QRadioButton>(window, "option1"));
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(FrmDuplicatePaidTest, SummaryFreezesTheOfficeAndDetailedFreesIt)
{
    FrmDuplicatePaid window(serverSource(), person);
    auto* office = child<QComboBox>(window, "cc4");
    child<QRadioButton>(window, "option5")->click();
    EXPECT_FALSE(office->isEnabled());
    EXPECT_TRUE(typeChoiceEnabled(window));
    child<QRadioButton>(window, "option4")->click();
    EXPECT_TRUE(office->isEnabled());
}

TEST_F(FrmDuplicatePaidTest, OkShowsTheReportAndCloses)
{
    FrmDuplicatePaid window(serverSource(), person);
    window.show();
    child<QComboBox>(window, "cc4")->setEditText("KALGAON SO");
    QTest::keyClick(child<QComboBox>(window, "cc4")->lineEdit(), Qt::Key_Return);
    child<QRadioButton>(window, "option3")->click();
    QTest::mouseClick(child<QPushButton>(window, "CmdOk"), Qt::LeftButton);
    EXPECT_EQ(person.reports, std::vector{home.file("accountreport.txt")});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_NE(test::readFile(home.file("accountreport.txt")).find("Account details for SSP - Doorstep"),
              std::string::npos);
}

TEST_F(FrmDuplicatePaidTest, AnUnknownOwnOfficeLeavesOnlyExit)
{
    server->execute("delete from post.dcl.default_po_name");
    FrmDuplicatePaid window(serverSource(), person);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(child<QComboBox>(window, "cc4")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(window, "CmdExit")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(window, "CmdExit"));
}

}  // namespace

namespace {

// The blank office's message as the clerk meets it, a real box closed with Enter: the account
// types and Ok stay disabled and the focus is back in the office box.
TEST_F(FrmDuplicatePaidTest, ABlankOfficeLeavesTheTypesAndOkDisabledBehindItsMessage)
{
    gui::GuiOperator windows;
    FrmDuplicatePaid window(serverSource(), windows);
    windows.setParentWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* office = child<QComboBox>(window, "cc4");
    office->setFocus();
    office->setEditText("");
    std::string seen;
    test::pressEnterInNextBox([&](QMessageBox* box) { seen = box->text().toStdString(); });
    QTest::keyClick(office, Qt::Key_Return);
    EXPECT_EQ(seen, "PO Name should not be blank...");
    EXPECT_FALSE(typeChoiceEnabled(window));
    // Where the focus goes when the window is active again.
    EXPECT_TRUE(window.focusWidget() == office || window.focusWidget() == office->lineEdit());
}

}  // namespace
