#pragma once

#include "store/SettingsStore.h"

#include <optional>
#include <string>

namespace pensora::store {

// The HO's bank details and the nodal office, kept in fields 3 to 6 of the settings record and
// put by the master-file runs into their output.
struct BankDetails {
    std::string ifscCode;
    std::string bankAccount;
    std::string nodalSolid;
    std::string nodalOffice;

    // The details of the settings record (a field without a value reads as ""), or nothing when
    // there is no settings record yet.
    static std::optional<BankDetails> load(const SettingsStore& store);

    // The same details without blanks around any of them.
    BankDetails trimmed() const;
    // A message naming the first entry longer than the column it is written into (13, 20, 8, 50
    // characters), or nothing.
    std::optional<std::string> tooLong() const;
    // The settings field of that entry, or nothing.
    std::optional<SettingsField> tooLongField() const;
    // Writes the details into the settings record. False, writing nothing, when there is no record.
    bool save(SettingsStore& store) const;
};

}  // namespace pensora::store
