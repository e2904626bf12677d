#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pensora::reports {

// A scheme type of savings account: the code kept in indexreg.actype and the label the reports
// print. The label of the door-step type differs from the window's caption on purpose.
struct AccountType {
    std::string code;
    std::string label;

    static AccountType nrega() { return {"NS", "Nrega Accounts"}; }
    static AccountType sspWindow() { return {"H1", "SSP - Window"}; }
    static AccountType sspDoorStep() { return {"H2", "SSP - Doorstep"}; }
    // No type chosen: the statements compare actype with an empty text and find nothing.
    static AccountType none() { return {}; }

    // NS, H1 or H2 in any case; empty for anything else.
    static std::optional<AccountType> fromCode(std::string_view code);
};

}  // namespace pensora::reports
