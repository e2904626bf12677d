// Rows sent a thousand to a statement through FreeTDS: a refused row is still named by its place,
// and nothing of the load stays.
#include "ServeFixture.h"

#include "demo/BeneficiaryWorkbook.h"
#include "demo/DemoFolder.h"
#include "sql/OdbcConnection.h"
#include "sql/RowInserter.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>

using namespace pensora;

TEST(BatchedRowsOverTds, ARefusedRowIsNamedAndNothingStays)
{
    test::TempDir dir;
    auto file = dir.file("embedded-server.db");
    sql::EmbeddedServer::open(file)->execute("CREATE DATABASE post");
    test::ServeFixture serve(file);
    sql::OdbcConnection client(serve.connectionString());
    client.execute("CREATE TABLE post.dbo.r (k int NULL, v varchar(5) NULL, w nvarchar(9) NULL)");
    ASSERT_EQ(client.rowsPerStatement(), 1000u);

    auto load = [&](size_t rows, size_t refused) {
        sql::Transaction transaction(client);
        sql::RowInserter insert(client, "insert into post.dbo.r (k, v, w) values (?, ?, ?)");
        for (size_t i = 0; i < rows; ++i)
            insert.add({static_cast<std::int64_t>(i), i == refused ? "toolong" : "it's", "अब"});
        insert.finish();
        transaction.commit();
    };
    try {
        load(2500, 1700);
        ADD_FAILURE() << "loaded";
    } catch (const sql::RowRefused& refused) {
        EXPECT_EQ(refused.row(), 1700u);
        EXPECT_EQ(refused.statement(), "insert into post.dbo.r (k, v, w) values (1700, 'toolong', N'अब')");
        EXPECT_NE(refused.message().find("String or binary data would be truncated."), std::string::npos);
    }
    EXPECT_EQ(client.query("select count(*) from post.dbo.r")->value(0).toInteger(), 0);

    load(2500, 9999);
    auto rows = client.query("select count(*), min(k), max(k), min(v), min(w) from post.dbo.r");
    EXPECT_EQ(rows->value(0).toInteger(), 2500);
    EXPECT_EQ(rows->value(1).toInteger(), 0);
    EXPECT_EQ(rows->value(2).toInteger(), 2499);
    EXPECT_EQ(rows->value(3).toText(), "it's");
    EXPECT_EQ(rows->value(4).toText(), "अब");
}

// The beneficiary workbook's load through serve: the refused row's sheet line in the message, and
// State_temp as empty as before.
TEST(BatchedRowsOverTds, AGenerationNamesTheSheetLineOfARefusedRow)
{
    test::TempDir dir;
    auto home = dir.file("home");
    demo::DemoOptions options;
    options.offices = 2;
    options.accounts = 3000;
    options.seed = 5;
    auto made = demo::makeDemoFolder(home, options);
    auto rows = demo::beneficiariesFor(made.bank, 2600, options.seed);
    rows.at(1500).gender = std::string(60, 'F');
    demo::BeneficiaryWorkbook::write(made.workbook, rows);

    test::ServeFixture serve(made.serverFile);
    auto run = [&](std::vector<std::string> words) {
        words.insert(words.end(), {"--home", home.string()});
        return test::runCli(dir, words, std::string("PENSORA_SA_PASSWORD=") + test::shellQuoted(test::ServeFixture::password));
    };
    for (const auto& words : test::mappingCommands(serve.serverName()))
        ASSERT_EQ(run(words).exitCode, 0) << words[0];
    auto generate = run({"generate", "--workbook", made.workbook.string(), "--kind", "MC", "--yes"});
    EXPECT_EQ(generate.exitCode, 1);
    // The heading is line 1: the 1501st beneficiary stands on line 1502.
    EXPECT_NE(generate.err.find("Row 1502 of the workbook: "), std::string::npos) << generate.err;
    EXPECT_NE(generate.err.find("String or binary data would be truncated."), std::string::npos) << generate.err;
    EXPECT_TRUE(sql::EmbeddedServer::open(made.serverFile)->query("select * from post.dbo.state_temp")->empty());
}
