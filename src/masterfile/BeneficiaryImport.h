#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"
#include "sql/SqlError.h"
#include "workbook/Sheet.h"
#include "workbook/WorkbookError.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::sql {
class RowRefused;
}

namespace pensora::masterfile {

// The layout the operator selected in the window: Option1 "MC_Name" or Option2 "Village".
enum class LayoutOption { MC, Village };

// A column the load needs is missing from the sheet. Worded as the server words it, and carrying
// the insert the load would have run, for the statement file of the generation run's handler; a
// refusal of the workbook, found before any table is emptied.
class ColumnsMissing : public sql::SqlError {
public:
    using sql::SqlError::SqlError;
};

struct BeneficiaryImportResult {
    enum class Outcome {
        Loaded,          // State_temp received the sheet's rows
        HeadingRefused,  // a heading outside both layouts; its message has been shown
        OptionMismatch,  // the sheet's layout is not the one selected; its message has been shown
        Empty,           // the sheet holds no headings, or no rows under them; its message has been shown
    };
    Outcome outcome = Outcome::Loaded;
    // "MC", "Vill" or "" as the headings decided.
    std::string kind;
    long long rowsLoaded = 0;
    // The sheet rows (numbered as the spreadsheet shows them, the heading row being 1) that can
    // give no record: those the load's row filter leaves out, and those without a Ben_ID.
    std::vector<size_t> rowsFiltered;
    std::vector<size_t> rowsWithoutBenId;
};

// The state's beneficiary workbook into post.dbo.State_temp: the sheet "Sheet1" is read by the
// program itself, its headings checked against both layouts and against the selected option,
// then its rows inserted in one transaction, the columns found by name as the server finds them
// and the load's row filter applied; the server's conversions type the values. No server option
// is switched and no script file is written.
//
// Failures are thrown for the generation run's handler: workbook::WorkbookError when the sheet
// cannot be read (sheetFailureMessage() words it), ColumnsMissing when a column the load needs is
// missing, sql::SqlError when the server refuses a value (naming its row and column); nothing is
// loaded then.
class BeneficiaryImport {
public:
    static constexpr const char* SheetName = "Sheet1";
    static constexpr const char* StateTemp = "post.dbo.state_temp";

    BeneficiaryImport(sql::Connection& server, app::Operator& person) : server_(server), person_(person) {}

    BeneficiaryImportResult run(const std::filesystem::path& workbook, LayoutOption option);
    // The checks of run() that need no server: the headings, the selected layout, an empty sheet
    // (each shown when it fails) and the columns the load needs (thrown as ColumnsMissing). A
    // caller about to empty tables for the load checks first, so that a refused workbook leaves
    // them as they were.
    BeneficiaryImportResult check(const workbook::Sheet& sheet, LayoutOption option,
                                  const std::filesystem::path& workbook);
    // The workbook's path names it in the messages.
    BeneficiaryImportResult run(const workbook::Sheet& sheet, LayoutOption option,
                                const std::filesystem::path& workbook);

    // The headings each layout allows, exactly as they must be spelt.
    static const std::vector<std::string>& mcHeadings();
    static const std::vector<std::string>& villageHeadings();
    // The failure text of the generation run for a workbook that cannot be read: the reader's
    // description, followed by "Excel sheet name is not with Sheet1 . Hence exits...." where the
    // sheet is missing.
    static std::string sheetFailureMessage(const workbook::WorkbookError& error);
    static std::string emptyMessage(const std::filesystem::path& workbook);

private:
    sql::Connection& server_;
    app::Operator& person_;

    bool headingsAccepted(const workbook::Sheet& sheet, std::string& kind);
    void load(const workbook::Sheet& sheet, const std::vector<size_t>& sheetColumns, BeneficiaryImportResult& result);
    sql::SqlError rowRefusal(const sql::RowRefused& refused, size_t rowNumber, const workbook::Sheet& sheet,
                             const std::vector<size_t>& sheetColumns);
};

}  // namespace pensora::masterfile
