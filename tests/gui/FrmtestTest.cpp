// The master-file window walked as an operator walks it, from load to the reset after a run, on
// a head office whose mapping is complete. With PENSORA_SCREENSHOT_DIR set the window is kept as
// a picture before and during the run.
#include "gui/Frmtest.h"
#include "gui/GuiOperator.h"

#include "GuiTestApplication.h"
#include "WindowTest.h"
#include "../masterfile/GenerationFixture.h"
#include "support/MemoryKeyring.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pensora;
using Message = test::RecordingOperator::Message;
using test::child;
using test::keep;
using Kind = masterfile::GenerationOutcome::Kind;

namespace {

// The recorder, with the windows' own progress dialog: what the operator sees during a run,
// kept as a picture when the accounts are being collected.
struct ProgressShowingOperator : test::RecordingOperator {
    gui::GuiOperator gui;
    QWidget* window = nullptr;
    std::vector<std::string> steps;

    void progress(const std::string& step, long long done, long long total) override
    {
        RecordingOperator::progress(step, done, total);
        gui.progress(step, done, total);
        if (steps.empty() || steps.back() != step)
            steps.push_back(step);
        if (armed && !pictureTaken) {
            pictureTaken = true;
            auto* dialog = window->findChild<QProgressDialog*>();
            QRect area = window->frameGeometry();
            if (dialog != nullptr && dialog->isVisible())
                area = area.united(dialog->frameGeometry());
            keep(window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()), "Frmtest-run.png");
        }
        if (step.rfind("Collecting", 0) == 0 && window != nullptr && !armed) {
            armed = true;
            QTest::qWait(400);  // the dialog shows at the next step once the work has taken its minimum time
        }
    }
    bool armed = false;
    bool pictureTaken = false;
};

struct GenerationWindow : test::WithGuiApplication, ::testing::Test {
    test::GenerationFixture fixture;
    test::MemoryKeyring keyring;
    app::Session session{keyring};
    ProgressShowingOperator person;
    gui::WindowContext context{session, person};

    GenerationWindow()
    {
        keyring.passwords["EMBEDDED"] = "demo";
        session.values.officeName = fixture.bank.installation().name;
        session.values.officePincode = fixture.bank.installation().pincode;
    }

    void open(gui::Frmtest& window)
    {
        person.gui.setParentWidget(&window);
        person.window = &window;
        test::showActive(window);
    }
};

}  // namespace

TEST_F(GenerationWindow, LoadPickersBrowseGenerateThenTheWindowIsReset)
{
    auto workbook = QString::fromStdString(fixture.pensionersWorkbook());
    gui::Frmtest window(context);
    open(window);
    EXPECT_TRUE(person.messages.empty()) << person.messages[0].text;
    EXPECT_EQ(window.windowTitle(), "SSP Master File Generation");
    auto* from = child<QDateEdit>(&window, "DTPFrom");
    auto* to = child<QDateEdit>(&window, "DTPTo");
    auto* ifsc = child<QLineEdit>(&window, "IFSC_Txt");
    auto* generate = child<QPushButton>(&window, "CmdUploadData1");
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    EXPECT_EQ(window.focusWidget(), from);
    EXPECT_EQ(from->date(), QDate::currentDate());
    EXPECT_EQ(from->maximumDate(), QDate::currentDate());
    EXPECT_TRUE(child<QRadioButton>(&window, "Option1")->isChecked());
    EXPECT_EQ(ifsc->text(), "SBIN0001234");
    EXPECT_EQ(child<QLineEdit>(&window, "Ac_txt")->text(), "30012345678");
    EXPECT_FALSE(ifsc->isEnabled());
    EXPECT_TRUE(generate->isEnabled());
    EXPECT_FALSE(child<QLabel>(&window, "Label6")->isVisible());
    EXPECT_EQ(session.values.hoName, fixture.ho().name);

    from->setDate(QDate::currentDate().addDays(-3));
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), to);
    EXPECT_EQ(to->date(), QDate::currentDate().addDays(-3));
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_TRUE(ifsc->isEnabled());
    EXPECT_EQ(window.focusWidget(), ifsc);
    QTest::keyClicks(ifsc, " SBIN0009999 ");

    test::answerFileDialog(workbook);
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", gui::Frmtest::LayoutsMessage, "Data transfer"}}));
    EXPECT_EQ(child<QLineEdit>(&window, "TxtFilePath1")->text(), workbook);
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_EQ(window.focusWidget(), generate);
    QApplication::processEvents();
    keep(window.grab(), "Frmtest.png");

    QTest::mouseClick(generate, Qt::LeftButton);
    ASSERT_EQ(fixture.outputFiles(".xml").size(), 1u) << person.messages.back().text;
    EXPECT_EQ(fixture.rows("select distinct IFSC_code, Head_PO_Bank_ACNO from post.dbo.state_master"),
              (test::Rows{{"SBIN0009999", "30012345678"}}));
    EXPECT_NE(std::find(person.steps.begin(), person.steps.end(), "Collecting the H1/H2 accounts of post"),
              person.steps.end());
    for (const char* name : {"IFSC_Txt", "Ac_txt", "TxtFilePath1"})
        EXPECT_TRUE(child<QLineEdit>(&window, name)->text().isEmpty()) << name;
    for (const char* name : {"DTPFrom", "DTPTo", "IFSC_Txt", "Ac_txt", "Option1", "Option2", "CmdUploadData1",
                             "CmdBrowse1"})
        EXPECT_FALSE(child<QWidget>(&window, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>(&window, "CmdExit")->isEnabled());
    EXPECT_FALSE(child<QLabel>(&window, "Label6")->isVisible());
}

TEST_F(GenerationWindow, GenerateBeforeBrowsingIsRefusedAndBrowseStaysOffered)
{
    gui::Frmtest window(context);
    open(window);
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    test::answerFileDialog({});
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(browse->isEnabled());
    QTest::mouseClick(child<QPushButton>(&window, "CmdUploadData1"), Qt::LeftButton);
    EXPECT_EQ(person.messages.back(), (Message{"inform", "Please select the Excel file...       ", "Data transfer"}));
    EXPECT_EQ(window.focusWidget(), browse);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(GenerationWindow, AnIncompleteMappingOrMissingBankDetailsCloseTheWindowOnceShown)
{
    struct Case {
        const char* name;
        std::function<void(test::GenerationFixture&)> prepare;
        std::string message;
        bool generateOffered;
    };
    const std::vector<Case> cases = {
        {"an unconfirmed office",
         [](test::GenerationFixture& f) { f.server->execute("update post.dbo.pos set allow = 0 where pocata <> 'H'"); },
         "For some fundarapost Codes KIVO VAQ codes are Not Matched. See Fundarapost-Kivo Mapping report for detail...", false},
        {"no bank details",
         [](test::GenerationFixture& f) { store::BankDetails{"", "", "12345", "Nodal"}.save(*f.settings); },
         "First Update the Bank details and use this option...", true},
    };
    for (const auto& c : cases) {
        c.prepare(fixture);
        person.messages.clear();
        gui::Frmtest window(context);
        EXPECT_EQ(person.messages.at(0), (Message{"inform", c.message, "Info Done"})) << c.name;
        if (!c.generateOffered) {
            EXPECT_FALSE(child<QPushButton>(&window, "CmdUploadData1")->isEnabled()) << c.name;
        }
        window.show();
        for (int wait = 0; wait < 100 && window.isVisible(); ++wait)
            QTest::qWait(10);
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_EQ(window.result(), QDialog::Rejected) << c.name;
    }
}
