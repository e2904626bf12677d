#include "masterfile/XmlPartWriter.h"
#include "sql/SqlText.h"
#include "masterfile/PartFiles.h"
#include "masterfile/PostDatabaseTest.h"
#include "store/WorkingTables.h"

#include <gtest/gtest.h>

using namespace pensora;
using masterfile::PartFileNames;
using masterfile::XmlPartWriter;

namespace {

std::string today() { return test::today("%d%m%Y"); }

struct Record {
    std::string benId = "100001";
    std::string name = "Ram Lal";
    std::string soName = "Town SO";
    std::string vaq = "'V1001'";  // a literal, so a test can write NULL
};

class XmlPartWriterTest : public test::PostDatabaseTest {
protected:
    XmlPartWriterTest() : PostDatabaseTest(store::WorkingTables::createStateMasterAtStartup()) {}

    void insert(const Record& r, int copies = 1)
    {
        std::string statement =
            "insert into post.dbo.state_master values (" + r.benId + ",'7','10401','','M','','','" +
            sql::quoted(r.name) +
            "','Sita Ram','P','','1234567890','SBIN0001234','2015-03-05','123412341234','4','99887766'," + r.vaq +
            ",'P11','Ram Lal','','','','','','123456','Town HO','123457','" + sql::quoted(r.soName) + "',NULL)";
        sql::Transaction transaction(*server);
        for (int i = 0; i < copies; ++i)
            server->execute(statement);
        transaction.commit();
    }

    std::vector<std::filesystem::path> write()
    {
        PartFileNames names{dir.path(), " Town HO ", " 123456 ", "MC"};
        auto rows = server->query("select * from post.dbo.state_master");
        return XmlPartWriter(XmlPartWriter::masterLayout(), names, person).write(*rows);
    }

    // The part files and anything temporary left beside them.
    std::vector<std::string> outputFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (!entry.path().filename().string().starts_with("server.db"))
                files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

}  // namespace

TEST_F(XmlPartWriterTest, SplitsIntoPartsOfAtMost3001RecordsAndAlwaysWritesTheLastPart)
{
    struct Case {
        int records;
        std::vector<size_t> perPart;
    } cases[] = {{0, {0}}, {3000, {3000}}, {3001, {3001, 0}}, {6002, {3001, 3001, 0}}, {6003, {3001, 3001, 1}}};
    int inserted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        insert(Record{}, c.records - inserted);
        inserted = c.records;
        person.messages.clear();
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".xml")
                std::filesystem::remove(entry.path());

        auto parts = write();

        ASSERT_EQ(parts.size(), c.perPart.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            std::string number = std::to_string(i + 1);
            EXPECT_EQ(parts[i], dir.file("Town HO_123456_MC_" + today() + "_" + number + ".xml"));
            EXPECT_EQ(test::readPart(parts[i]).size(), c.perPart[i]);
            EXPECT_EQ(person.messages.at(i),
                      (test::RecordingOperator::Message{
                          "inform", number + " part of xml file created in the " + parts[i].string() + "...",
                          "Export NIC Data"}));
        }
        EXPECT_EQ(person.messages.size(), parts.size());
    }
    EXPECT_EQ(outputFiles().size(), 3u) << "three parts, nothing temporary left";
}

TEST_F(XmlPartWriterTest, WritesOneLineWithTheDeclarationAndEveryElementAsStored)
{
    insert({"100001", "Ram & Sons <Ltd>", "Town SO", "'V1001'"});
    insert({"123456789", "राम लाल", "Long Office Name  ", "'V1002'"});

    auto parts = write();

    ASSERT_EQ(parts.size(), 1u);
    std::string text = test::readFile(parts[0]);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewDataSet><Table><ben_unique_id>100001<", 0),
              0u);
    EXPECT_NE(text.find("<Pensioner_Name_Eng>Ram &amp; Sons &lt;Ltd&gt;</Pensioner_Name_Eng>"), std::string::npos);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(text.substr(text.size() - 15), "</NewDataSet>\r\n");

    auto tables = test::readPart(parts[0]);
    ASSERT_EQ(tables.size(), 2u);
    const auto& layout = XmlPartWriter::masterLayout();
    for (const auto& table : tables) {
        ASSERT_EQ(table.size(), 29u);
        for (size_t i = 0; i < 29; ++i)
            EXPECT_EQ(table[i].first, layout[i].name);
    }
    EXPECT_EQ(tables[0][7].second, "Ram & Sons <Ltd>");
    EXPECT_EQ(tables[1][0].second, "123456789");
    EXPECT_EQ(tables[1][7].second, "राम लाल");
    EXPECT_EQ(tables[1][2].second, "10401");
    EXPECT_EQ(tables[1][6].second, "0");                     // Pension_code: '' stored as 0
    EXPECT_EQ(tables[1][10].second, std::string(20, ' '));   // Code_of_Bank_or_PO, char(20) left empty
    EXPECT_EQ(tables[1][13].second, "05/03/2015");           // AC_Opening_Date
    EXPECT_EQ(tables[1][16].second, "99887766            ");  // nchar(20)
    EXPECT_EQ(tables[1][19].second, "Ram Lal");              // nvarchar, no padding
    EXPECT_EQ(tables[1][28].second, "Long Office Name    ");  // so_name char(20), its blanks kept
    EXPECT_EQ(tables[0][1].first, "dis_code");
    EXPECT_EQ(tables[0][1].second, "7 ");
}

TEST_F(XmlPartWriterTest, ANullStopsTheWritingWithThePartsBeforeItOnDiskAndNothingHalfWritten)
{
    insert(Record{}, 3001);
    insert({"100002", "Kamla Devi", "Town SO", "NULL"});

    EXPECT_THROW(write(), std::exception);

    EXPECT_EQ(outputFiles(), (std::vector<std::string>{"Town HO_123456_MC_" + today() + "_1.xml"}));
}

TEST_F(XmlPartWriterTest, KeepsTabAndLineEndsAnEmptyTextAsTwoTagsAndAnEmptyPartAsOneTag)
{
    EXPECT_EQ(test::readFile(write().at(0)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewDataSet/>\r\n");

    insert({"100001", "A\tB" "C\rD\nE>", "Town SO", "'V1001'"});
    std::string text = test::readFile(write().at(0));

    EXPECT_NE(text.find("<Pensioner_Name_Eng>A\tBC\rD\nE&gt;</Pensioner_Name_Eng>"), std::string::npos);
    EXPECT_NE(text.find("<Correct_F_H_Name_Eng_if_applicable></Correct_F_H_Name_Eng_if_applicable>"),
              std::string::npos);
}

// XML 1.0 has no room for the other control characters, not even as references.
TEST_F(XmlPartWriterTest, AControlCharacterStopsTheWritingNamingItsElementAndNothingHalfWritten)
{
    insert({"100001", "Ram\x01Lal", "Town SO", "'V1001'"});
    try {
        write();
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& refused) {
        EXPECT_NE(std::string(refused.what()).find("The value of Pensioner_Name_Eng of record 1 of "), std::string::npos)
            << refused.what();
        EXPECT_NE(std::string(refused.what()).find("holds the control character 0x01"), std::string::npos);
    }
    EXPECT_TRUE(outputFiles().empty());
}
