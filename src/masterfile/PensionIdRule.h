#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pensora::masterfile {

// A record of State_master that breaks the rule, and why.
struct RuleFinding {
    std::string pensionId;  // trimmed; "" when the record has none
    std::string account;
    std::string officeCode;
    std::string officeName;
    std::string reason;

    friend bool operator==(const RuleFinding&, const RuleFinding&) = default;
};

// The files a head office sends are payment instructions: a pension ID on two records can pay a
// pensioner twice, and a record whose pension ID is blank, 0 or not a number pays a stranger.
// Checked over State_master once a run has assembled its records and before any file of the run
// is written, for the master file and both nodal files alike. The checks of the savings-bank
// data look office by office and at live accounts only, and an office-code list entry or a
// workbook row can stand twice; only the assembled records show every way a record doubles.
class PensionIdRule {
public:
    static constexpr const char* Query =
        "select ben_unique_id, Ben_ACNO, Fundara_Code, so_name from post.dbo.state_master";
    static constexpr const char* ReportName = "pensionid_rule.txt";

    // Every record that breaks the rule, in pension ID order, then account order.
    static std::vector<RuleFinding> findings(sql::Connection& server);

    // When a record breaks the rule: the report written into the folder, the message, the
    // report in the viewer; the report is returned and the run writes no part. Nothing otherwise.
    static std::optional<std::filesystem::path> refuse(sql::Connection& server, const std::filesystem::path& folder,
                                                       app::Operator& person);

    static void writeReport(const std::filesystem::path& file, const std::vector<RuleFinding>& findings);
};

}  // namespace pensora::masterfile
