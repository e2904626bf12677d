// pensora-cli nodal and finacle on the demo folder, run as a script runs them.
#include "DemoHomeCommands.h"
#include "demo/NodalWorkbook.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

class NodalCommands : public test::DemoHomeCommands {};

}  // namespace

TEST_F(NodalCommands, BothRunsOnTheDemoThenTheFinacleWorkbookIsRefusedAsMigrated)
{
    using Files = demo::NodalWorkbookFiles;
    ASSERT_EQ(run({"demo-data", "--offices", "4", "--accounts", "200", "--seed", "5"}).exitCode, 0);
    ASSERT_EQ(run({"server-details", "--server", "EMBEDDED", "--save", "--yes"}).exitCode, 0);
    auto started = run({"startup"});
    ASSERT_EQ(started.exitCode, 0) << started.out << started.err;

    auto withoutBank = run({"finacle", file(Files::finacleFileName)});
    EXPECT_EQ(withoutBank.exitCode, 2);
    EXPECT_TRUE(holds(withoutBank.out, "First Update the Bank details and use this option...")) << withoutBank.out;
    ASSERT_EQ(run({"bank-details", "--ifsc", "VOZE0001234", "--account", "1234567890", "--solid", "40001000",
                   "--nodal-office", "Nodal"})
                  .exitCode,
              0);

    auto faulty = run({"nodal", file(Files::nodalFaultyFileName)});
    EXPECT_EQ(faulty.exitCode, 2);
    EXPECT_TRUE(holds(faulty.out, "Blank / Invalid data found in Finacle / POcode / Solid in the excel sheet"))
        << faulty.out;

    auto nodalFile = run({"nodal", file(Files::nodalFileName)});
    EXPECT_EQ(nodalFile.exitCode, 0) << nodalFile.out << nodalFile.err;
    EXPECT_TRUE(holds(nodalFile.out, "1 part of xml file created in the ")) << nodalFile.out;

    // Both runs name their parts alike: the nodal file's are replaced only on --yes.
    auto asked = run({"finacle", file(Files::finacleFileName)});
    EXPECT_EQ(asked.exitCode, 2);
    EXPECT_TRUE(holds(asked.out, "Replace them?")) << asked.out;
    auto imported = run({"finacle", file(Files::finacleFileName), "--yes"});
    EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    EXPECT_TRUE(holds(imported.out, "Finacle  data imported Successfully.....")) << imported.out;
    EXPECT_TRUE(holds(imported.out, "accounts recorded in nregavaq.dbo.finaclemaster")) << imported.out;

    auto again = run({"finacle", file(Files::finacleFileName)});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(holds(again.out, "Duplicate data found in the excel sheet hence not posted")) << again.out;
    EXPECT_TRUE(holds(again.out, " KX            |KX Account")) << again.out;
}
