#pragma once

#include "mapping/Matching.h"
#include "store/SettingsStore.h"

#include <functional>
#include <string>
#include <vector>

namespace pensora::mapping {

// SO code matching: after the HO, each sub office's row of the office-code list is confirmed
// against the office of POs that carries its Fundara Post code. A confirmation marks the SO in
// kivo_data and POs and resets nothing; the list offers only the rows of this HO still open.
class SoMatching : public Matching {
public:
    static constexpr const char* NotRegisteredMessage =
        "This Suboffice name is not matching with Fundara Post, Hence first update correct Fundara Code in VAQ "
        "Website and download Updated data and redo the process ";
    static constexpr const char* PendingQuestion =
        "Still Fundara code and VAQ Code Mapping is pending. Without completing the process "
        "Comparison is not possible. Do you want to exit still ?";

    using Matching::Matching;

    // The HO name that HO code matching recorded in hoinfo, trimmed; "" before the HO is matched.
    static std::string hoName(const store::SettingsStore& settings);

    // The open list rows of this HO, sorted by office name, as entries; the window preselects the
    // last.
    std::vector<std::string> entries(const std::string& hoName);
    // Looks the entry's code up among the offices of POs that are not head offices.
    Lookup lookup(const std::string& entry);
    // Asks, then marks the SO: true when it was confirmed.
    bool confirm(const std::string& entry, const std::string& registerText);
    // Marks the SO without asking (the question has been answered already).
    void confirmed(const std::string& entry, const std::string& registerText);

    // True when offices of the register or list rows of this HO are still unconfirmed.
    bool pending(const std::string& hoName);
    // The exit check: true when the window may close (nothing pending, or the operator says
    // Yes to leaving with work pending).
    bool mayExit(const std::string& hoName);

    struct Confirmation {
        std::string officeName;
        std::string fundaraCode;
        bool confirmed = false;
    };
    // Every open list row of this HO whose code stands for an SO in POs, confirmed one by one,
    // each after its own question and told to `each` as it is done. Rows without such an office
    // are left open.
    std::vector<Confirmation> confirmEveryRegistered(const std::string& hoName,
                                                     const std::function<void(const Confirmation&)>& each = {});
};

}  // namespace pensora::mapping
