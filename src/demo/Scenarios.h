#pragma once

#include "demo/SavingsBank.h"

#include <string>

// Small savings banks for tests, each a generated bank with one thing the program must notice.
// The modifiers take a bank and return it changed, so they combine:
//   auto bank = scenario::withMissingSoDatabase(scenario::withDuplicateJobcardAcrossOffices(scenario::small()));
// Write a bank with SavingsBankBuilder; find what a modifier changed through the returned bank.
namespace pensora::demo::scenario {

// A head office and three sub offices with 12 accounts each (48 in all). The first five accounts
// of every office are, in order: live H1, live H2, live NS, live SB, closed H1; every H1/H2
// account has one pension ID, unique over the bank.
SavingsBank small(std::uint64_t seed = 7);

// The account of an office at `skip` (0-based) among those of type actype (and live when asked).
// Throws std::logic_error when there is none.
Account& account(Office& office, const std::string& actype, bool live = true, int skip = 0);

// The last sub office's database is named in sodb_name but not on the server.
SavingsBank withMissingSoDatabase(SavingsBank bank);
// The first live H1 account of sub office 1 carries the pension ID of the head office's first
// live H1 account: the same jobcard in two offices.
SavingsBank withDuplicateJobcardAcrossOffices(SavingsBank bank);
// The head office's first live H2 account carries the pension ID of its first live H1 account:
// the same jobcard twice in one office.
SavingsBank withDuplicateJobcardInOffice(SavingsBank bank);
// The head office's first live H1 account has a second row in nregs_jobcard_acctno (another
// pension ID): an account number repeated within one office.
SavingsBank withAccountRepeatedInOffice(SavingsBank bank);
// The head office's first live H2 account has no jobcard row.
SavingsBank withAccountWithoutJobcard(SavingsBank bank);
// The head office's first live account of type actype gets a holder name of 44 characters.
// (QOR_TEMP keeps 30 characters of a name, so an H1/H2 one cannot be collected there.)
SavingsBank withLongHolderName(SavingsBank bank, const std::string& actype = "NS");
inline const std::string longHolderName = "Balwinder Kaur Wife Of Late Sh Gurnam Singh S";
// Sub office 1 is called name (its database keeps a plain name).
SavingsBank withOfficeName(SavingsBank bank, const std::string& name = "D'Souza Nagar S.O");
// The program is installed at sub office 1 (default_po_name names it).
SavingsBank asSubOfficeInstallation(SavingsBank bank);
// The head office's first live H1 account gets this pension ID (e.g. "12A4", an 11-digit ID).
SavingsBank withPensionId(SavingsBank bank, const std::string& pensionId);
// The office-code list has no line for the last sub office.
SavingsBank withUnlistedOffice(SavingsBank bank);
// The office-code list proposes a wrong Fundara Post code for sub office 1.
SavingsBank withWrongListedCode(SavingsBank bank, const std::string& code = "99999999");

}  // namespace pensora::demo::scenario
