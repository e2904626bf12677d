#pragma once

#include "nodal/RunTables.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pensora::nodal {

// An account of the sheet that finaclemaster already holds: the table's row and the sheet's.
struct MigratedAccount {
    std::string kxAccountNumber;
    std::string fKxAccountNumber;
    std::string finacleAccountNumber;
    std::string cifId;
    std::string solId;
    SheetRow sheetRow;
};

// The reports of a refused nodal or Finacle sheet, each written in the program folder under
// its name and a time stamp (ddmmyyyyhhmm of the moment it is written), every value trimmed and
// padded to its column. Each returns the report's path.
class NodalReports {
public:
    explicit NodalReports(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Rows with a missing or malformed value, in the nodal file's seven columns or the Finacle
    // import's eight.
    std::filesystem::path invalidRows(const std::vector<SheetRow>& rows, bool finacle) const;
    std::filesystem::path repeatedAccounts(const std::vector<RepeatedAccount>& repeats) const;
    std::filesystem::path migratedAccounts(const std::vector<MigratedAccount>& accounts) const;
    // Office code and SOL pairs the nodal office does not know.
    std::filesystem::path unknownOffices(const std::vector<std::pair<std::string, std::string>>& pairs) const;

    // Removes what killed runs left of these stamped reports; called holding the run lock.
    void removeLeftovers() const;

    // "ddmmyyyyhhmm" of a moment, in local time.
    static std::string timeStamp(std::chrono::system_clock::time_point moment);

private:
    std::filesystem::path folder_;

    std::filesystem::path pathFor(const std::string& prefix) const;
};

}  // namespace pensora::nodal
