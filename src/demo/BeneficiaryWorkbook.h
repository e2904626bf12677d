#pragma once

#include "demo/SavingsBank.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pensora::demo {

// The state government's two layouts of a beneficiary list.
enum class WorkbookLayout { MC, Village };

// One row of a state beneficiary list. In the MC layout `area` is the ward and `locality` the
// municipal committee; in the village layout they are the block and the village.
struct Beneficiary {
    std::string district;
    int districtCode = 0;
    std::string area;
    std::string locality;
    int localityCode = 0;  // MC_CODE or Village_Code, at most five digits
    std::string scheme;
    int schemeCode = 0;
    std::string benId;  // the pension ID, digits; "=..." a formula whose result is empty text
    std::string name;
    std::string fatherOrHusband;
    std::string gender;  // "Male" or "Female"
    int age = 0;
    int monthOfEnrolment = 0;
    int yearOfEnrolment = 0;
};

// A beneficiary list for a bank, in a shuffled order. Most rows carry the pension ID (and the
// holder's name) of a live H1/H2 account with one jobcard; about one row in twenty carries an ID
// the bank does not know, and some pensioners are left out, so both difference reports have
// lines. count < 0 takes about as many rows as the bank has pensioners.
std::vector<Beneficiary> beneficiariesFor(const SavingsBank& bank, int count, std::uint64_t seed,
                                          WorkbookLayout layout = WorkbookLayout::MC);

// Writes rows as an .xlsx workbook whose only sheet "Sheet1" holds the layout's heading row and
// one row per beneficiary; codes, IDs, ages, months and years are numbers, the rest text.
class BeneficiaryWorkbook {
public:
    static std::vector<std::string> headings(WorkbookLayout layout);
    static void write(const std::filesystem::path& file, const std::vector<Beneficiary>& rows,
                      WorkbookLayout layout = WorkbookLayout::MC);
};

inline void writeBeneficiaryWorkbook(const std::filesystem::path& file, const std::vector<Beneficiary>& rows,
                                     WorkbookLayout layout = WorkbookLayout::MC)
{
    BeneficiaryWorkbook::write(file, rows, layout);
}

}  // namespace pensora::demo
