// The builder on the embedded server: what a bank describes is what the server then holds.
#include "demo/DemoFolder.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/SavingsBankGenerator.h"
#include "demo/Scenarios.h"
#include "sql/EmbeddedServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pensora;
using namespace pensora::demo;

namespace {

std::vector<std::string> rowsOf(sql::Connection& server, const std::string& statement)
{
    std::vector<std::string> rows;
    for (auto result = server.query(statement); !result->atEnd(); result->next()) {
        std::string line;
        for (size_t i = 0; i < result->columns().size(); ++i) {
            const sql::Value& value = result->value(i);
            line += (i ? "|" : "") + (value.isNull() ? std::string("NULL")
                                      : value.type() == sql::ValueType::DateTime ? value.toDateTime()->iso()
                                                                                 : value.toTrimmedText());
        }
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> sorted(std::vector<std::string> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Compares everything the server holds with the bank that was written.
void expectServerHolds(sql::Connection& server, const SavingsBank& bank)
{
    std::vector<std::string> offices, sodbs;
    for (const auto& office : bank.offices) {
        offices.push_back(office.code + "|" + office.name + "|" + office.category + "|" + office.pincode);
        if (!office.headOffice())
            sodbs.push_back(office.code + "|" + office.dbname);
    }
    EXPECT_EQ(rowsOf(server, "select pocode, poname, pocategory, pincode from post.dcl.poinfo order by pocode"), sorted(offices));
    EXPECT_EQ(rowsOf(server, "select pocode, dbname from post.dcl.sodb_name order by pocode"), sorted(sodbs));
    const Office& installation = bank.installation();
    EXPECT_EQ(rowsOf(server, "select pocode, poname, pocategory from post.dcl.default_po_name"),
              std::vector<std::string>{installation.code + "|" + installation.name + "|" + installation.category});

    for (const auto& office : bank.offices) {
        auto exists = rowsOf(server, "SELECT name FROM master.dbo.sysdatabases WHERE name = '" + office.dbname + "'");
        EXPECT_EQ(exists.size(), office.databaseMissing ? 0u : 1u) << office.dbname;
        if (office.databaseMissing)
            continue;
        std::vector<std::string> accounts, jobcards;
        for (const auto& a : office.accounts) {
            accounts.push_back(a.acctno + "|" + a.name + "|" + a.actype + "|" + a.acstatus + "|" + a.opendate.iso() + "|" +
                               office.code + "|" + a.addr1 + "|" + a.addr2 + "|" + a.aadhaar.value_or("NULL"));
            for (const auto& jobcard : a.jobcards)
                jobcards.push_back(a.acctno + "|" + jobcard);
        }
        EXPECT_EQ(rowsOf(server, "select acctno, name1, actype, acstatus, opendate, pocode, addr1, addr2, aadharid from " +
                                     office.dbname + ".dcl.indexreg order by acctno"),
                  sorted(accounts))
            << office.dbname;
        EXPECT_EQ(rowsOf(server, "select acctno, jobcardno from " + office.dbname +
                                     ".dcl.nregs_jobcard_acctno order by acctno, jobcardno"),
                  sorted(jobcards))
            << office.dbname;
    }

    std::vector<std::string> nodal, finacle;
    for (const auto& n : bank.nodalOffices)
        nodal.push_back(n.pocode + "|" + n.poname + "|" + n.solId + "|" + n.status);
    for (const auto& f : bank.finacleAccounts)
        finacle.push_back(f.kxAccountNumber + "|" + f.fKxAccountNumber + "|" + f.finacleAccountNumber + "|" + f.cifId + "|" +
                          f.schemeCode + "|" + f.schemeType + "|" + f.solId + "|" + f.name);
    EXPECT_EQ(rowsOf(server, "select Pocode, POName, sol_id, Status from nregavaq.dbo.Poinfo order by Pocode"), sorted(nodal));
    EXPECT_EQ(rowsOf(server, "select * from nregavaq.dbo.finaclemaster order by KX_Account_Number"), sorted(finacle));
}

}  // namespace

TEST(SavingsBankBuilder, TheServerHoldsExactlyWhatEachScenarioDescribes)
{
    using Make = std::function<SavingsBank()>;
    const std::vector<std::pair<std::string, Make>> scenarios = {
        {"small", [] { return scenario::small(); }},
        {"missing SO database", [] { return scenario::withMissingSoDatabase(scenario::small()); }},
        {"jobcard in two offices", [] { return scenario::withDuplicateJobcardAcrossOffices(scenario::small()); }},
        {"jobcard twice in an office", [] { return scenario::withDuplicateJobcardInOffice(scenario::small()); }},
        {"account repeated", [] { return scenario::withAccountRepeatedInOffice(scenario::small()); }},
        {"account without jobcard", [] { return scenario::withAccountWithoutJobcard(scenario::small()); }},
        {"long holder name", [] { return scenario::withLongHolderName(scenario::small(), "H1"); }},
        {"quote in office name", [] { return scenario::withOfficeName(scenario::small()); }},
        {"sub-office installation", [] { return scenario::asSubOfficeInstallation(scenario::small()); }},
        {"malformed pension ID", [] { return scenario::withPensionId(scenario::small(), "12A4"); }},
        {"a bank of one office", [] { return generateSavingsBank({.offices = 1, .accounts = 30, .beneficiaries = -1, .seed = 4}); }},
        {"generated", [] { return generateSavingsBank({.offices = 7, .accounts = 2500, .beneficiaries = -1, .seed = 99}); }},
    };
    for (const auto& [name, make] : scenarios) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        auto server = sql::EmbeddedServer::open(dir.file("server.db"));
        SavingsBank bank = make();
        SavingsBankBuilder builder(*server);
        builder.setRowsPerInsert(7);  // several statements per table, also for the small banks
        std::vector<long long> progress;
        builder.setProgress([&](long long done, long long total) { progress.push_back(done * 1000 + total); });
        builder.build(bank);
        expectServerHolds(*server, bank);
        EXPECT_EQ(progress.size(), bank.offices.size());
        EXPECT_EQ(progress.back(), static_cast<long long>(bank.offices.size() * 1001));
    }
}

TEST(SavingsBankBuilder, RefusesAServerThatAlreadyHoldsABank)
{
    test::TempDir dir;
    auto server = sql::EmbeddedServer::open(dir.file("server.db"));
    SavingsBank bank = buildSavingsBank(*server, {.offices = 2, .accounts = 10, .beneficiaries = -1, .seed = 1});
    try {
        SavingsBankBuilder(*server).build(bank);
        FAIL() << "built twice";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The server already holds a database post; a savings bank is built only on an empty server.");
    }
    EXPECT_EQ(rowsOf(*server, "select count(*) from post.dcl.poinfo"), std::vector<std::string>{"2"});
}

TEST(DemoFolderTest, MakesServerListAndWorkbookAndReplacesOnlyWhenTold)
{
    test::TempDir dir;
    auto folder = dir.file("program");
    DemoOptions options{.offices = 3, .accounts = 120, .beneficiaries = 25, .seed = 3};
    DemoFolder made = makeDemoFolder(folder, options);
    EXPECT_EQ(made.serverFile, folder / "embedded-server.db");
    EXPECT_EQ(made.officeCodeList, folder / "NregFundaraCodes.csv");
    EXPECT_EQ(made.beneficiaries, 25u);
    EXPECT_TRUE(std::filesystem::exists(made.workbook));
    EXPECT_EQ(test::readFile(made.officeCodeList), OfficeCodeList::text(made.bank));
    {
        auto server = sql::EmbeddedServer::open(made.serverFile);
        expectServerHolds(*server, made.bank);
    }

    EXPECT_THROW(makeDemoFolder(folder, options), std::runtime_error);
    {
        auto server = sql::EmbeddedServer::open(made.serverFile);
        EXPECT_EQ(rowsOf(*server, "select count(*) from post.dcl.poinfo"), std::vector<std::string>{"3"});
    }

    options.offices = 2;
    DemoFolder again = makeDemoFolder(folder, options, true);
    auto server = sql::EmbeddedServer::open(again.serverFile);
    expectServerHolds(*server, again.bank);
}
