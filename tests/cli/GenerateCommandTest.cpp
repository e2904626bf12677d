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
