#pragma once

#include "app/Operator.h"
#include "reports/AccountType.h"
#include "sql/Connection.h"
#include "sql/Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::reports {

// The offices the account-type report can be asked for, as the window offers them at load.
struct OfficeChoice {
    // False when this installation's own office is not known (default_po_name is empty).
    bool known = false;
    bool headOffice = false;
    // The own office first, then (at a head office) every sub office with a database.
    std::vector<std::string> names;
    // The name the choice starts on: the own office.
    std::string selected;
};

// Lists or counts the savings accounts of one scheme type: a detailed list of one office's
// accounts with their jobcard, or a summary count per office (every office of the register at a
// head office, the own office at a sub office). The report goes to "accountreport.txt" in the
// program folder and is shown through the operator.
class AccountTypeReport {
public:
    struct Request {
        std::string officeName;
        AccountType type;
        bool summary = false;
        sql::DateTime asOn = today();
    };

    AccountTypeReport(sql::Connection& connection, app::Operator& person)
        : connection_(connection), operator_(person)
    {
    }

    static OfficeChoice offices(sql::Connection& connection);
    static std::filesystem::path reportPath();
    static sql::DateTime today();

    // Writes the report and shows it. False when no report was shown: the operator has then
    // been told why (office unknown, database missing, statement refused, file not writable).
    bool run(const Request& request);

private:
    struct Office {
        std::string name;
        std::string database;
    };

    sql::Connection& connection_;
    app::Operator& operator_;

    bool runChecked(const Request& request);
    std::optional<Office> registeredOffice(const std::string& name);
    bool databaseExists(const std::string& database);
    bool requireDatabase(const Office& office);
    void writeDetailed(const Request& request, const std::string& database);
    bool writeSummary(const Request& request, const std::optional<Office>& chosen);
    bool writeHeadOfficeSummary(const Request& request);
    long long countAccounts(const std::string& accountsDatabase, const std::string& jobcardDatabase,
                            const std::string& type);
};

}  // namespace pensora::reports
