#include "MappingFixture.h"

#include "app/StartupSequence.h"
#include "mapping/KivoImport.h"
#include "store/RunLock.h"

#include <functional>

using namespace pensora;
using namespace pensora::test;
using mapping::KivoImport;
using Message = RecordingOperator::Message;

namespace {

const Message overwriteQuestion{"confirm", KivoImport::OverwriteQuestion, "Update Trelvo DATA"};

Message success(size_t) { return {"inform", KivoImport::SuccessMessage, "Info Done"}; }

std::string line(const demo::SavingsBank& bank, const demo::Office& office, const std::string& extra = {})
{
    return bank.headOffice().name + "," + office.name + "," + office.pincode + "," + office.vaqcode + "," +
           office.listedFundaraCode + extra + "\r\n";
}

}  // namespace

TEST(KivoImport, RebuildsTheRegisterIndexesPresentDatabasesAndLoadsTheList)
{
    MappingFixture fixture(demo::scenario::withMissingSoDatabase(demo::scenario::small()));
    // A blank line among the data is skipped; fields beyond the fifth are ignored.
    fixture.writeList("\r\n" + line(fixture.bank, fixture.so(1), ",extra,fields"));

    auto result = KivoImport(*fixture.server, fixture.person).run();

    EXPECT_EQ(result.outcome, KivoImport::Outcome::Imported);
    EXPECT_EQ(result.offices, 5u);
    EXPECT_EQ(fixture.person.messages, std::vector<Message>{success(5)});  // an empty list is not asked about
    EXPECT_EQ(KivoImport::loadedCount(5), "5 offices loaded.");

    const auto& missing = fixture.so(3);
    EXPECT_EQ(fixture.rows("select pocode, dbname, pocata, ob, allow, socode, hocode, honame from post.dbo.pos "
                           "order by pocata, pocode"),
              (Rows{{fixture.ho().code, "post", "H", "1", "0", fixture.ho().pincode, fixture.ho().pincode, fixture.ho().name},
                    {fixture.so(1).code, fixture.so(1).dbname, "S", "1", "0", fixture.so(1).pincode, fixture.ho().pincode, fixture.ho().name},
                    {fixture.so(2).code, fixture.so(2).dbname, "S", "1", "0", fixture.so(2).pincode, fixture.ho().pincode, fixture.ho().name},
                    {missing.code, missing.dbname, "S", "0", "0", missing.pincode, fixture.ho().pincode, fixture.ho().name}}));

    for (size_t office = 0; office < 3; ++office) {
        const std::string& db = fixture.so(office).dbname;
        EXPECT_EQ(fixture.rows("select name from " + db + ".dbo.sysindexes where id = (select id from " + db +
                               ".dbo.sysobjects where name = 'indexreg') and name = 'pk_ledger'")
                      .size(),
                  1u)
            << db;
    }

    auto list = fixture.rows("select honame, officename, pincode, vaqcode, fundaracode, arrow from post.dbo.kivo_data");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (std::vector<std::string>{fixture.ho().name, fixture.ho().name, fixture.ho().pincode,
                                                 fixture.ho().vaqcode, fixture.ho().code, "0"}));
    EXPECT_EQ(list[4], list[1]);  // the line with seven fields stored its first five
}

TEST(KivoImport, AFilledListIsReplacedOnlyAfterYesAndEveryMarkIsLost)
{
    MappingFixture fixture;
    ASSERT_EQ(KivoImport(*fixture.server, fixture.person).run().outcome, KivoImport::Outcome::Imported);
    fixture.server->execute("update post.dbo.kivo_data set arrow = 1");
    fixture.server->execute("update post.dbo.pos set allow = 1");
    fixture.server->execute("delete from post.dbo.kivo_data where pincode = '" + fixture.so(2).pincode + "'");

    fixture.person.messages.clear();
    fixture.person.answer(false);
    auto declined = KivoImport(*fixture.server, fixture.person).run();
    EXPECT_EQ(declined.outcome, KivoImport::Outcome::Declined);
    EXPECT_EQ(fixture.person.messages, std::vector<Message>{overwriteQuestion});
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.kivo_data where arrow = 1"), (Rows{{"3"}}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos where allow = 1"), (Rows{{"4"}}));

    fixture.person.messages.clear();
    fixture.person.answer(true);
    auto replaced = KivoImport(*fixture.server, fixture.person).run();
    EXPECT_EQ(replaced.outcome, KivoImport::Outcome::Imported);
    EXPECT_EQ(fixture.person.messages, (std::vector<Message>{overwriteQuestion, success(4)}));
    EXPECT_EQ(fixture.rows("select count(*), sum(arrow) from post.dbo.kivo_data"), (Rows{{"4", "0"}}));
    EXPECT_EQ(fixture.rows("select count(*), sum(allow) from post.dbo.pos"), (Rows{{"4", "0"}}));
}

TEST(KivoImport, AFailureAnywhereUndoesTheWholeImportAndNamesItsCause)
{
    struct Case {
        const char* name;
        std::function<void(MappingFixture&)> spoil;
        const char* cause;  // the start of the failure box
    };
    const Case cases[] = {
        {"a line of fewer than five fields",
         [](MappingFixture& f) { f.writeList(f.ho().name + ",Short S.O,123456,654321\r\n"); },
         "Line 12 of NregFundaraCodes.csv holds 4 fields where five are needed"},
        {"a field too long for its column",
         [](MappingFixture& f) { f.writeList(f.ho().name + ",Long S.O,123456,654321,1234567890123456789012\r\n"); },
         "Line 12 of NregFundaraCodes.csv was refused by the server: String or binary data would be truncated."},
        {"a NUL character in a field",
         [](MappingFixture& f) { f.writeList(f.ho().name + ",Nul" + std::string(1, '\0') + "S.O,1,2,3\r\n"); },
         "Line 12 of NregFundaraCodes.csv holds a NUL character in field 2"},
        {"a statement the server refuses after the register was rebuilt",
         [](MappingFixture& f) { f.server->execute("drop table " + f.so(1).dbname + ".dcl.indexreg"); },
         "Cannot find the object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MappingFixture fixture;
        ASSERT_EQ(KivoImport(*fixture.server, fixture.person).run().outcome, KivoImport::Outcome::Imported);
        fixture.server->execute("update post.dbo.kivo_data set arrow = 1 where pincode = '" + fixture.ho().pincode + "'");
        fixture.server->execute("update post.dbo.pos set allow = 1 where pocata = 'H'");
        const std::string everything = "select * from post.dbo.pos order by pocode";
        Rows registerBefore = fixture.rows(everything);
        Rows listBefore = fixture.rows("select * from post.dbo.kivo_data order by vaqcode, officename");
        c.spoil(fixture);
        fixture.person.messages.clear();

        auto result = KivoImport(*fixture.server, fixture.person).run();

        EXPECT_EQ(result.outcome, KivoImport::Outcome::Failed);
        ASSERT_EQ(fixture.person.messages.size(), 2u);  // the overwrite question, then the failure
        const auto& box = fixture.person.messages[1];
        EXPECT_EQ(box.kind, "alert");
        EXPECT_EQ(box.title, "KX - Utility");
        EXPECT_EQ(box.text.rfind(c.cause, 0), 0u) << box.text;
        EXPECT_TRUE(box.text.ends_with(std::string("\n") + KivoImport::UndoneMessage)) << box.text;
        EXPECT_EQ(fixture.rows(everything), registerBefore);
        EXPECT_EQ(fixture.rows("select * from post.dbo.kivo_data order by vaqcode, officename"), listBefore);
    }
}

TEST(KivoImport, AnotherRunHoldingTheWorkingTablesRefusesTheImportAtOnce)
{
    MappingFixture fixture;
    auto other = sql::EmbeddedServer::open(fixture.home.file("embedded-server.db"));
    store::RunLock generation(*other, "the master file generation");

    auto result = KivoImport(*fixture.server, fixture.person).run();

    EXPECT_EQ(result.outcome, KivoImport::Outcome::Failed);
    ASSERT_EQ(fixture.person.messages.size(), 1u);
    EXPECT_EQ(fixture.person.messages[0].kind, "inform");
    EXPECT_EQ(fixture.person.messages[0].text.rfind("Another workstation is running the master file generation", 0), 0u)
        << fixture.person.messages[0].text;
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos"), (Rows{{"0"}}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.kivo_data"), (Rows{{"0"}}));
}

TEST(KivoImport, AListOfHeadingsOnlyLoadsNothingAndAnIndexIsNotMadeTwice)
{
    MappingFixture fixture;
    ASSERT_EQ(KivoImport(*fixture.server, fixture.person).run().outcome, KivoImport::Outcome::Imported);
    writeFile(fixture.listFile(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    fixture.person.messages.clear();

    // The indexes of the first import are there: making them again would fail the import.
    auto result = KivoImport(*fixture.server, fixture.person).run();

    EXPECT_EQ(result.outcome, KivoImport::Outcome::Imported);
    EXPECT_EQ(fixture.person.messages, (std::vector<Message>{overwriteQuestion, success(0)}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.kivo_data"), (Rows{{"0"}}));
}

TEST(KivoImport, AMissingListStopsTheImportBeforeAnythingChanges)
{
    MappingFixture fixture;
    std::filesystem::remove(fixture.listFile());

    auto result = KivoImport(*fixture.server, fixture.person).run();

    EXPECT_EQ(result.outcome, KivoImport::Outcome::Failed);
    const Message missingList{"inform", app::missingOfficeCodeListMessage(), app::ApplicationTitle};
    EXPECT_EQ(fixture.person.messages, std::vector<Message>{missingList});
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos"), (Rows{{"0"}}));
}
