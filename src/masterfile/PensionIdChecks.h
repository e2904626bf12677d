#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::masterfile {

// The two statements a generation run's failure handler names: the one in progress, and the
// second one (a check's second query, then the State_master insert).
struct RunStatements {
    std::string current;
    std::string second;
};

// An office of the register POs as the checks read it.
struct RegisteredOffice {
    std::string code;      // PoCode, trimmed
    std::string name;      // Poname, trimmed
    std::string database;  // dbname, checked for use in a statement
};

// The pension ID, which the savings-bank data keeps as an account's jobcard number, checked
// before a master file is made, and the two differences reported after it. Each check writes
// its report (even when it finds nothing) and, on a finding, shows its message and the report:
// it returns false and the run ends. Statement failures are thrown for the run's handler, with
// the statement in progress held in `statements`.
class PensionIdChecks {
public:
    PensionIdChecks(sql::Connection& server, app::Operator& person, RunStatements& statements)
        : server_(server), person_(person), statements_(statements)
    {
    }

    // Every office of POs, in the server's order.
    std::vector<RegisteredOffice> registeredOffices(const std::string& query = "select pocode,poname,dbname from post.dbo.POs ");

    // A: pension IDs with a character other than a digit, or longer than 10 characters.
    bool nonNumericIds();
    // B: an account with more than one pension ID in its office.
    bool accountsWithSeveralIds();
    // C: a pension ID given to more than one live account of an office.
    bool idsOnSeveralAccounts();
    // D: pension IDs longer than nine characters, over the offices of the run.
    bool idsLongerThanNine(const std::vector<RegisteredOffice>& offices);

    // E and F, both stamped "yyyymmddhhmmss"; each returns its file.
    std::filesystem::path accountsMissingInStateData(const std::string& stamp);
    std::filesystem::path beneficiariesMissingInFundarapost(const std::string& stamp);

    // The report the last check or report wrote.
    const std::filesystem::path& lastReport() const { return lastReport_; }

private:
    sql::Connection& server_;
    app::Operator& person_;
    RunStatements& statements_;
    std::filesystem::path lastReport_;

    std::unique_ptr<sql::ResultSet> open(const std::string& statement);
    bool stop(long long rows, const std::string& message);
};

}  // namespace pensora::masterfile
