// The nodal office's two windows walked as an operator walks them, on the embedded demo server:
// the nodal file and the Finacle import. With PENSORA_SCREENSHOT_DIR set each window is kept as
// a picture there.
#include "gui/Frmvaqnrega1.h"
#include "gui/Frmvaqnrega_nodal.h"

#include "InstalledWindows.h"
#include "app/OfficeCodeList.h"
#include "demo/NodalWorkbook.h"
#include "nodal/FinacleImport.h"
#include "nodal/NodalRun.h"
#include "store/BankDetails.h"
#include "support/RecordingOperator.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pensora;
using Message = test::RecordingOperator::Message;
using test::child;
using test::keep;

namespace {

struct NodalWindows : test::InstalledWindows {
    NodalWindows()
    {
        auto server = installation.server();
        app::OfficeCodeList::load(*server, installation.folder.file("NregFundaraCodes.csv"));
        auto settings = installation.settingsStore();
        settings.migrateSettingsColumns();
        store::BankDetails{"VOZE0001234", "1234567890", "40001000", "Nodal SO"}.save(settings);
        session.values.officeName = "Zozuzu ZUZ";
        session.values.officePincode = "133001";
    }

    std::string workbook(const demo::SheetTable& table, const char* name)
    {
        auto path = installation.folder.file(name);
        demo::NodalWorkbook::write(path, table);
        return path.string();
    }
};

}  // namespace

TEST_F(NodalWindows, TheNodalFileIsWrittenFromABrowsedWorkbookThenOnlyBrowseAndExitAreLeft)
{
    auto sheet = demo::NodalWorkbook::nodal(installation.bank, 1);
    ASSERT_FALSE(sheet.rows.empty());
    auto path = workbook(sheet, "nodal.xlsx");

    gui::Frmvaqnrega_nodal window(context);
    open(window);
    EXPECT_EQ(window.windowTitle(), "XML file creation for State Government - Nodal office");
    auto* ok = child<QPushButton>(&window, "CmdUploadData1");
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    auto* filePath = child<QLineEdit>(&window, "TxtFilePath1");
    auto* processing = child<QLabel>(&window, "Label3");
    EXPECT_EQ(ok->text(), "&Ok");
    EXPECT_EQ(processing->text(), "Processing plase wait....");
    EXPECT_FALSE(processing->isVisible());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(filePath->isEnabled());
    EXPECT_TRUE(filePath->text().isEmpty());

    test::answerFileDialog(QString::fromStdString(path));
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(filePath->text().toStdString(), path);
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_EQ(window.focusWidget(), ok);
    keep(&window, "Frmvaqnrega_nodal.png");

    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 2u) << person.messages[0].text;
    EXPECT_EQ(person.messages[0].title, "Export NIC Data");
    EXPECT_TRUE(person.messages[1].text.find("What was sent: ") != std::string::npos) << person.messages[1].text;
    EXPECT_EQ(installation.count("post.dbo.state_master"), sheet.rows.size());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(filePath->text().isEmpty());
    EXPECT_FALSE(processing->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(NodalWindows, OkWithoutAWorkbookAsksForOneAndARefusedSheetClosesTheWindow)
{
    gui::Frmvaqnrega_nodal window(context);
    open(window);
    auto* ok = child<QPushButton>(&window, "CmdUploadData1");
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", nodal::NodalRun::PathMissing, "Data transfer"}}));
    // Told why, and ready for the next try: the notice gone, Browse focused.
    EXPECT_EQ(window.focusWidget(), browse);
    EXPECT_TRUE(browse->isDefault());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(child<QLabel>(&window, "Label3")->isVisible());

    auto faulty = workbook(demo::NodalWorkbook::withFaultyRows(demo::NodalWorkbook::nodal(installation.bank, 1)),
                           "faulty.xlsx");
    test::answerFileDialog(QString::fromStdString(faulty));
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 3u);
    EXPECT_EQ(person.messages[1], (Message{"inform", nodal::NodalRun::InvalidRows, "Pensora"}));
    EXPECT_EQ(person.messages[2].kind, "report");
    EXPECT_EQ(session.values.currentReportFile.string(), person.messages[2].text);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(NodalWindows, TheFinacleImportShowsTheBankDetailsAndRecordsTheAccounts)
{
    auto sheet = demo::NodalWorkbook::finacle(installation.bank, 1);
    ASSERT_FALSE(sheet.rows.empty());
    auto path = workbook(sheet, "finacle.xlsx");
    const size_t mappedBefore = installation.count("nregavaq.dbo.finaclemaster");

    gui::Frmvaqnrega1 window(context);
    open(window);
    EXPECT_EQ(window.windowTitle(), "Importing Finacle Excel Data  - Nodal Office");
    EXPECT_EQ(child<QLabel>(&window, "Label1")->text(),
              "           Import Data Received From InfoSys            (Old A/c - New A/c Mapping)");
    auto* ifsc = child<QLineEdit>(&window, "IFSC_Txt");
    auto* account = child<QLineEdit>(&window, "Ac_txt");
    EXPECT_EQ(ifsc->text(), "VOZE0001234");
    EXPECT_EQ(account->text(), "1234567890");
    EXPECT_FALSE(ifsc->isEnabled());
    EXPECT_FALSE(account->isEnabled());

    test::answerFileDialog(QString::fromStdString(path));
    QTest::mouseClick(child<QPushButton>(&window, "CmdBrowse1"), Qt::LeftButton);
    keep(&window, "Frmvaqnrega1.png");
    QTest::mouseClick(child<QPushButton>(&window, "CmdUploadData1"), Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 3u) << person.messages[0].text;
    EXPECT_EQ(person.messages[1], (Message{"inform", nodal::FinacleImport::Imported, "Pensora"}));
    EXPECT_EQ(installation.count("nregavaq.dbo.finaclemaster"), mappedBefore + sheet.rows.size());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(NodalWindows, TheFinacleImportClosesItselfWithoutTheBankDetails)
{
    auto settings = installation.settingsStore();
    store::BankDetails{"VOZE0001234", "", "40001000", "Nodal SO"}.save(settings);
    gui::Frmvaqnrega1 window(context);
    EXPECT_EQ(person.messages,
              (std::vector<Message>{{"inform", nodal::FinacleImport::BankDetailsMissing, "Info Done"}}));
    EXPECT_TRUE(window.bankDetailsMissing());
    window.show();
    // QTRY_ macros only print under gtest; wait, then assert.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}
