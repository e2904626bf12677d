#include "GenerationFixture.h"

#include "sql/StatementFaults.h"
#include "store/RunLock.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <optional>

using namespace pensora;
using Kind = masterfile::GenerationOutcome::Kind;

namespace {

// The window's way: Generate only once the load found everything ready.
std::optional<masterfile::GenerationOutcome> generateAsTheWindowDoes(test::GenerationFixture& installation,
                                                                      const std::string& workbook)
{
    auto generation = installation.generation();
    auto readiness = generation.load();
    if (readiness.checkState != 2)
        return std::nullopt;
    return generation.run({workbook, masterfile::LayoutOption::MC, readiness.ifscCode, readiness.bankAccount});
}

// Every part file in the folder is a whole document, and no temporary one is left.
void expectWholePartFiles(const test::GenerationFixture& installation)
{
    for (const auto& entry : std::filesystem::directory_iterator(installation.home.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        if (entry.path().extension() != ".xml")
            continue;
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(entry.path().c_str())) << entry.path();
    }
}

bool lockIsFree(const test::GenerationFixture& installation)
{
    auto other = sql::EmbeddedServer::open(installation.home.file("embedded-server.db"));
    try {
        store::RunLock lock(*other, "a check");
        return true;
    } catch (const store::RunLock::Busy&) {
        return false;
    }
}

}  // namespace

TEST(GenerationFaults, EachStatementOfARunRefusedInTurnIsHandledAndTheNextRunSucceeds)
{
    test::GenerationFixture installation;
    auto workbook = installation.pensionersWorkbook();
    auto& faults = dynamic_cast<sql::EmbeddedServer&>(installation.server->inner()).faults();

    size_t first = faults.counted();
    auto good = generateAsTheWindowDoes(installation, workbook);
    ASSERT_TRUE(good);
    ASSERT_EQ(good->kind, Kind::Completed);
    const size_t statements = faults.counted() - first;
    ASSERT_GT(statements, 10u);
    auto count = [&](const std::string& table) {
        return installation.server->query("select count(*) from post.dbo." + table)->value(size_t{0}).toInteger();
    };
    // A working table is refilled whole or left empty, never with a part of its rows.
    const std::map<std::string, std::optional<long long>> whole = {
        {"qor_temp", count("qor_temp")}, {"state_temp", count("state_temp")}, {"state_master", count("state_master")}};

    for (size_t n = 1; n <= statements; ++n) {
        SCOPED_TRACE("statement " + std::to_string(n) + " of " + std::to_string(statements) + " refused");
        installation.person.messages.clear();
        faults.refuseNth(n);
        auto refused = generateAsTheWindowDoes(installation, workbook);
        faults.refuseNth(0);

        // The refusal reached the operator in the failure handler's boxes, or the run could
        // shrug it off (the release of the lock is asked for again) and completed.
        const auto& messages = installation.person.messages;
        bool told = std::any_of(messages.begin(), messages.end(), [](const auto& box) {
            return box.kind == "alert" && box.title == "KX - Utility" &&
                   box.text.find(sql::StatementFaults::Message) != std::string::npos;
        });
        if (refused && refused->kind == Kind::Completed)
            EXPECT_FALSE(told);
        else
            EXPECT_TRUE(told);
        if (refused && refused->kind == Kind::Failed) {
            ASSERT_GE(messages.size(), 2u);
            EXPECT_EQ(messages[messages.size() - 2].kind, "alert");
            // A refused statement is no reason to give the server details again.
            EXPECT_EQ(messages.back().text.find("Enter correct Servername and Password"), std::string::npos);
        }
        expectWholePartFiles(installation);
        EXPECT_TRUE(lockIsFree(installation));
        for (const auto& [table, rows] : whole)
            EXPECT_TRUE(count(table) == 0 || count(table) == rows) << table << " holds " << *count(table);

        installation.person.messages.clear();
        auto next = generateAsTheWindowDoes(installation, workbook);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->kind, Kind::Completed);
        EXPECT_EQ(next->parts.size(), good->parts.size());
        EXPECT_EQ(next->records, good->records);
        expectWholePartFiles(installation);
    }
}
