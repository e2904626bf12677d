// The conversion window walked as an operator walks it, on the embedded demo server. With
// PENSORA_SCREENSHOT_DIR set the window is kept as a picture there.
#include "gui/FrmRecheck.h"

#include "InstalledWindows.h"
#include "conversion/SspConversion.h"
#include "demo/AccountListWorkbook.h"
#include "gui/GuiOperator.h"
#include "support/TempDir.h"
#include "store/TrackedConnection.h"
#include "support/RecordingOperator.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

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

namespace {

// Answers the modal windows that come up one after another, each with its own step, once it is
// up and has the keyboard.
void answerModals(std::shared_ptr<std::deque<std::function<void(QWidget*)>>> steps)
{
    QTimer::singleShot(10, [steps] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isActiveWindow() || modal->property("answered").toBool() ||
            QApplication::focusWidget() == nullptr) {
            answerModals(steps);
            return;
        }
        modal->setProperty("answered", true);
        auto step = steps->front();
        steps->pop_front();
        step(modal);
        if (!steps->empty())
            answerModals(steps);
    });
}

}  // namespace

// The clerk on the keyboard alone, with the windows' own message boxes: a workbook that cannot be
// read is told and the window stays ready; the next one is converted only after two questions
// whose Enter and Escape would have answered No.
TEST_F(ConversionWindow, AFailedRunLeavesTheWindowReadyAndEveryQuestionDefaultsToNo)
{
    const auto& ho = installation.bank.headOffice();
    const auto& ns = demo::scenario::account(installation.bank.offices[0], "NS");
    auto list = installation.folder.file("accounts.xlsx");
    demo::AccountListWorkbook::write(list, {{ns.acctno, true}});
    test::writeFile(installation.folder.file("broken.XLS"), "not a workbook");
    gui::GuiOperator boxes;
    gui::WindowContext withBoxes{session, boxes};

    gui::FrmRecheck window(withBoxes);
    boxes.setParentWidget(&window);
    open(window);
    auto* browse = child<QPushButton>(&window, "CmdBrowse1");
    auto* ok = child<QPushButton>(&window, "CmdUploadData1");
    EXPECT_EQ(window.focusWidget(), child<QComboBox>(&window, "cc4"));
    EXPECT_TRUE(browse->isDefault());
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), child<QRadioButton>(&window, "OptDetail"));
    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), browse);

    std::string failure;
    auto steps = std::make_shared<std::deque<std::function<void(QWidget*)>>>();
    steps->push_back([&](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromStdString(installation.folder.file("broken.XLS").string()));
        QTest::keyClick(name, Qt::Key_Return);
    });
    steps->push_back([&](QWidget* modal) {
        failure = static_cast<QMessageBox*>(modal)->text().toStdString();
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    answerModals(steps);
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);  // Browse
    EXPECT_EQ(window.focusWidget(), ok);
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);  // Ok
    EXPECT_NE(failure.find("broken.XLS"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("Servername"), std::string::npos) << failure;
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(browse->isDefault());
    EXPECT_EQ(window.focusWidget(), browse);
    EXPECT_TRUE(child<QLineEdit>(&window, "TxtFilePath1")->text().isEmpty());

    std::vector<std::string> questionDefaults;
    auto question = [&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        questionDefaults.push_back(box->defaultButton()->text().remove('&').toStdString() + "/" +
                                   box->escapeButton()->text().remove('&').toStdString());
        box->button(QMessageBox::Yes)->click();
    };
    steps->push_back([&](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromStdString(list.string()));
        QTest::keyClick(name, Qt::Key_Return);
    });
    steps->push_back(question);
    steps->push_back(question);
    steps->push_back([](QWidget* modal) { QTest::keyClick(modal->focusWidget(), Qt::Key_Return); });
    answerModals(steps);
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);  // Browse
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);  // Ok
    EXPECT_EQ(questionDefaults, (std::vector<std::string>{"No/No", "No/No"}));
    EXPECT_EQ(actype("post", ns.acctno), "H1");
    EXPECT_EQ(window.focusWidget(), child<QPushButton>(&window, "CmdExit"));
    EXPECT_EQ(ho.name, child<QComboBox>(&window, "cc4")->currentText().toStdString());
}
