// The conversion window walked as an operator walks it, on the embedded demo server. With
// PENSORA_SCREENSHOT_DIR set the window is kept as a picture there.
#include "gui/FrmRecheck.h"

#include "InstalledWindows.h"
#include "conversion/SspConversion.h"
#include "demo/AccountListWorkbook.h"
#include "store/TrackedConnection.h"
#include "support/RecordingOperator.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace pensora;
using Message = test::RecordingOperator::Message;
using test::child;
using test::keep;

namespace {

struct ConversionWindow : test::InstalledWindows {
    std::string actype(const std::string& database, const std::string& acctno)
    {
        return installation.rows("select actype from " + database + ".dcl.indexreg where acctno = '" + acctno + "'")
            .at(0)
            .at(0);
    }
};

}  // namespace

TEST_F(ConversionWindow, ThePicksOfTheOperatorConvertTheListedNsAccountsOnceThenOnlyExitIsLeft)
{
    const auto& so = installation.bank.offices[1];
    auto list = installation.folder.file("accounts.xlsx");
    demo::AccountListWorkbook::write(list, demo::AccountListWorkbook::mixFor(installation.bank, 1));

    gui::FrmRecheck window(context);
    open(window);
    EXPECT_EQ(window.windowTitle(), "Convert to SSP Window / Door Step account type");
    auto* cc4 = child<QComboBox>(&window, "cc4");
    auto* window1 = child<QRadioButton>(&window, "OptDetail");
    auto* ok = child<QPushButton>(&window, "CmdUploadData1");
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    ASSERT_EQ(cc4->count(), 4);
    EXPECT_EQ(cc4->itemText(0).toStdString(), installation.bank.headOffice().name);
    EXPECT_EQ(cc4->currentText().toStdString(), installation.bank.headOffice().name);
    EXPECT_FALSE(window1->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&window, "TxtFilePath1")->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(browse->isEnabled());

    cc4->setCurrentIndex(1);
    cc4->setFocus();
    QTest::keyClick(cc4->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window1->isEnabled());
    EXPECT_EQ(window.focusWidget(), window1);
    QTest::keyClick(window1, Qt::Key_Space);
    EXPECT_TRUE(window1->isChecked());

    test::answerFileDialog(QString::fromStdString(list.string()));
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&window, "TxtFilePath1")->text().toStdString(), list.string());
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_EQ(window.focusWidget(), ok);
    keep(&window, "FrmRecheck.png");

    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 4u);
    EXPECT_EQ(person.messages[0].text, conversion::SspConversion::firstQuestion(so.name, conversion::SspType::Window));
    EXPECT_EQ(person.messages[2].text.rfind("Account type changed to SSP -Window for " + so.name + "  Successfully.....", 0),
              0u);
    EXPECT_EQ(person.messages[3].kind, "report");
    for (const auto& account : so.accounts)
        EXPECT_EQ(actype(so.dbname, account.acctno), account.actype == "NS" && account.live() ? "H1" : account.actype)
            << account.acctno;
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&window, "CmdExit")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&window, "Label3")->text().isEmpty());
}

TEST_F(ConversionWindow, ABlankOfficeACancelledBrowseAndNoTypeChosen)
{
    const auto& ho = installation.bank.headOffice();
    const auto& ns = demo::scenario::account(installation.bank.offices[0], "NS");
    auto list = installation.folder.file("accounts.xlsx");
    demo::AccountListWorkbook::write(list, {{ns.acctno, true}});

    gui::FrmRecheck window(context);
    open(window);
    auto* cc4 = child<QComboBox>(&window, "cc4");
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    auto* ok = child<QPushButton>(&window, "CmdUploadData1");
    cc4->setCurrentText("  ");
    cc4->setFocus();
    QTest::keyClick(cc4->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(person.messages.back(), (Message{"inform", "PO Name should not be blank...", "Message"}));
    EXPECT_EQ(window.focusWidget(), cc4);
    EXPECT_FALSE(child<QRadioButton>(&window, "OptDetail")->isEnabled());

    test::answerFileDialog({});
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(child<QLineEdit>(&window, "TxtFilePath1")->text().isEmpty());
    EXPECT_TRUE(browse->isEnabled());

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(person.messages.back(), (Message{"inform", "Please select the Excel file...       ", "Data transfer"}));
    EXPECT_EQ(window.focusWidget(), browse);
    EXPECT_TRUE(ok->isEnabled());

    cc4->setCurrentText(QString::fromStdString(ho.name));
    test::answerFileDialog(QString::fromStdString(list.string()));
    QTest::mouseClick(browse, Qt::LeftButton);
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_EQ(actype("post", ns.acctno), "H2");
    EXPECT_EQ(person.messages[person.messages.size() - 3].text,
              conversion::SspConversion::firstQuestion(ho.name, conversion::SspType::DoorStep));
}
