#include "app/ProgramFolder.h"
#include "gui/FrmDuplicatePaid1.h"
#include "reports/ReportFixture.h"
#include "sql/EmbeddedServer.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace pensora;
using gui::FrmDuplicatePaid1;

namespace {

class FrmDuplicatePaid1Test : public ::testing::Test {
protected:
    FrmDuplicatePaid1Test()
    {
        app::ProgramFolder::set(home.path());
        test::buildReportFixture(*server);
    }
    std::function<sql::Connection&()> serverSource()
    {
        return [this]() -> sql::Connection& { return *server; };
    }
    void choose(FrmDuplicatePaid1& window, const char* option)
    {
        window.findChild<QRadioButton*>(option)->click();
        QTest::mouseClick(window.findChild<QPushButton*>("CmdOk"), Qt::LeftButton);
    }

    test::TempDir home;
    decltype(sql::EmbeddedServer::open(std::filesystem::path())) server =
        sql::EmbeddedServer::open(home.file("embedded-server.db"));
    test::RecordingOperator person;
};

TEST_F(FrmDuplicatePaid1Test, EachChoiceShowsItsReportAndCloses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"option1", "accduplicate.txt"}, {"option2", "jobcardduplicate.txt"}, {"option3", "Nameduplicate.txt"}};
    for (const auto& [option, file] : cases) {
        FrmDuplicatePaid1 window(serverSource(), person);
        EXPECT_EQ(window.windowTitle(), "Duplicate Accounts / Jobcards / Holder's Name");
        window.show();
        person.reports.clear();
        choose(window, option);
        EXPECT_EQ(person.reports, std::vector{home.file(file)}) << option;
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
}

TEST_F(FrmDuplicatePaid1Test, AFailedSearchIsToldAndTheWindowStays)
{
    server->execute("insert into post.dbo.POs values ('SO203', 'LOST SO', 'so_lost', 'S', 0, 0, 0, '411004', "
                    "'411001', 'RAVIPUR HO')");
    FrmDuplicatePaid1 window(serverSource(), person);
    window.show();
    choose(window, "option2");
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_TRUE(person.messages[0].text.ends_with("Send the errreport.txt from the installation folder for solution"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(person.reports.empty());
}

TEST_F(FrmDuplicatePaid1Test, NoChoiceOnlyWritesTheStatementFileAndClosesWithAWord)
{
    FrmDuplicatePaid1 window(serverSource(), person);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>("CmdOk"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::exists(home.file("errreport.txt")));
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].text, "Choose what to look for: Account No., Jobcard No. or Holder's Name.");
}

}  // namespace
