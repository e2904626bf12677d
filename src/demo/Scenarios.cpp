/*
 * Builds test banks. small generates a four-office bank and keeps the first 12 accounts of each
 * office. Each modifier takes a bank by value, changes one thing reached through account,
 * subOffice or headOffice, and returns it. The lookups throw when the bank lacks the office or
 * account a modifier needs, so nothing else is changed in that case.
 */
#include "demo/Scenarios.h"

#include "demo/SavingsBankGenerator.h"

#include <set>
#include <stdexcept>

namespace pensora::demo::scenario {

namespace {

Office& subOffice(SavingsBank& bank, size_t index)
{
    // An index that lands on the head office is refused like one past the end, so
    // withMissingSoDatabase throws on a one-office bank.
    if (index >= bank.offices.size() || bank.offices[index].headOffice())
        throw std::logic_error("The bank has no sub office " + std::to_string(index) + ".");
    return bank.offices[index];
}

Office& headOffice(SavingsBank& bank) { return bank.offices.at(0); }

}  // namespace

SavingsBank small(std::uint64_t seed)
{
    DemoOptions options;
    options.offices = 4;
    options.accounts = 400;  // enough for every office to have more than 12
    options.seed = seed;
    SavingsBank bank = generateSavingsBank(options);
    // Equal offices make a test's expectations easy to state.
    std::set<std::string> kept;
    for (auto& office : bank.offices) {
        // The first 12 accounts include the five fixed kinds. With 400 accounts even the smallest
        // sub office share is well above 12, so resize only trims.
        office.accounts.resize(12);
        for (const auto& account : office.accounts)
            kept.insert(account.acctno);
    }
    // Migrated rows whose account was trimmed away are dropped, keeping finaclemaster consistent
    // with the indexreg rows written.
    std::erase_if(bank.finacleAccounts, [&](const FinacleAccount& migrated) { return !kept.contains(migrated.kxAccountNumber); });
    // If none survive, a row for the head office's first account, a live H1, is added so the nodal
    // account table is never empty.
    if (bank.finacleAccounts.empty()) {
        const Account& first = bank.offices[0].accounts[0];
        const std::string& sol = bank.nodalOffices[0].solId;
        bank.finacleAccounts.push_back({first.acctno, sol + "SB" + first.acctno, "5" + first.acctno, "410023987", "SBGEN",
                                        "SBBAS", sol, first.name});
    }
    return bank;
}

Account& account(Office& office, const std::string& actype, bool live, int skip)
{
    for (auto& candidate : office.accounts)
        if (candidate.actype == actype && (!live || candidate.live()) && skip-- == 0)
            return candidate;
    throw std::logic_error("The office " + office.name + " has no such " + actype + " account.");
}

SavingsBank withMissingSoDatabase(SavingsBank bank)
{
    subOffice(bank, bank.offices.size() - 1).databaseMissing = true;
    return bank;
}

SavingsBank withDuplicateJobcardAcrossOffices(SavingsBank bank)
{
    // Copies the jobcards of the head office's first live H1 account onto sub office 1's first
    // live H1 account.
    account(subOffice(bank, 1), "H1").jobcards = account(headOffice(bank), "H1").jobcards;
    return bank;
}

SavingsBank withDuplicateJobcardInOffice(SavingsBank bank)
{
    Office& ho = headOffice(bank);
    account(ho, "H2").jobcards = account(ho, "H1").jobcards;
    return bank;
}

SavingsBank withAccountRepeatedInOffice(SavingsBank bank)
{
    Account& repeated = account(headOffice(bank), "H1");
    // Appending "1" gives a second, different pension ID, so the account gets two jobcard rows.
    repeated.jobcards.push_back(repeated.jobcards.front() + "1");
    return bank;
}

SavingsBank withAccountWithoutJobcard(SavingsBank bank)
{
    account(headOffice(bank), "H2").jobcards.clear();
    return bank;
}

SavingsBank withLongHolderName(SavingsBank bank, const std::string& actype)
{
    account(headOffice(bank), actype).name = longHolderName;
    return bank;
}

SavingsBank withOfficeName(SavingsBank bank, const std::string& name)
{
    Office& office = subOffice(bank, 1);
    // The nodal list holds its own copy of the name, so the matching entry is renamed too; dbname
    // stays as generated.
    for (auto& nodal : bank.nodalOffices)
        if (nodal.pocode == office.code)
            nodal.poname = name;
    office.name = name;
    return bank;
}

SavingsBank asSubOfficeInstallation(SavingsBank bank)
{
    bank.installationCode = subOffice(bank, 1).code;
    return bank;
}

SavingsBank withPensionId(SavingsBank bank, const std::string& pensionId)
{
    account(headOffice(bank), "H1").jobcards = {pensionId};
    return bank;
}

SavingsBank withUnlistedOffice(SavingsBank bank)
{
    // Only the listed flag changes; the office's database and rows are still written.
    subOffice(bank, bank.offices.size() - 1).listed = false;
    return bank;
}

SavingsBank withWrongListedCode(SavingsBank bank, const std::string& code)
{
    subOffice(bank, 1).listedFundaraCode = code;
    return bank;
}

}  // namespace pensora::demo::scenario
