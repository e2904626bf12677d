#include "app/ProgramFolder.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "reports/AccountTypeReport.h"
#include "reports/DuplicatesReport.h"
#include "sql/EmbeddedServer.h"
#include "store/WorkingTables.h"
#include "gui/GuiOperator.h"
#include "gui/imtview.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace pensora;
using gui::imtview;

namespace {

class imtviewTest : public ::testing::Test {
protected:
    imtviewTest()
    {
        app::ProgramFolder::set(home.path());
        test::writeFile(report, "  Header\r\n" + longLine + "\r\n\u0930\u093E\u092E KUMAR\r\n");
    }

    // A print command that records where it was started and prints the copy it is given.
    void installRecordingPrintCommand()
    {
        test::writeFile(home.file("daz.sh"), "#!/bin/sh\n"
                                             "cp \"$1\" printed.txt\n"
                                             "echo \"$PWD\" >> calls.txt\n");
    }

    template <typename T> T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    test::TempDir home;
    std::string longLine = std::string(300, 'x') + "END";
    std::filesystem::path report = home.file("some report.txt");
    test::RecordingOperator person;
};

TEST_F(imtviewTest, ShowsTheReportUnwrappedReadOnlyMonospacedOnPaleYellow)
{
    imtview viewer(report, person);
    EXPECT_EQ(viewer.windowTitle(), " SB Report View........");
    auto* text = child<QPlainTextEdit>(viewer, "rt1");
    EXPECT_EQ(text->toPlainText().toStdString(), "  Header\n" + longLine + "\n\u0930\u093E\u092E KUMAR\n");
    EXPECT_EQ(text->document()->blockCount(), 4);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 255, 204));
    EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
    EXPECT_EQ(child<QLabel>(viewer, "Label1")->text(),
              "Printout will come only in Dot Matrix printer and also this will not support Network Printer.");
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(imtviewTest, PrintCopiesToSbTxtAndStartsTheCommandOncePerOpening)
{
    installRecordingPrintCommand();
    {
        imtview viewer(report, person);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        auto* print = child<QPushButton>(viewer, "Command2");
        QTest::mouseClick(print, Qt::LeftButton);
        EXPECT_FALSE(print->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(viewer, "Command1"));
        EXPECT_EQ(test::readFile(home.file("sb.txt")), test::readFile(report));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(home.file("calls.txt")); }, 10000));
        EXPECT_EQ(test::readFile(home.file("printed.txt")), test::readFile(report));
        EXPECT_EQ(test::readFile(home.file("calls.txt")), home.path().string() + "\n");
    }
    // A second print needs a second opening.
    test::writeFile(report, "another report\r\n");
    imtview again(report, person);
    auto* print = child<QPushButton>(again, "Command2");
    EXPECT_TRUE(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(test::readFile(home.file("sb.txt")), "another report\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::readFile(home.file("calls.txt")).size() == 2 * (home.path().string().size() + 1); },
        10000));
    EXPECT_TRUE(person.messages.empty());
}

// A clerk pressing Enter through a run's messages closes the viewer; only a key meant for printing
// prints.
TEST_F(imtviewTest, EnterClosesAndOnlyAltPOrCtrlPPrints)
{
    installRecordingPrintCommand();
    struct Case {
        const char* name;
        QKeyCombination key;
        bool prints;
    };
    for (const Case& c : {Case{"Enter", {Qt::Key_Return}, false}, Case{"Escape", {Qt::Key_Escape}, false},
                          Case{"Alt+P", {Qt::ALT | Qt::Key_P}, true}, Case{"Ctrl+P", {Qt::CTRL | Qt::Key_P}, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home.file("sb.txt"));
        imtview viewer(report, person);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        EXPECT_EQ(QApplication::focusWidget(), child<QPlainTextEdit>(viewer, "rt1"));
        EXPECT_TRUE(child<QPushButton>(viewer, "Command1")->isDefault());
        QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
        // A mnemonic presses its button as a shown click, a moment later.
        bool printed = QTest::qWaitFor([&] { return std::filesystem::exists(home.file("sb.txt")); },
                                       c.prints ? 5000 : 0);
        EXPECT_EQ(printed, c.prints);
        EXPECT_EQ(viewer.isVisible(), c.prints);
        if (c.prints) {
            EXPECT_FALSE(child<QPushButton>(viewer, "Command2")->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(viewer, "Command1"));
        }
    }
    // Tab never lands on Print, so Enter or Space after Tabs cannot print either.
    imtview viewer(report, person);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    std::vector<std::string> visited;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"CmdPrintDialog", "Command1", "rt1"}));
}

TEST_F(imtviewTest, CtrlHomeCtrlEndAndPageKeysMoveThroughTheReport)
{
    std::string lines;
    for (int i = 1; i <= 300; ++i)
        lines += "line " + std::to_string(i) + std::string(200, '.') + "\r\n";
    test::writeFile(report, lines);
    imtview viewer(report, person);
    viewer.resize(600, 400);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    auto* text = child<QPlainTextEdit>(viewer, "rt1");
    QScrollBar* down = text->verticalScrollBar();
    QScrollBar* across = text->horizontalScrollBar();
    auto press = [&](QKeyCombination key) { QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers()); };
    press(Qt::CTRL | Qt::Key_End);
    EXPECT_EQ(down->value(), down->maximum());
    press(Qt::Key_PageUp);
    EXPECT_EQ(down->value(), down->maximum() - down->pageStep());
    across->setValue(across->maximum());
    press(Qt::CTRL | Qt::Key_Home);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
    press(Qt::Key_PageDown);
    EXPECT_EQ(down->value(), down->pageStep());
    // The keys work wherever the focus is in the viewer.
    child<QPushButton>(viewer, "Command1")->setFocus();
    press(Qt::CTRL | Qt::Key_End);
    EXPECT_EQ(down->value(), down->maximum());
}

TEST_F(imtviewTest, MissingReportIsToldAndTheViewerStillCloses)
{
    imtview viewer(home.file("gone.txt"), person);
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].kind, "alert");
    EXPECT_NE(person.messages[0].text.find(home.file("gone.txt").string()), std::string::npos);
    EXPECT_FALSE(child<QPushButton>(viewer, "Command2")->isEnabled());
    viewer.show();
    QTest::mouseClick(child<QPushButton>(viewer, "Command1"), Qt::LeftButton);
    EXPECT_EQ(viewer.result(), QDialog::Accepted);
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(imtviewTest, MissingPrintCommandOrRefusedCopyIsToldAndPrintStaysAvailable)
{
    {
        imtview viewer(report, person);
        auto* print = child<QPushButton>(viewer, "Command2");
        QTest::mouseClick(print, Qt::LeftButton);
        ASSERT_EQ(person.messages.size(), 1u);
        EXPECT_EQ(person.messages[0].text,
                  "The print command " + home.file("daz.sh").string() + " is missing; the report was not printed.");
        EXPECT_TRUE(print->isEnabled());
    }
    person.messages.clear();
    std::filesystem::remove(home.file("sb.txt"));
    std::filesystem::create_directory(home.file("sb.txt"));  // a copy onto it is refused
    installRecordingPrintCommand();
    imtview viewer(report, person);
    auto* print = child<QPushButton>(viewer, "Command2");
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_TRUE(person.messages[0].text.starts_with("The report could not be copied to " +
                                                    home.file("sb.txt").string() + " for printing: "))
        << person.messages[0].text;
    EXPECT_TRUE(print->isEnabled());
    QTest::qWait(200);
    EXPECT_FALSE(std::filesystem::exists(home.file("calls.txt")));
}

TEST_F(imtviewTest, PrintsOnAnyPrinterTheDialogChooses)
{
    imtview viewer(report, person);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(home.file("out.pdf").string()));
    viewer.printOn(printer);
    ASSERT_TRUE(std::filesystem::exists(home.file("out.pdf")));
    EXPECT_EQ(test::readFile(home.file("out.pdf")).substr(0, 5), "%PDF-");
    EXPECT_NE(viewer.findChild<QPushButton*>("CmdPrintDialog"), nullptr);
}

}  // namespace

namespace {

// The viewer as the operator sees it, on an account report of the demo bank: the page behind the
// text is pale yellow. With PENSORA_SCREENSHOTS naming a folder the picture is kept there.
TEST_F(imtviewTest, RendersAReportOnPaleYellow)
{
    auto server = sql::EmbeddedServer::open(home.file("embedded-server.db"));
    auto bank = demo::scenario::withLongHolderName(demo::scenario::small());
    demo::SavingsBankBuilder(*server).build(bank);
    store::WorkingTables::createMissingForSave(*server);
    store::WorkingTables::rebuildRegister(*server);
    test::RecordingOperator writer;
    reports::AccountTypeReport accounts(*server, writer);
    ASSERT_TRUE(accounts.run({bank.offices[0].name, reports::AccountType::nrega(), true, {2026, 12, 13}}));
    reports::DuplicatesReport duplicates(*server, writer);
    ASSERT_TRUE(duplicates.run(reports::DuplicateSearch::HolderName));

    for (const auto& shown : writer.reports) {
        imtview viewer(shown, person);
        viewer.resize(1000, 520);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        QPixmap picture = viewer.grab();
        auto* text = child<QPlainTextEdit>(viewer, "rt1");
        QPoint emptyCorner = text->viewport()->mapTo(&viewer, text->viewport()->rect().bottomRight() - QPoint(4, 4));
        EXPECT_EQ(picture.toImage().pixelColor(emptyCorner * picture.devicePixelRatio()), QColor(255, 255, 204));
        if (auto folder = qEnvironmentVariable("PENSORA_SCREENSHOTS"); !folder.isEmpty())
            picture.save(folder + "/imtview-" + QString::fromStdString(shown.stem().string()) + ".png");
    }
    EXPECT_TRUE(person.messages.empty());
}

}  // namespace

namespace {

// A report an operation shows through the windows' operator opens in the viewer, modally.
TEST_F(imtviewTest, TheWindowsOperatorShowsReportsInTheViewer)
{
    QString caption;
    QString shownText;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* viewer = qobject_cast<imtview*>(modal);
        if (!viewer) {
            ADD_FAILURE() << "the report did not open in the viewer";
            if (modal)
                modal->close();
            return;
        }
        caption = viewer->windowTitle();
        shownText = viewer->findChild<QPlainTextEdit*>("rt1")->toPlainText();
        viewer->findChild<QPushButton*>("Command1")->click();
    });
    gui::GuiOperator windows;
    windows.showReport(report);
    EXPECT_EQ(caption, " SB Report View........");
    EXPECT_TRUE(shownText.startsWith("  Header\n"));
}

// The delivered command, found beside the program while the program folder is elsewhere (the
// PENSORA_HOME way): it prints the copy it is given, from the program folder.
TEST_F(imtviewTest, TheDeliveredPrintCommandPrintsTheCopyItIsGiven)
{
    test::TempDir tools;
    test::writeFile(tools.file("lp"), "#!/bin/sh\necho \"$PWD $*\" > \"" + tools.file("lp-called.txt").string() + "\"\n");
    std::filesystem::permissions(tools.file("lp"), std::filesystem::perms::owner_all);
    std::filesystem::copy_file(std::filesystem::path(PENSORA_TEST_DATA) / "../../src/reports/daz.sh", tools.file("daz.sh"));
    test::writeFile(home.file("sb.txt"), "report\r\n");
    QProcess command;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString(tools.path().string()) + ":" + environment.value("PATH"));
    environment.remove("PENSORA_PRINTER");
    command.setProcessEnvironment(environment);
    command.setWorkingDirectory(QString::fromStdString(home.path().string()));
    command.start("/bin/sh", {QString::fromStdString(tools.file("daz.sh").string()),
                              QString::fromStdString(home.file("sb.txt").string())});
    ASSERT_TRUE(command.waitForFinished(10000));
    EXPECT_EQ(command.exitCode(), 0);
    EXPECT_EQ(test::readFile(tools.file("lp-called.txt")),
              home.path().string() + " -- " + home.file("sb.txt").string() + "\n");
}

// lp refusing the job (no such printer, no spooler): the clerk reads why, and may print again.
TEST_F(imtviewTest, AFailingPrintCommandIsShownAndPrintIsOfferedAgain)
{
    test::writeFile(home.file("daz.sh"), "#!/bin/sh\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    imtview viewer(report, person);
    viewer.show();
    auto* print = child<QPushButton>(viewer, "Command2");
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_FALSE(print->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return person.messages.size() == 1; }, 10000));
    EXPECT_EQ(person.messages[0].kind, "alert");
    EXPECT_EQ(person.messages[0].text, "The print command " + home.file("daz.sh").string() +
                                           " failed with exit code 1; the report may not have been printed.\n"
                                           "lp: The printer or class does not exist.");
    EXPECT_TRUE(print->isEnabled());
}

}  // namespace
