#include "store/BankDetails.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;
using store::BankDetails;

namespace {

TEST(BankDetails, WithoutSettingsRecordNothingLoadsAndNothingIsWritten)
{
    test::TempDir dir;
    store::SettingsStore settings(dir.file("Pcode.db"));
    EXPECT_FALSE(BankDetails::load(settings));
    EXPECT_FALSE((BankDetails{"SBIN0001234", "1234", "5678", "NODAL"}.save(settings)));
    EXPECT_FALSE(settings.settings());
}

TEST(BankDetails, FieldsJustAddedByTheMigrationLoadEmptyAndSavedValuesComeBack)
{
    test::TempDir dir;
    store::SettingsStore settings(dir.file("Pcode.db"));
    settings.saveServerName("EMBEDDED");
    settings.migrateSettingsColumns();
    auto empty = BankDetails::load(settings);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ifscCode + empty->bankAccount + empty->nodalSolid + empty->nodalOffice, "");

    BankDetails entered = BankDetails{"  SBIN0001234 ", " 30012345678", "1234 ", "  RAVIPUR NODAL  "}.trimmed();
    EXPECT_TRUE(entered.save(settings));
    auto record = settings.settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->field(0), "EMBEDDED");
    EXPECT_EQ(record->field(3), "SBIN0001234");
    EXPECT_EQ(record->field(4), "30012345678");
    EXPECT_EQ(record->field(5), "1234");
    EXPECT_EQ(record->field(6), "RAVIPUR NODAL");
}

TEST(BankDetails, SaveAddsTheFieldsToARecordThatMissedTheMigration)
{
    test::TempDir dir;
    store::SettingsStore settings(dir.file("Pcode.db"));
    settings.saveServerName("EMBEDDED");
    EXPECT_TRUE((BankDetails{"IFSC", "AC", "SOL", "NODAL"}.save(settings)));
    EXPECT_EQ(settings.settings()->field(6), "NODAL");
}

TEST(BankDetails, EntriesLongerThanTheirFieldAreNamed)
{
    // The IFSC code and the account go into every record of State_master: char(13) and nchar(20).
    const std::string ifsc(13, 'I'), account(20, '1'), fifty(50, 'A');
    EXPECT_FALSE((BankDetails{ifsc, account, "12345678", fifty}.tooLong()));
    struct Case {
        BankDetails details;
        std::string message;
    } cases[] = {
        {{ifsc + "B", "1", "1", "N"}, "IFSC Code of Bank may hold at most 13 characters; the entry has 14."},
        {{"I", account + "2", "1", "N"}, "HO Bank A/c No. may hold at most 20 characters; the entry has 21."},
        {{"I", "1", "123456789", "N"}, "Nodel office SOLID may hold at most 8 characters; the entry has 9."},
        {{"I", "1", "1", fifty + "B"}, "Nodal Office Name may hold at most 50 characters; the entry has 51."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.details.tooLong().value_or(""), c.message);
    // Characters are counted, not bytes: 50 Devanagari letters fit.
    std::string devanagari;
    for (int i = 0; i < 50; ++i)
        devanagari += "\u0930";
    EXPECT_FALSE((BankDetails{"I", "1", "1", devanagari}.tooLong()));
}

}  // namespace
