#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::reports {

enum class DuplicateSearch { None, AccountNumber, Jobcard, HolderName };

// Searches the databases of every office of the register for duplicates: account numbers repeated
// within one office's jobcard table, jobcards used more than once over all offices, and holders
// whose name equals that of a live SSP account. Each search is one union statement over the offices,
// written to "errreport.txt" before it runs so that a failing search can be diagnosed.
class DuplicatesReport {
public:
    // The ends without a report, told so that the clerk need not guess why no viewer came up.
    static constexpr const char* NothingFoundMessage = "No duplicate found: there is nothing to report.";
    static constexpr const char* NoSearchMessage =
        "Choose what to look for: Account No., Jobcard No. or Holder's Name.";
    static constexpr const char* NoOfficeMessage =
        "No post office is registered in post.dbo.POs: there is nothing to search.";
    static constexpr const char* InfoTitle = "Info Done";

    // One office of the register: its code and its database (checked as a plain identifier).
    struct Office {
        std::string code;
        std::string database;
    };

    DuplicatesReport(sql::Connection& connection, app::Operator& person)
        : connection_(connection), operator_(person)
    {
    }

    static std::string statement(DuplicateSearch search, const std::vector<Office>& offices);
    static std::filesystem::path statementFile();
    // The report file of a search; empty for None.
    static std::filesystem::path reportPath(DuplicateSearch search);

    // Runs the search and shows its report. False when nothing was shown: no search chosen, no
    // office, no duplicate (an empty report file) or a failure the operator was told about.
    bool run(DuplicateSearch search);
    // True when the last run ended in a failure the operator was told about.
    bool failed() const { return failed_; }

private:
    sql::Connection& connection_;
    app::Operator& operator_;
    std::string lastStatement_;
    bool failed_ = false;

    bool runChecked(DuplicateSearch search);
    std::vector<Office> registeredOffices();
};

}  // namespace pensora::reports
