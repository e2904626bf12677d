#pragma once

#include "app/OfficeCodeList.h"
#include "app/ProgramFolder.h"
#include "demo/NodalWorkbook.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "nodal/FinacleImport.h"
#include "nodal/NodalFile.h"
#include "sql/EmbeddedServer.h"
#include "store/BankDetails.h"
#include "store/SettingsStore.h"
#include "store/TrackedConnection.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pensora::test {

using Rows = std::vector<std::vector<std::string>>;
using demo::SheetTable;
using demo::SheetValue;

inline const std::vector<std::string> nodalHeadings{"ben_unique_id",   "Ben_ACNO",
                                                    "AC_Opening_Date", "Aadhar_No",
                                                    "Mode_of_Disbursement",
                                                    "Correct_Pensioner_Name_Eng_if_applicable", "SOLID"};
inline const std::vector<std::string> finacleHeadings{"ben_unique_id",   "Ben_ACNO",     "AC_Opening_Date",
                                                      "Aadhar_No",       "Mode_of_Disbursement", "Fundara_Code",
                                                      "Correct_Pensioner_Name_Eng_if_applicable", "SOLID"};

// A sheet row from texts: "" leaves the cell empty.
inline std::vector<SheetValue> cells(const std::vector<std::string>& texts)
{
    std::vector<SheetValue> row;
    for (const auto& text : texts) {
        if (text.empty())
            row.emplace_back(std::monostate{});
        else
            row.emplace_back(text);
    }
    return row;
}

// A head-office installation on the embedded server as a nodal office has it: a demo bank with
// nregavaq, the working tables after start-up, the register and the office-code list loaded,
// the settings record with the bank details.
class NodalFixture {
public:
    explicit NodalFixture(demo::SavingsBank generated = demo::scenario::small()) : bank(std::move(generated))
    {
        app::ProgramFolder::set(home.path());
        server = std::make_unique<store::TrackedConnection>(sql::EmbeddedServer::open(home.file("embedded-server.db")));
        demo::SavingsBankBuilder(*server).build(bank);
        store::WorkingTables::createAtStartup(*server);
        store::WorkingTables::rebuildRegister(*server);
        demo::OfficeCodeList::write(home.file(demo::OfficeCodeList::fileName), bank);
        app::OfficeCodeList::load(*server, home.file(demo::OfficeCodeList::fileName));
        settings = std::make_unique<store::SettingsStore>(home.file(store::SettingsStore::FileName));
        settings->saveServerName("EMBEDDED");
        settings->migrateSettingsColumns();
        settings->createTempdatamWhenMissing();
        store::BankDetails{"VOZE0001234", "1234567890", "40001000", "Nodal SO"}.save(*settings);
    }

    std::filesystem::path workbook(const SheetTable& table, const std::string& name = "sheet.xlsx")
    {
        auto path = home.file(name);
        demo::NodalWorkbook::write(path, table);
        return path;
    }

    nodal::NodalInstallation where() const { return {home.path(), "Zozuzu ZUZ", "133001"}; }

    nodal::RunResult runNodal(const std::filesystem::path& path)
    {
        return nodal::NodalFile(*server, *settings, person, where()).run(path.string());
    }
    nodal::RunResult runFinacle(const std::filesystem::path& path)
    {
        return nodal::FinacleImport(*server, *settings, person, where(), *nodal::FinacleImport::bankDetails(*settings))
            .run(path.string());
    }

    Rows rows(const std::string& query)
    {
        Rows out;
        for (auto result = server->query(query); !result->atEnd(); result->next()) {
            std::vector<std::string> row;
            for (size_t column = 0; column < result->columns().size(); ++column)
                row.push_back(result->value(column).toTrimmedText());
            out.push_back(row);
        }
        return out;
    }
    size_t count(const std::string& table) { return rows("select * from " + table).size(); }

    // The SOL identifier the nodal office serves an office under.
    std::string solOf(const demo::Office& office) const
    {
        for (const auto& nodal : bank.nodalOffices)
            if (nodal.pocode == office.code)
                return nodal.solId;
        return {};
    }

    TempDir home;
    demo::SavingsBank bank;
    std::unique_ptr<store::TrackedConnection> server;
    std::unique_ptr<store::SettingsStore> settings;
    RecordingOperator person;
};

// The expected text of a report in tests/data/nodal, its lines ended by CR LF.
inline std::string expectedReport(const std::string& name)
{
    std::string text = readFile(std::filesystem::path(PENSORA_TEST_DATA) / "nodal" / name), out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace pensora::test
