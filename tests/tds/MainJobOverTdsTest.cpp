// The operator's runs through FreeTDS and `serve`, against the same runs in-process on a copy of
// the same demo: what a head office sends and reads must not depend on which path answered.
#include "ServeFixture.h"

#include "demo/AccountListWorkbook.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using namespace pensora;

namespace {

struct Home {
    std::filesystem::path path;
    std::string serverName;
};

// Every part file and report of a folder by its name, the run's time stamp taken out of it.
std::map<std::string, std::string> writtenFiles(const std::filesystem::path& folder)
{
    static const std::regex stamp("[0-9]{14}");
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        auto extension = entry.path().extension().string();
        // The manifest names the workstation and the server, which differ by design.
        if ((extension != ".xml" && extension != ".txt") || name.find("manifest") != std::string::npos)
            continue;
        files[std::regex_replace(name, stamp, "<stamp>")] = test::readFile(entry.path());
    }
    return files;
}

std::map<std::string, std::string> accountTypes(const std::filesystem::path& home)
{
    std::map<std::string, std::string> types;
    auto server = sql::EmbeddedServer::open(home / "embedded-server.db");
    for (auto rows = server->query("select acctno, actype from post.dcl.indexreg"); !rows->atEnd(); rows->next())
        types[rows->value(size_t{0}).toTrimmedText()] = rows->value(size_t{1}).toTrimmedText();
    return types;
}

}  // namespace

TEST(MainJobOverTds, WritesTheSameFilesAsInProcess)
{
    test::TempDir dir;
    Home inProcess{dir.file("in-process"), "EMBEDDED"};
    auto run = [&](const Home& home, std::vector<std::string> words) {
        words.insert(words.end(), {"--home", home.path.string()});
        auto result = test::runCli(dir, words, std::string("PENSORA_SA_PASSWORD=") +
                                                    test::shellQuoted(test::ServeFixture::password));
        EXPECT_EQ(result.exitCode, 0) << words[0] << " on " << home.serverName << ":\n" << result.out << result.err;
        return result;
    };
    run(inProcess, {"demo-data", "--offices", "3", "--accounts", "900", "--seed", "11"});
    Home overTds{dir.file("over-tds"), ""};
    std::filesystem::copy(inProcess.path, overTds.path, std::filesystem::copy_options::recursive);
    test::ServeFixture serve(overTds.path / "embedded-server.db");
    overTds.serverName = serve.serverName();

    std::vector<demo::ListedAccount> list;
    for (const auto& [acctno, type] : accountTypes(inProcess.path))
        if (type == "NS" || list.size() % 3 == 0)
            list.push_back({acctno, list.size() % 2 == 0});
    auto listFile = dir.file("list.xlsx");
    demo::AccountListWorkbook::write(listFile, list);

    for (const Home& home : {inProcess, overTds}) {
        SCOPED_TRACE(home.serverName);
        auto file = [&](const char* name) { return (home.path / name).string(); };
        for (const auto& words : test::mappingCommands(home.serverName))
            run(home, words);
        run(home, {"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"});
        run(home, {"nodal", file("Nodal_Beneficiaries.xlsx"), "--yes"});
        run(home, {"finacle", file("Finacle_Accounts.xlsx"), "--yes"});
        auto office = run(home, {"sql", "--configured", "--csv", "select poname from post.dcl.default_po_name"});
        std::string name = office.out.substr(office.out.find('\n') + 1);
        name = name.substr(0, name.find_last_not_of(" \r\n") + 1);
        run(home, {"convert", "--office", name, "--type", "H1", listFile.string(), "--yes"});
    }

    auto expected = writtenFiles(inProcess.path);
    auto seen = writtenFiles(overTds.path);
    EXPECT_GE(expected.size(), 6u);
    for (const auto& [name, content] : expected) {
        ASSERT_TRUE(seen.count(name)) << name << " was not written over TDS";
        EXPECT_TRUE(seen[name] == content) << name << " differs";
    }
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(accountTypes(overTds.path), accountTypes(inProcess.path));
}
