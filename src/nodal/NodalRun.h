#pragma once

#include "app/Operator.h"
#include "masterfile/Manifest.h"
#include "masterfile/XmlPartWriter.h"
#include "nodal/NodalReports.h"
#include "nodal/RunTables.h"
#include "sql/Connection.h"
#include "store/RunLock.h"
#include "store/SettingsStore.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pensora::nodal {

// Where a run writes and how its part files are named: the program folder and the
// installation's own office (its name and pincode as start-up read them).
struct NodalInstallation {
    std::filesystem::path folder;
    std::string officeName;
    std::string officePincode;

    // The program folder and the office the server names as this installation's, read as the
    // start-up reads it (for runs without the start-up's shared values).
    static NodalInstallation read(sql::Connection& server, const std::filesystem::path& folder);
};

struct RunResult {
    enum class Outcome {
        Stopped,  // nothing was sent: the path, the workbook, its headings or the office name were
                  // refused before any check, or the earlier run's part files were kept
        Refused,  // the sheet was refused with a report in the viewer; the window closes
        NoData,   // the sheet holds no row
        Done,     // posted, written as part files (and, importing, recorded)
        Failed,   // a failure stopped the run; the operator has been told what and where
        Busy,     // another run holds the working tables; the operator has been told whose
    };
    Outcome outcome = Outcome::Failed;
    std::optional<std::filesystem::path> report;
    std::vector<std::filesystem::path> parts;
    std::filesystem::path manifest;  // beside the parts: what was sent
    long long posted = 0;    // rows of State_master
    long long recorded = 0;  // rows added to finaclemaster

    static RunResult of(Outcome outcome)
    {
        RunResult result;
        result.outcome = outcome;
        return result;
    }
};

// What a run of the nodal file or of the Finacle import does that the other does not.
struct RunPlan {
    const char* name;             // completes "Another workstation is running ..."
    std::vector<Column> used;     // the columns the run checks and posts
    std::function<void()> beforeCopy;  // may be empty
    // Drops the sheet's empty rows, reads the rest into rows and checks them: a refusal, or nothing.
    std::function<std::optional<RunResult>(std::vector<SheetRow>& rows)> check;
    // The statement that posts rows into State_master, and how many rows one statement may carry
    // to a server across a network (one at a time to the embedded server in the process).
    std::function<std::string(std::span<const SheetRow>)> rowsStatement;
    size_t rowsPerStatement = 1;
    std::vector<masterfile::XmlElement> layout;
    // After the part files, under the same failure handling; may be empty.
    std::function<void(const std::vector<SheetRow>& rows, RunResult& result)> afterParts;
};

// The steps the nodal file and the Finacle import share: the path and heading checks, the sheet
// into the run tables, the refusals with their reports, the posting into State_master, the part
// files, and the handling of a failure once posting has begun.
class NodalRun {
public:
    static constexpr const char* PathMissing = "Please select the Excel file...       ";
    static constexpr const char* NotAnExcelFile = "Please select Excel file...       ";
    static constexpr const char* PathTitle = "Data transfer";
    static constexpr const char* HeadingRefusal = " is not a xls Field Name hence exits...       ";
    static constexpr const char* HeadersMissing = "In excel file required Headers are missing, hence exits...";
    static constexpr const char* InvalidRows =
        "Blank / Invalid data found in Finacle account Number/ Fundarapostcode  / SOLID hence exits";
    static constexpr const char* RepeatedInSheet = "Duplicate data found in excel sheet hence not posted";
    static constexpr const char* NoFinacleData = "Finacle data not available.....";
    static constexpr const char* AlreadyMigrated = "Duplicate data found in the excel sheet hence not posted";

    NodalRun(sql::Connection& server, store::SettingsStore& store, app::Operator& person, NodalInstallation where);

    // One run from the path to the part files, with the working tables held throughout.
    RunResult run(const std::string& workbookPath, const RunPlan& plan);

    // A refusal with its report: the message, then the report in the viewer.
    RunResult refuse(const std::filesystem::path& report, const std::string& message);
    std::optional<RunResult> refuseInvalidRows(const std::vector<SheetRow>& rows,
                                               const std::function<bool(const SheetRow&)>& invalid, bool finacle);
    // The checks both runs end with: an account repeated in the sheet, then a sheet without rows
    // (its message ends the run), then an account already in finaclemaster.
    std::optional<RunResult> refuseRepeatedOrMigrated(const std::vector<SheetRow>& rows);

    // Runs a statement, keeping it as the statement in progress.
    void execute(const std::string& statement);
    // Keeps a statement sent another way (a refused row of a RowInserter) as the one in progress.
    void remember(std::string statement) { current_ = std::move(statement); }
    std::unique_ptr<sql::ResultSet> query(const std::string& statement);

    RunTables& tables() { return tables_; }
    app::Operator& person() { return person_; }
    sql::Connection& server() { return server_; }
    const NodalReports& reports() const { return reports_; }

private:
    sql::Connection& server_;
    RunTables tables_;
    app::Operator& person_;
    NodalInstallation where_;
    NodalReports reports_;
    std::string current_;       // the statement in progress
    std::string rowStatement_;  // the last row statement of the posting

    RunResult runLocked(const std::string& workbookPath, const RunPlan& plan);
    std::optional<RunResult> refuseRepeatedAccounts();
    std::optional<RunResult> refuseMigratedAccounts(const std::vector<SheetRow>& rows);
    std::optional<RunResult> stopWithoutRows(const std::vector<SheetRow>& rows);
    // The path, the sheet "Sheet1" and its headings, then the columns the run uses. The sheet, or
    // nothing when the operator has been told why not.
    std::optional<workbook::Sheet> openSheet(const std::string& path, const std::vector<Column>& used);
    // Empties the working tables and runs one statement per row in one transaction, then keeps
    // the sheet in tempdatam. Returns the rows of State_master.
    long long post(const std::vector<SheetRow>& rows, const RunPlan& plan);
    masterfile::PartFileNames partNames() const;
    // The earlier run's files replaced when the person agrees, then the parts and the manifest.
    // False, writing nothing, when the earlier run's files were kept.
    bool writeParts(const std::string& workbookPath, const std::vector<masterfile::XmlElement>& layout,
                    RunResult& result, masterfile::Manifest& manifest);
    // Before posting: the failure's description and the statement in progress (critical box).
    RunResult stopped(const std::exception& failure);
    // From posting on: the two statements into errorqry1.txt and errorqry.txt, then the two
    // critical boxes that name them.
    RunResult postingFailed(const std::exception& failure);
    bool pathAccepted(const std::string& path);
    bool headingsAccepted(workbook::Sheet& sheet);
    void writeStatementFile(const char* name, const std::string& statement) const;
};

}  // namespace pensora::nodal
