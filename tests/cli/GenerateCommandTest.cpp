// pensora-cli generate, run as a script runs it on a demo folder.
#include "DemoHomeCommands.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

class GenerateCommand : public test::DemoHomeCommands {
protected:
    std::string workbook() const { return file("SSP_Beneficiaries_MC.xlsx"); }
};

}  // namespace

TEST_F(GenerateCommand, RefusesUntilTheMappingIsConfirmedThenWritesThePartsAndReports)
{
    ASSERT_EQ(run({"demo-data", "--offices", "3", "--accounts", "150", "--seed", "5"}).exitCode, 0);
    ASSERT_EQ(run({"server-details", "--server", "EMBEDDED", "--save", "--yes"}).exitCode, 0);
    ASSERT_EQ(run({"startup", "--yes"}).exitCode, 0);
    // Without saved bank details there is no run, whatever the command line gives.
    auto noBank = run({"generate", "--workbook", workbook(), "--kind", "MC", "--ifsc", "SBIN0001234", "--account", "3",
                       "--yes"});
    EXPECT_EQ(noBank.exitCode, 2);
    EXPECT_TRUE(holds(noBank.out, "First Update the Bank details and use this option...")) << noBank.out;
    // An IFSC code longer than State_master's column is refused when saved.
    auto longIfsc = run({"bank-details", "--ifsc", "SBIN0001234567", "--account", "300123", "--solid", "1",
                         "--nodal-office", "N"});
    EXPECT_EQ(longIfsc.exitCode, 2);
    EXPECT_TRUE(holds(longIfsc.err, "IFSC Code of Bank may hold at most 13 characters; the entry has 14.")) << longIfsc.err;
    ASSERT_EQ(run({"bank-details", "--ifsc", "SBIN0001234", "--account", "300123", "--solid", "1", "--nodal-office", "N"})
                  .exitCode,
              0);

    auto usage = run({"generate", "--workbook", workbook(), "--kind", "Town"});
    EXPECT_NE(usage.exitCode, 0);
    EXPECT_TRUE(holds(usage.err, "--kind must be MC or Village")) << usage.err;

    auto unmapped = run({"generate", "--workbook", workbook(), "--kind", "MC", "--yes"});
    EXPECT_EQ(unmapped.exitCode, 2);
    EXPECT_TRUE(holds(unmapped.out, "Matching not completed")) << unmapped.out;

    ASSERT_EQ(run({"import-codes", "--yes"}).exitCode, 0);
    ASSERT_EQ(run({"match-ho", "--yes"}).exitCode, 0);
    ASSERT_EQ(run({"match-so", "--all", "--yes"}).exitCode, 0);

    auto village = run({"generate", "--workbook", workbook(), "--kind", "Village", "--yes"});
    EXPECT_EQ(village.exitCode, 2);
    EXPECT_TRUE(holds(village.out, "excel file data and option you selected is not matching hence exits..."))
        << village.out;

    auto generated = run({"generate", "--workbook", workbook(), "--kind", "MC", "--yes"});
    EXPECT_EQ(generated.exitCode, 0) << generated.err;
    EXPECT_TRUE(holds(generated.out, "[Export NIC Data] 1 part of xml file created in the ")) << generated.out;
    EXPECT_TRUE(holds(generated.out, "part file(s):\n  " + home.string() + "/")) << generated.out;
    EXPECT_TRUE(holds(generated.out, "Accounts missing in the state data: " + home.string() + "/Missing_in_StateData_"))
        << generated.out;
    EXPECT_TRUE(holds(generated.out, "Beneficiaries missing in Fundarapost: " + home.string() +
                                         "/Missing_in_Fundarapost_"))
        << generated.out;
}

// A second run of the day finds the first one's parts: refused without --yes (no one can answer),
// replaced with it.
TEST_F(GenerateCommand, ASecondRunOfTheDayReplacesTheFirstsPartsOnlyWithYes)
{
    for (std::vector<std::string> words :
         {std::vector<std::string>{"demo-data", "--offices", "2", "--accounts", "60", "--seed", "5"},
          {"server-details", "--server", "EMBEDDED", "--save", "--yes"}, {"startup", "--yes"},
          {"import-codes", "--yes"}, {"match-ho", "--yes"}, {"match-so", "--all", "--yes"},
          {"bank-details", "--ifsc", "SBIN0001234", "--account", "300123", "--solid", "1", "--nodal-office", "N"},
          {"generate", "--workbook", workbook(), "--kind", "MC", "--yes"}})
        ASSERT_EQ(run(words).exitCode, 0) << words[0];
    auto part = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(home))
            if (entry.path().extension() == ".xml")
                return entry.path();
        return std::filesystem::path();
    }();
    ASSERT_FALSE(part.empty());
    std::filesystem::last_write_time(part, std::filesystem::file_time_type{});

    auto refused = run({"generate", "--workbook", workbook(), "--kind", "MC"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(holds(refused.out, "Replace them?")) << refused.out;
    EXPECT_TRUE(holds(refused.err, "run again with --yes")) << refused.err;
    EXPECT_EQ(std::filesystem::last_write_time(part), std::filesystem::file_time_type{});

    auto replaced = run({"generate", "--workbook", workbook(), "--kind", "MC", "--yes"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_NE(std::filesystem::last_write_time(part), std::filesystem::file_time_type{});
}
