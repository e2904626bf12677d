#include "gui/Frmbankdetail.h"
#include "gui/GuiOperator.h"
#include "../gui/NextBox.h"
#include "store/SettingsStore.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace pensora;
using gui::Frmbankdetail;

namespace {

class FrmbankdetailTest : public ::testing::Test {
protected:
    void giveSettingsRecord()
    {
        settings.saveServerName("EMBEDDED");
        settings.migrateSettingsColumns();
    }
    QLineEdit* box(QWidget& window, const char* name) { return window.findChild<QLineEdit*>(name); }
    QPushButton* button(QWidget& window, const char* name) { return window.findChild<QPushButton*>(name); }
    void fill(Frmbankdetail& window, const char* ifsc, const char* account, const char* solid, const char* office)
    {
        box(window, "IFSC_Txt")->setText(ifsc);
        box(window, "Ac_txt")->setText(account);
        box(window, "Nodal_solid")->setText(solid);
        box(window, "Nodal_office")->setText(office);
    }

    test::TempDir home;
    store::SettingsStore settings{home.file("Pcode.db")};
    test::RecordingOperator person;
};

TEST_F(FrmbankdetailTest, WithoutSettingsRecordItTellsAndClosesItself)
{
    Frmbankdetail window(settings, person);
    EXPECT_EQ(person.messages, (std::vector<test::RecordingOperator::Message>{
                                   {"inform", "First Update the Server details and use this option...", "Info Done"}}));
    EXPECT_TRUE(window.settingsMissing());
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST_F(FrmbankdetailTest, LoadsTheFieldsSavesTrimmedAndEmptiesTheBoxes)
{
    giveSettingsRecord();
    {
        Frmbankdetail window(settings, person);
        EXPECT_EQ(window.windowTitle(), "SSP Master File Generation");
        for (const char* name : {"IFSC_Txt", "Ac_txt", "Nodal_solid", "Nodal_office"})
            EXPECT_EQ(box(window, name)->text(), "") << name;
        fill(window, " SBIN0001234 ", "30012345678  ", " 1234", "  RAVIPUR NODAL ");
        QTest::mouseClick(button(window, "CmdUploadData1"), Qt::LeftButton);
        for (const char* name : {"IFSC_Txt", "Ac_txt", "Nodal_solid", "Nodal_office"})
            EXPECT_EQ(box(window, name)->text(), "") << name;
        EXPECT_FALSE(button(window, "CmdUploadData1")->isEnabled());
    }
    Frmbankdetail reopened(settings, person);
    EXPECT_EQ(box(reopened, "IFSC_Txt")->text(), "SBIN0001234");
    EXPECT_EQ(box(reopened, "Ac_txt")->text(), "30012345678");
    EXPECT_EQ(box(reopened, "Nodal_solid")->text(), "1234");
    EXPECT_EQ(box(reopened, "Nodal_office")->text(), "RAVIPUR NODAL");
    EXPECT_TRUE(button(reopened, "CmdUploadData1")->isEnabled());
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(FrmbankdetailTest, AnEmptyBoxMovesTheFocusWithoutSaving)
{
    giveSettingsRecord();
    Frmbankdetail window(settings, person);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* ifsc;
        const char* account;
        const char* solid;
        const char* office;
        const char* focus;
    } cases[] = {
        {"  ", "AC", "SOL", "OFF", "IFSC_Txt"},
        {"IFSC", "", "SOL", "OFF", "Ac_txt"},
        {"IFSC", "AC", "SOL", " ", "Ac_txt"},
        {"IFSC", "AC", "", "OFF", "Ac_txt"},
    };
    for (const auto& c : cases) {
        fill(window, c.ifsc, c.account, c.solid, c.office);
        button(window, "CmdExit")->setFocus();
        QTest::mouseClick(button(window, "CmdUploadData1"), Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), box(window, c.focus)) << c.focus;
        EXPECT_TRUE(button(window, "CmdUploadData1")->isEnabled());
    }
    EXPECT_EQ(settings.settings()->field(3), "");
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(FrmbankdetailTest, AnEntryLongerThanItsFieldIsRefusedByName)
{
    giveSettingsRecord();
    Frmbankdetail window(settings, person);
    fill(window, "IFSC", "AC", "123456789", "OFFICE");
    QTest::mouseClick(button(window, "CmdUploadData1"), Qt::LeftButton);
    EXPECT_EQ(person.messages, (std::vector<test::RecordingOperator::Message>{
                                   {"inform", "Nodel office SOLID may hold at most 8 characters; the entry has 9.",
                                    "Info Done"}}));
    EXPECT_EQ(box(window, "Nodal_solid")->text(), "123456789");
    EXPECT_TRUE(button(window, "CmdUploadData1")->isEnabled());
    EXPECT_EQ(settings.settings()->field(3), "");
}

// Driven by Enter, with the real message box: a too long entry gets the focus back once its
// message is closed, and Enter on the focused Ok saves.
TEST_F(FrmbankdetailTest, EnterPressesTheFocusedOkAndALongEntryGetsTheFocusBack)
{
    giveSettingsRecord();
    gui::GuiOperator windows;
    Frmbankdetail window(settings, windows);
    windows.setParentWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    fill(window, "IFSC", "AC", "123456789", "OFFICE");
    auto* ok = button(window, "CmdUploadData1");
    ok->setFocus();
    std::string seen;
    test::pressEnterInNextBox([&](QMessageBox* message) { seen = message->text().toStdString(); });
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(seen, "Nodel office SOLID may hold at most 8 characters; the entry has 9.");
    // Where the focus goes when the window is active again.
    EXPECT_EQ(window.focusWidget(), box(window, "Nodal_solid"));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(box(window, "Nodal_solid")->hasFocus());

    box(window, "Nodal_solid")->setText("1234");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(settings.settings()->field(5), "1234");
}

}  // namespace
