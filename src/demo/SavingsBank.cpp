#include "demo/SavingsBank.h"

#include <stdexcept>

namespace pensora::demo {

bool Account::live() const
{
    return acstatus == "o" || acstatus == "ti" || acstatus == "f" || acstatus == "s" || acstatus == "p";
}

const Office& SavingsBank::headOffice() const
{
    for (const auto& office : offices)
        if (office.headOffice())
            return office;
    throw std::logic_error("The savings bank has no head office.");
}

std::string SavingsBank::headOfficeName() const { return headOffice().name; }

const Office& SavingsBank::installation() const
{
    if (const Office* office = findOffice(installationCode))
        return *office;
    throw std::logic_error("The installation's office " + installationCode + " is not one of the offices.");
}

const Office* SavingsBank::findOffice(const std::string& code) const
{
    for (const auto& office : offices)
        if (office.code == code)
            return &office;
    return nullptr;
}

size_t SavingsBank::accountCount() const
{
    size_t count = 0;
    for (const auto& office : offices)
        count += office.accounts.size();
    return count;
}

std::vector<SavingsBank::Pensioner> SavingsBank::pensioners() const
{
    std::vector<Pensioner> found;
    for (const auto& office : offices)
        for (const auto& account : office.accounts)
            if (account.ssp() && account.live() && account.jobcards.size() == 1)
                found.push_back({&account, &office});
    return found;
}

}  // namespace pensora::demo
