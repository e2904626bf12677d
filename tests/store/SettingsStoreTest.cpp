#include "store/SettingsStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;
using store::SettingsStore;

namespace {

// A store whose serinfo has the given number of columns, as older installations delivered it.
void makeSerinfoOfWidth(SettingsStore& settings, size_t width)
{
    settings.execute("drop table serinfo");
    std::string columns = "a text(50), b text(50), c text(50)";
    const char* extra[] = {"Mserver text(50)", "Msa text(50)", "Solid text(8)", "Nodaloffice text(50)"};
    for (size_t i = 3; i < width; ++i)
        columns += std::string(", ") + extra[i - 3];
    settings.execute("create table serinfo (" + columns + ")");
}

}  // namespace

TEST(SettingsStore, NewStoreHasTheDeliveredTablesAndNoSettingsRecord)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    EXPECT_TRUE(settings.hasTable("SERINFO"));
    EXPECT_TRUE(settings.hasTable("hoinfo"));
    EXPECT_FALSE(settings.hasTable("tempdatam"));
    EXPECT_EQ(settings.columnCount("serinfo"), 3u);
    EXPECT_FALSE(settings.settings());
    EXPECT_FALSE(settings.hoinfo());
}

TEST(SettingsStore, SaveAddsThenEditsTheOneRecordAndNeverStoresAPassword)
{
    test::TempDir folder;
    {
        SettingsStore settings(folder.file("Pcode.db"));
        settings.execute("insert into serinfo values ('OLD', 'sa', 'legacy-secret')");
        settings.saveServerName("CORVANE01");
        settings.saveServerName("CORVANE02");
    }
    SettingsStore reopened(folder.file("Pcode.db"));
    auto rows = reopened.rows("select * from serinfo");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"CORVANE02", "sa", ""}));
}

TEST(SettingsStore, FieldsAreWrittenByPositionWhateverTheirNames)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    makeSerinfoOfWidth(settings, 7);
    settings.saveServerName("EMBEDDED");
    settings.setSettingsField(store::IfscCodeField, "SBIN0001234");
    settings.setSettingsField(store::NodalOfficeField, "Nodal HO");
    auto record = settings.settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fields,
              (std::vector<std::string>{"EMBEDDED", "sa", "", "SBIN0001234", "", "", "Nodal HO"}));
    EXPECT_THROW(settings.setSettingsField(store::PasswordField, "x"), store::StoreError);
    EXPECT_THROW(settings.setSettingsField(7, "x"), store::StoreError);
}

TEST(SettingsStore, StartupMigrationWidensSerinfoToSevenColumns)
{
    struct Case {
        size_t before;
        std::vector<std::string> namesAfter;
    };
    const std::vector<std::string> seven{"a", "b", "c", "Mserver", "Msa", "Solid", "Nodaloffice"};
    for (const Case& c : {Case{3, seven}, Case{5, seven}, Case{7, seven}}) {
        test::TempDir folder;
        SettingsStore settings(folder.file("Pcode.db"));
        makeSerinfoOfWidth(settings, c.before);
        settings.execute("insert into serinfo (a, b, c) values ('S', 'sa', '')");
        settings.migrateSettingsColumns();
        std::vector<std::string> names;
        for (const auto& row : settings.rows("select name from pragma_table_info('serinfo')"))
            names.push_back(row.field(0));
        EXPECT_EQ(names, c.namesAfter) << "from " << c.before << " columns";
        EXPECT_EQ(settings.settings()->field(0), "S");
    }
}

TEST(SettingsStore, SaveAddsOnlyTheBankColumns)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    settings.addBankColumnsWhenMissing();
    EXPECT_EQ(settings.columnCount("serinfo"), 5u);
    settings.addBankColumnsWhenMissing();
    EXPECT_EQ(settings.columnCount("serinfo"), 5u);
}

TEST(SettingsStore, AddingColumnsIsAllOrNothing)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    EXPECT_THROW(settings.execute("alter table serinfo add column Mserver text(50), ServerName text(50)"),
                 store::StoreError);
    EXPECT_EQ(settings.columnCount("serinfo"), 3u);
}

TEST(SettingsStore, TempdatamIsCreatedOnceWithItsEightFields)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    settings.createTempdatamWhenMissing();
    settings.execute("insert into tempdatam (ben_unique_id) values ('kept')");
    settings.createTempdatamWhenMissing();
    std::vector<std::string> names;
    for (const auto& row : settings.rows("select name from pragma_table_info('tempdatam')"))
        names.push_back(row.field(0));
    EXPECT_EQ(names, (std::vector<std::string>{"ben_unique_id", "Ben_ACNO", "AC_Opening_Date", "Aadhar_No",
                                               "Mode_of_Disbursement", "Fundara_Code",
                                               "Correct_Pensioner_Name_Eng_if_applicable", "SOLID"}));
    EXPECT_EQ(settings.rows("select * from tempdatam").size(), 1u);
}

TEST(SettingsStore, AFileThatIsNoDatabaseIsRefusedClearly)
{
    test::TempDir folder;
    test::writeFile(folder.file("Pcode.db"), "this is not a database, just text that is long enough to matter");
    EXPECT_THROW(SettingsStore(folder.file("Pcode.db")), store::StoreError);
}

TEST(SettingsStore, TheHoRecordIsReplacedWholeWithItsValuesAsGiven)
{
    test::TempDir folder;
    SettingsStore settings(folder.file("Pcode.db"));
    settings.execute("insert into hoinfo values ('old', 'old', 'old', 'old')");
    const std::vector<std::string> fields = {"100100", "38674", "D'Souza Nagar H.O'); drop table serinfo; --", "?1"};
    settings.saveHoinfo(fields);
    auto records = settings.rows("select * from hoinfo");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, fields);
    EXPECT_TRUE(settings.hasTable("serinfo"));

    // A record the table cannot take leaves the one before it in place.
    EXPECT_THROW(settings.saveHoinfo({"too", "few"}), store::StoreError);
    EXPECT_EQ(settings.rows("select * from hoinfo")[0].fields, fields);
}
