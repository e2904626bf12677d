#pragma once

#include "mapping/MappingFixture.h"
#include "app/OfficeCodeList.h"
#include "demo/NodalWorkbook.h"
#include "nodal/FinacleImport.h"
#include "nodal/NodalFile.h"
#include "store/BankDetails.h"
#include "store/WorkingTables.h"

#include <string>
#include <vector>

namespace pensora::test {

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

// A head-office installation on the embedded server as a nodal office has it: the mapping
// fixture's demo bank with nregavaq and its working tables, the register rebuilt, the office-code
// list loaded, the settings record with the bank details.
class NodalFixture : public MappingFixture {
public:
    explicit NodalFixture(demo::SavingsBank generated = demo::scenario::small()) : MappingFixture(std::move(generated))
    {
        store::WorkingTables::rebuildRegister(*server);
        app::OfficeCodeList::load(*server, listFile());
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

    size_t count(const std::string& table) { return rows("select * from " + table).size(); }

    // The SOL identifier the nodal office serves an office under.
    std::string solOf(const demo::Office& office) const
    {
        for (const auto& nodal : bank.nodalOffices)
            if (nodal.pocode == office.code)
                return nodal.solId;
        return {};
    }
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
