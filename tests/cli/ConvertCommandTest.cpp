// pensora-cli convert, run as a script runs it on the demo folder.
#include "demo/AccountListWorkbook.h"
#include "sql/EmbeddedServer.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

using namespace pensora;

namespace {

std::map<std::string, std::string> headOfficeTypes(const std::filesystem::path& home)
{
    std::map<std::string, std::string> types;
    auto server = sql::EmbeddedServer::open(home / "embedded-server.db");
    for (auto rows = server->query("select acctno,actype from post.dcl.indexreg"); !rows->atEnd(); rows->next())
        types[rows->value(size_t{0}).toTrimmedText()] = rows->value(size_t{1}).toTrimmedText();
    return types;
}

}  // namespace

TEST(ConvertCommand, ConvertsTheListedNsAccountsOfTheOfficeOnlyWhenConfirmed)
{
    test::TempDir dir;
    auto home = dir.file("home");
    auto run = [&](std::vector<std::string> words) {
        words.insert(words.end(), {"--home", home.string()});
        return test::runCli(dir, words, "PENSORA_SA_PASSWORD=demo");
    };
    ASSERT_EQ(run({"demo-data", "--offices", "3", "--accounts", "90", "--seed", "5"}).exitCode, 0);
    ASSERT_EQ(run({"server-details", "--server", "EMBEDDED", "--save", "--yes"}).exitCode, 0);
    auto before = headOfficeTypes(home);
    std::vector<demo::ListedAccount> list;
    std::map<std::string, std::string> expected = before;
    for (const auto& [acctno, actype] : before) {
        list.push_back({acctno, list.size() % 2 == 0});
        if (actype == "NS")
            expected[acctno] = "H1";
    }
    list.push_back({"424242"});
    auto workbook = dir.file("list.xlsx");
    demo::AccountListWorkbook::write(workbook, list);
    auto office = run({"sql", "--configured", "--csv", "select poname from post.dcl.default_po_name"});
    std::string name = office.out.substr(office.out.find('\n') + 1);
    name = name.substr(0, name.find_last_not_of(" \r\n") + 1);

    auto unknown = run({"convert", "--office", "Nowhere", "--type", "H1", workbook.string(), "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("The office Nowhere is not one this installation converts"), std::string::npos)
        << unknown.err;

    auto unasked = run({"convert", "--office", name, "--type", "H1", workbook.string()});
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_EQ(headOfficeTypes(home), before);

    auto converted = run({"convert", "--office", name, "--type", "H1", workbook.string(), "--yes"});
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    long long ns = 0;
    for (const auto& [acctno, actype] : before)
        ns += actype == "NS";
    EXPECT_NE(converted.out.find("Counted " + std::to_string(ns) + " listed NS accounts; " + std::to_string(ns) +
                                 " changed to H1, " + std::to_string(before.size() - ns + 1) +
                                 " listed accounts left alone."),
              std::string::npos)
        << converted.out;
    EXPECT_EQ(headOfficeTypes(home), expected);
}
