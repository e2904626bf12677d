#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pensora::conversion {

// The two social security pension account types a savings account can become.
enum class SspType { Window, DoorStep };

// The name of the type in the messages ("Window", "Door Delivery") and the code written to actype.
std::string typeName(SspType type);
std::string typeCode(SspType type);

// A listed account the conversion did not change, and why.
struct LeftAlone {
    std::string acctno;
    std::string reason;  // "not found in the office" or "account type H1", ...
    friend bool operator==(const LeftAlone&, const LeftAlone&) = default;
};

// The conversion of listed savings accounts of one office to an SSP type: the first column of the
// workbook's sheet "sheet1" lists the account numbers under a heading row. Only the listed
// accounts of type NS change, in one transaction, after two confirmations; the listed accounts
// left alone are reported in a text report.
class SspConversion {
public:
    enum class Outcome {
        Refused,      // the path is empty or not a workbook's; nothing was read
        NothingListed,// the sheet lists no account; the operator has been told
        NoneToUpdate, // no listed account of the office is of type NS
        Declined,     // the operator said No to a question; nothing changed
        Converted,    // the NS accounts changed
        Busy,         // another run holds the server's run lock; the operator has been told
        Failed        // the operator has been told; nothing changed
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        long long counted = 0;  // listed NS accounts of the office
        long long changed = 0;
        std::vector<LeftAlone> leftAlone;
        std::filesystem::path report;  // the report of the accounts left alone, when written
    };

    static constexpr const char* QuestionTitle = "Update TULV DATA";
    static constexpr const char* ReportFileName = "sspconvert.txt";
    static constexpr const char* NoPathMessage = "Please select the Excel file...       ";
    static constexpr const char* NotExcelMessage = "Please select Excel file...       ";
    static constexpr const char* PathTitle = "Data transfer";
    static constexpr const char* NoneMessage = "No account number available for update ....";
    static constexpr const char* NothingListedMessage =
        "The workbook lists no account number under the heading of its first column; nothing was changed.";

    SspConversion(sql::Connection& server, app::Operator& person) : server_(server), person_(person) {}

    // The offices the window offers: the installation's own office, then at a head office its
    // sub offices in the order the server returns them; empty when the savings-bank data names
    // no own office. A failure is thrown, for the caller to show.
    std::vector<std::string> offices();

    // True when the path may name the account list; tells the operator otherwise. The workbook
    // must end in "xls" or "xlsx", in any case.
    static bool acceptPath(const std::string& path, app::Operator& person);

    // Runs once the operator confirmed both questions, just before the accounts change.
    void onUpdating(std::function<void()> starting) { updating_ = std::move(starting); }

    Result run(const std::string& office, SspType type, const std::string& workbookPath);

    static std::string firstQuestion(const std::string& office, SspType type);
    static std::string secondQuestion(SspType type);
    static std::string successMessage(const std::string& office, SspType type, const Result& result);

private:
    sql::Connection& server_;
    app::Operator& person_;
    std::function<void()> updating_;

    struct Office {
        std::string name;
        std::string database;
    };
    Result runLocked(const std::string& office, SspType type, const std::string& workbookPath);
    Office officeNamed(const std::string& name);
    long long countConvertible(const std::string& database, const std::vector<std::string>& lists);
    std::vector<LeftAlone> accountsLeftAlone(const std::string& database, const std::vector<std::string>& accounts,
                                             const std::vector<std::string>& lists);
    long long update(const std::string& database, SspType type, const std::vector<std::string>& lists);
    std::filesystem::path writeReport(const Office& office, SspType type, const std::vector<LeftAlone>& accounts);
    void reportFailure(const std::exception& failure);
};

// The account numbers of the first column of the sheet "sheet1" (any case) below its heading row,
// trimmed, blanks skipped, each once, in the order listed; numbers keep their digits.
std::vector<std::string> listedAccounts(const std::filesystem::path& workbook);

// The accounts as SQL lists "('a','b',...)", each value quoted, at most `size` values a list, so
// that a long list never outgrows what a server takes in one statement.
std::vector<std::string> accountLists(const std::vector<std::string>& accounts, size_t size = 1000);

}  // namespace pensora::conversion
