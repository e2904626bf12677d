#include "reports/AccountType.h"

#include <algorithm>
#include <cctype>

namespace pensora::reports {

std::optional<AccountType> AccountType::fromCode(std::string_view code)
{
    std::string upper(code);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const AccountType& type : {nrega(), sspWindow(), sspDoorStep()})
        if (type.code == upper)
            return type;
    return std::nullopt;
}

}  // namespace pensora::reports
