#pragma once

#include "nodal/NodalRun.h"
#include "store/BankDetails.h"

namespace pensora::nodal {

// The Finacle workbook of the nodal office's pensioners: checked as the nodal file's is, each
// office code and SOL identifier checked against the nodal office list nregavaq.dbo.Poinfo and
// the office-code list, posted into State_master with the HO's bank details and each office's
// codes, written as XML part files, and finally every account recorded in finaclemaster, so
// that a later run refuses it as migrated.
class FinacleImport {
public:
    static constexpr const char* BankDetailsMissing = "First Update the Bank details and use this option...";
    static constexpr const char* UnknownOffices = "Wrong Fundarapost Code / Solid  hence exits";
    static constexpr const char* Imported = "Finacle  data imported Successfully.....";

    // The IFSC code and account number of the settings record, trimmed; nothing when either is
    // empty or there is no settings record: the import cannot run without them.
    static std::optional<store::BankDetails> bankDetails(const store::SettingsStore& store);

    FinacleImport(sql::Connection& server, store::SettingsStore& store, app::Operator& person,
                  NodalInstallation where, store::BankDetails bank)
        : steps_(server, store, person, std::move(where)), bank_(std::move(bank))
    {
    }

    RunResult run(const std::string& workbookPath);

    // A row the checks refuse: an account of 10 characters, a SOL identifier, an office code, a
    // numeric beneficiary, an Aadhaar number, a date and a payment mode of 4 or 5 are required.
    static bool invalid(const SheetRow& row);
    std::string rowStatement(const SheetRow& row) const;
    // The rows as one insert: the single-row statement with the rows' selects joined by UNION ALL.
    std::string rowsStatement(std::span<const SheetRow> rows) const;
    static std::string mappingStatement(const SheetRow& row);
    static std::vector<sql::Value> mappingValues(const SheetRow& row);
    // The 14 elements of a part file's record; only the bank values trimmed.
    static const std::vector<masterfile::XmlElement>& layout();

private:
    NodalRun steps_;
    store::BankDetails bank_;

    void removeIncompleteMappings();
    std::optional<RunResult> check(std::vector<SheetRow>& rows);
    std::optional<RunResult> refuseUnknownOffices();
    long long record(const std::vector<SheetRow>& rows);
};

}  // namespace pensora::nodal
