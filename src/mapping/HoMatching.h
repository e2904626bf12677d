#pragma once

#include "mapping/Matching.h"
#include "store/SettingsStore.h"

#include <string>
#include <vector>

namespace pensora::mapping {

// HO code matching: the operator confirms that the head office's row of the office-code list
// carries the Fundara Post code under which the HO stands in POs. Confirming starts the whole
// mapping afresh: every earlier mark is cleared, hoinfo records the HO, and the HO is marked in
// kivo_data and POs.
class HoMatching : public Matching {
public:
    static constexpr const char* NotRegisteredMessage =
        "Head office Data available in Kivo not matching with Fundara Post, Hence first update correct Fundara "
        "Code in VAQ Website and download Updated data and redo the process ";

    HoMatching(sql::Connection& server, app::Operator& person, store::SettingsStore& settings)
        : Matching(server, person), settings_(settings)
    {
    }

    // The list rows whose office name is the name of a head office of the list, as entries, in
    // the order the server returns them; the window preselects the last.
    std::vector<std::string> entries();
    // Looks the entry's code up among the head offices of POs.
    Lookup lookup(const std::string& entry);
    // Asks, then records the HO: true when it was confirmed. No changes nothing; a failure is
    // reported and leaves done statements in place.
    bool confirm(const std::string& entry, const std::string& registerText);

private:
    store::SettingsStore& settings_;

    void writeHoinfo(const std::string& entry, const std::string& vaqCode);
};

}  // namespace pensora::mapping
