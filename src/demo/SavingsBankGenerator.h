#pragma once

#include "demo/Random.h"
#include "demo/SavingsBank.h"

#include <set>
#include <string>

namespace pensora::demo {

// Makes a savings bank with realistic content from sizes and a seed: a head office of an Indian
// district town and its sub offices, with six-digit pincodes, Fundara Post and VAQ codes, and
// accounts of Nrega and SSP pensioners (holder names, addresses, Aadhaar numbers, jobcards).
// The same options always give the same bank.
class SavingsBankGenerator {
public:
    explicit SavingsBankGenerator(const DemoOptions& options);

    SavingsBank generate();

    // Values of the same kinds, for scenarios that add to a generated bank.
    std::string personName(bool female);
    std::string pensionId();
    std::string nregaJobcard();
    std::string aadhaar();

    // A district town whose head office and sub offices the bank holds.
    struct Town;

private:
    Office makeOffice(const Town& town, int index, const std::string& locality);
    Account makeAccount(const Office& office, int officeIndex, int serial, long long& nextNumber);
    void assignType(Account& account, int serial);
    void giveJobcard(Account& account, int serial);
    void addNodalData(SavingsBank& bank);
    std::string uniqueDbname(const std::string& name);

    DemoOptions options_;
    Random random_;
    const Town* town_ = nullptr;
    std::set<std::string> usedPensionIds_;
    std::set<std::string> usedVaqCodes_;
    std::set<std::string> usedDbnames_;
    long long nextJobcardHousehold_ = 0;
};

// Shorthand: SavingsBankGenerator(options).generate().
SavingsBank generateSavingsBank(const DemoOptions& options);

}  // namespace pensora::demo
