#pragma once

#include "sql/Connection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pensora::masterfile {

// What a run that wrote part files sent, written beside them as <stem>_manifest.txt: when, from
// which workstation, which workbook (path and SHA-256), how many records of each office, each
// part with its record count and SHA-256, the names cut to their column and the workbook rows
// it refused. A head office can then show what it sent, and anyone can check that the
// parts on disk are those it sent.
struct Manifest {
    std::string officeName;
    std::string pincode;
    std::filesystem::path workbook;
    // "code name" of each office and its records, in code order.
    std::vector<std::pair<std::string, long long>> recordsPerOffice;
    std::vector<std::pair<std::filesystem::path, long long>> parts;  // each part and its records
    long long namesCut = 0;
    std::optional<std::filesystem::path> namesCutReport;
    // One entry per workbook row refused (left out by the load, or without a pension ID), saying
    // which row and why.
    std::vector<std::string> rowsRefused;

    // Reads the records per office from State_master.
    static std::vector<std::pair<std::string, long long>> officesOf(sql::Connection& server);

    void write(const std::filesystem::path& file) const;
};

// The last message of a run that wrote part files: how many records in which parts, plainly that
// no beneficiary matched when the parts hold none, the manifest, and the names cut when any were.
std::string sentMessage(const Manifest& manifest, const std::filesystem::path& manifestFile);

}  // namespace pensora::masterfile
