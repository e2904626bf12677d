#pragma once

#include "masterfile/PensionIdChecks.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::masterfile {

// A name the master file carries shorter than it is: the holder's name cut to QOR_TEMP's 30
// characters, an office's name cut to State_master's 20. Cut rather than refused, since a long
// name must not stop a whole run, but written down, so that no one takes the cut name for the
// whole one.
struct CutName {
    std::string account;  // "" for an office's name, which every record of the office carries
    std::string office;   // the office code
    std::string whole;
    std::string kept;
    friend bool operator==(const CutName&, const CutName&) = default;
};

class NamesCut {
public:
    static constexpr size_t HolderWidth = 30;
    static constexpr size_t OfficeWidth = 20;

    // The names cut among the records of State_master, the accounts' holders read from the
    // offices the run collected.
    static std::vector<CutName> inMasterFile(sql::Connection& server, const std::vector<RegisteredOffice>& offices);
    static void writeReport(const std::filesystem::path& file, const std::vector<CutName>& names);
};

}  // namespace pensora::masterfile
