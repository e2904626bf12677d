#pragma once

#include "nodal/NodalRun.h"

namespace pensora::nodal {

// The state government's file for the nodal office: a workbook of the beneficiaries' Finacle
// accounts, checked row by row, refused with a report when a row is incomplete or malformed, an
// account repeats or is already in finaclemaster; otherwise posted into State_master with the
// nodal office's fixed bank and office values and written as XML part files.
class NodalFile {
public:
    // The nodal office's fixed values, written into every row.
    static constexpr const char* IfscCode = "VOZE0000607";
    static constexpr const char* HeadOfficeAccount = "40716352981";
    static constexpr const char* VaqCode = "38673";
    static constexpr const char* HeadOfficeCode = "133001";
    static constexpr const char* OfficeName = "Zozuzu ZUZ";

    NodalFile(sql::Connection& server, store::SettingsStore& store, app::Operator& person, NodalInstallation where)
        : steps_(server, store, person, std::move(where))
    {
    }

    RunResult run(const std::string& workbookPath);

    // A row the checks refuse: account of 10 digits, SOLID of 8 digits, a numeric beneficiary,
    // an Aadhaar number, a date and a payment mode of 4 or 5 are all required.
    static bool invalid(const SheetRow& row);
    // The row's insert into State_master.
    static std::string rowStatement(const SheetRow& row);
    // The rows as one insert: the single-row statement with the rows' value lists joined.
    static std::string rowsStatement(std::span<const SheetRow> rows);
    // The 14 elements of a part file's record; the bank and office values trimmed.
    static const std::vector<masterfile::XmlElement>& layout();

private:
    NodalRun steps_;

    std::optional<RunResult> check(std::vector<SheetRow>& rows);
};

}  // namespace pensora::nodal
