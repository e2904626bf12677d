#include "app/OfficeCodeList.h"

#include "sql/EmbeddedServer.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

const std::string Heading = "VAQ office list\r\n\r\nState,Punjab\r\nDistrict,Bhagalpur\r\n\r\n\r\n"
                            "HoName,OfficeName,Pincode,vaqcode,FundaraCode\r\n";

struct ListLoad : ::testing::Test {
    test::TempDir folder;
    std::unique_ptr<sql::Connection> server = sql::EmbeddedServer::open(folder.file("server.db"));
    ListLoad()
    {
        server->execute("CREATE DATABASE post");
        server->execute(store::WorkingTables::createKivoData());
    }
    std::vector<std::vector<std::string>> rows()
    {
        std::vector<std::vector<std::string>> out;
        for (auto result = server->query("select * from post.dbo.kivo_data"); !result->atEnd(); result->next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < 6; ++i)
                row.push_back(result->value(i).toTrimmedText());
            out.push_back(row);
        }
        return out;
    }
    size_t load(const std::string& text)
    {
        test::writeFile(folder.file("NregFundaraCodes.csv"), text);
        return app::OfficeCodeList::load(*server, folder.file("NregFundaraCodes.csv"));
    }
};

}  // namespace

TEST_F(ListLoad, TheHeadingAloneLoadsNothing)
{
    EXPECT_EQ(load(Heading), 0u);
    EXPECT_EQ(load("a,b,c,d,e\nf,g,h,i,j\n"), 0u) << "seven lines or fewer are all heading";
    EXPECT_TRUE(rows().empty());
}

TEST_F(ListLoad, FieldsAreStoredAsTheyStandAndOnlyTheFirstFiveCount)
{
    EXPECT_EQ(load(Heading + "Bhagalpur H.O, D'Souza Nagar ,812001,110011,81200101,extra,more\r\n\r\n" +
                   "Bhagalpur H.O,Nathnagar S.O,812006,110012,81200601\r\n"),
              2u);
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{
                          {"Bhagalpur H.O", "D'Souza Nagar", "812001", "110011", "81200101", "0"},
                          {"Bhagalpur H.O", "Nathnagar S.O", "812006", "110012", "81200601", "0"}}));
    auto stored = server->query("select OfficeName from post.dbo.kivo_data where Pincode = '812001'");
    EXPECT_EQ(stored->value(size_t{0}).toText(), " D'Souza Nagar ") << "no trimming";
}

TEST_F(ListLoad, AShortLineIsRefusedByItsNumberAndTheRowsBeforeItStay)
{
    try {
        load(Heading + "H,A,1,2,3\r\nH,B,1\r\nH,C,1,2,3\r\n");
        FAIL() << "no refusal";
    } catch (const app::OfficeCodeList::Error& refusal) {
        EXPECT_EQ(std::string(refusal.what()),
                  "Line 9 of NregFundaraCodes.csv holds 3 fields where five are needed; it and the lines after it "
                  "were not loaded. ");
    }
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(ListLoad, LongListsReportProgress)
{
    std::string text = Heading;
    for (int i = 0; i < 120; ++i)
        text += "H,Office " + std::to_string(i) + ",812001,110011,81200101\r\n";
    test::writeFile(folder.file("NregFundaraCodes.csv"), text);
    test::RecordingOperator person;
    EXPECT_EQ(app::OfficeCodeList::load(*server, folder.file("NregFundaraCodes.csv"), &person), 120u);
    EXPECT_GE(person.progressCalls, 2);
}
