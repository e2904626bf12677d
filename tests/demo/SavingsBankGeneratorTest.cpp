#include "demo/BeneficiaryWorkbook.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankGenerator.h"
#include "demo/Scenarios.h"
#include "sql/SqlText.h"
#include "support/TempDir.h"
#include "workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace pensora;
using namespace pensora::demo;

namespace {

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Everything generated, as one text, so that two banks can be compared whole.
std::string fingerprint(const SavingsBank& bank)
{
    std::ostringstream out;
    out << OfficeCodeList::text(bank) << bank.installationCode << "\n";
    for (const auto& office : bank.offices) {
        out << office.code << "|" << office.dbname << "\n";
        for (const auto& a : office.accounts) {
            out << a.acctno << "|" << a.name << "|" << a.actype << "|" << a.acstatus << "|" << a.opendate.iso() << "|"
                << a.addr1 << "|" << a.addr2 << "|" << a.aadhaar.value_or("NULL");
            for (const auto& jobcard : a.jobcards)
                out << "|" << jobcard;
            out << "\n";
        }
    }
    for (const auto& f : bank.finacleAccounts)
        out << f.kxAccountNumber << "|" << f.finacleAccountNumber << "|" << f.solId << "\n";
    for (const auto& n : bank.nodalOffices)
        out << n.pocode << "|" << n.solId << "|" << n.status << "\n";
    return out.str();
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + separator.size())
        parts.push_back(text.substr(at, next - at));
    parts.push_back(text.substr(at));
    return parts;
}

}  // namespace

TEST(SavingsBankGenerator, TheSameSeedGivesTheSameBankAndAnotherSeedAnother)
{
    DemoOptions options{.offices = 6, .accounts = 900, .beneficiaries = -1, .seed = 11};
    std::string first = fingerprint(generateSavingsBank(options));
    EXPECT_EQ(first, fingerprint(generateSavingsBank(options)));
    options.seed = 12;
    EXPECT_NE(first, fingerprint(generateSavingsBank(options)));
}

TEST(SavingsBankGenerator, MakesTheAskedSizesWithSoundKeysAndValues)
{
    for (std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        SavingsBank bank = generateSavingsBank({.offices = 40, .accounts = 8000, .beneficiaries = -1, .seed = seed});
        ASSERT_EQ(bank.offices.size(), 40u);
        EXPECT_EQ(bank.accountCount(), 8000u);
        EXPECT_TRUE(bank.offices[0].headOffice());
        EXPECT_EQ(bank.offices[0].dbname, "post");
        EXPECT_EQ(bank.installationCode, bank.offices[0].code);

        std::set<std::string> codes, pincodes, vaqcodes, dbnames, names, acctnos, pensionIds;
        std::set<std::string> types, states;
        for (const auto& office : bank.offices) {
            EXPECT_TRUE(codes.insert(office.code).second) << office.code;
            EXPECT_TRUE(pincodes.insert(office.pincode).second) << office.pincode;
            EXPECT_TRUE(vaqcodes.insert(office.vaqcode).second);
            EXPECT_TRUE(names.insert(office.name).second) << office.name;
            EXPECT_TRUE(dbnames.insert(office.dbname).second) << office.dbname;
            EXPECT_TRUE(sql::isPlainIdentifier(office.dbname)) << office.dbname;
            EXPECT_TRUE(allDigits(office.pincode) && office.pincode.size() == 6 && office.pincode[0] != '0');
            EXPECT_TRUE(allDigits(office.vaqcode) && office.vaqcode.size() == 6);
            EXPECT_LE(office.name.size(), 30u);
            EXPECT_GE(office.code.size(), 8u);  // the HO record keeps characters 3 to 8 of the code
            for (const auto& a : office.accounts) {
                EXPECT_TRUE(acctnos.insert(a.acctno).second) << a.acctno;
                EXPECT_LE(a.acctno.size(), 15u);
                EXPECT_LE(a.name.size(), 30u) << a.name;
                EXPECT_TRUE(a.opendate.valid());
                types.insert(a.actype);
                states.insert(a.acstatus);
                if (a.aadhaar) {
                    EXPECT_TRUE(allDigits(*a.aadhaar) && a.aadhaar->size() == 12 && (*a.aadhaar)[0] >= '2');
                }
                EXPECT_LE(a.jobcards.size(), 1u);
                for (const auto& id : a.jobcards) {
                    if (!a.ssp())
                        continue;
                    EXPECT_TRUE(allDigits(id) && id.size() <= 9) << id;
                    EXPECT_TRUE(pensionIds.insert(id).second) << id;
                }
            }
        }
        EXPECT_EQ(types, (std::set<std::string>{"H1", "H2", "NS", "SB"}));
        EXPECT_EQ(states, (std::set<std::string>{"o", "ti", "f", "s", "p", "c"}));
        EXPECT_GT(bank.pensioners().size(), 8000u / 3);
        EXPECT_FALSE(bank.finacleAccounts.empty());
        EXPECT_EQ(bank.nodalOffices.size(), bank.offices.size());
    }
}

TEST(SavingsBankGenerator, RefusesABankWithoutOffices)
{
    EXPECT_THROW(generateSavingsBank({.offices = 0, .accounts = 10, .beneficiaries = -1, .seed = 1}),
                 std::invalid_argument);
}

TEST(OfficeCodeListText, SevenHeadingLinesThenOneOfficeALine)
{
    SavingsBank bank = scenario::withWrongListedCode(scenario::withUnlistedOffice(scenario::small()), "77770001");
    auto lines = split(OfficeCodeList::text(bank), "\r\n");
    ASSERT_EQ(lines.back(), "");  // every line ends with CR LF
    lines.pop_back();
    ASSERT_EQ(lines.size(), 7u + 3u);  // four offices, one unlisted
    const Office& ho = bank.headOffice();
    EXPECT_EQ(lines[7], ho.name + "," + ho.name + "," + ho.pincode + "," + ho.vaqcode + "," + ho.code);
    const Office& so1 = bank.offices[1];
    EXPECT_EQ(lines[8], ho.name + "," + so1.name + "," + so1.pincode + "," + so1.vaqcode + ",77770001");
    for (size_t i = 7; i < lines.size(); ++i)
        EXPECT_EQ(split(lines[i], ",").size(), 5u) << lines[i];
    EXPECT_EQ(lines[9].find(bank.offices[3].name), std::string::npos);
}

TEST(Beneficiaries, MostMatchThePensionersAndSomeAreOnOneSideOnly)
{
    SavingsBank bank = generateSavingsBank({.offices = 8, .accounts = 3000, .beneficiaries = -1, .seed = 5});
    std::set<std::string> pensionIds;
    for (const auto& p : bank.pensioners())
        pensionIds.insert(p.account->jobcards.front());

    auto rows = beneficiariesFor(bank, -1, 5);
    size_t matched = 0;
    std::set<std::string> ids;
    for (const auto& row : rows) {
        EXPECT_TRUE(ids.insert(row.benId).second) << row.benId;
        EXPECT_TRUE(allDigits(row.benId) && row.benId.size() <= 9);
        EXPECT_LE(std::to_string(row.localityCode).size(), 5u);
        EXPECT_TRUE(row.gender == "Male" || row.gender == "Female");
        matched += pensionIds.contains(row.benId);
    }
    EXPECT_GT(matched, rows.size() * 9 / 10);
    EXPECT_LT(matched, rows.size());           // some IDs are unknown to the bank
    EXPECT_LT(matched, pensionIds.size());     // some pensioners are not in the list
    EXPECT_EQ(fingerprint(bank), fingerprint(generateSavingsBank({.offices = 8, .accounts = 3000, .beneficiaries = -1, .seed = 5})));

    auto more = beneficiariesFor(bank, static_cast<int>(pensionIds.size()) + 500, 5);
    EXPECT_EQ(more.size(), pensionIds.size() + 500);
}

TEST(Scenarios, SmallBankHasTheDocumentedShapeAndModifiersChangeOneThing)
{
    SavingsBank bank = scenario::small();
    ASSERT_EQ(bank.offices.size(), 4u);
    for (const auto& office : bank.offices) {
        ASSERT_EQ(office.accounts.size(), 12u);
        std::vector<std::string> kinds;
        for (size_t i = 0; i < 5; ++i)
            kinds.push_back(office.accounts[i].actype + "/" + office.accounts[i].acstatus);
        EXPECT_EQ(kinds, (std::vector<std::string>{"H1/o", "H2/o", "NS/o", "SB/o", "H1/c"}));
        EXPECT_EQ(office.accounts[0].jobcards.size(), 1u);
    }
    EXPECT_FALSE(bank.finacleAccounts.empty());

    auto across = scenario::withDuplicateJobcardAcrossOffices(bank);
    EXPECT_EQ(across.offices[1].accounts[0].jobcards, across.offices[0].accounts[0].jobcards);
    auto within = scenario::withDuplicateJobcardInOffice(bank);
    EXPECT_EQ(within.offices[0].accounts[1].jobcards, within.offices[0].accounts[0].jobcards);
    EXPECT_EQ(scenario::withAccountRepeatedInOffice(bank).offices[0].accounts[0].jobcards.size(), 2u);
    EXPECT_TRUE(scenario::withAccountWithoutJobcard(bank).offices[0].accounts[1].jobcards.empty());
    EXPECT_EQ(scenario::withLongHolderName(bank).offices[0].accounts[2].name, scenario::longHolderName);
    EXPECT_GT(scenario::longHolderName.size(), 35u);
    EXPECT_EQ(scenario::withOfficeName(bank).offices[1].name, "D'Souza Nagar S.O");
    EXPECT_EQ(scenario::asSubOfficeInstallation(bank).installation().code, bank.offices[1].code);
    EXPECT_TRUE(scenario::withMissingSoDatabase(bank).offices[3].databaseMissing);
}

TEST(BeneficiaryWorkbookFile, ReadsBackAsSheet1WithTheLayoutsHeadingsAndRows)
{
    test::TempDir dir;
    SavingsBank bank = scenario::small();
    auto rows = beneficiariesFor(bank, -1, 3);
    ASSERT_FALSE(rows.empty());
    for (auto layout : {WorkbookLayout::MC, WorkbookLayout::Village}) {
        auto file = dir.file(layout == WorkbookLayout::MC ? "mc.xlsx" : "village.xlsx");
        BeneficiaryWorkbook::write(file, rows, layout);

        workbook::WorkbookReader reader;
        EXPECT_EQ(reader.sheetNames(file), std::vector<std::string>{"Sheet1"});
        auto sheet = reader.readSheet(file, "Sheet1");
        EXPECT_EQ(sheet.headings, BeneficiaryWorkbook::headings(layout));
        ASSERT_EQ(sheet.rows.size(), rows.size());
        const auto& first = sheet.rows.front();
        EXPECT_EQ(first[0].toText(), rows[0].district);
        EXPECT_EQ(first[1].toText(), std::to_string(rows[0].districtCode));
        EXPECT_EQ(first[4].toText(), std::to_string(rows[0].localityCode));
        EXPECT_EQ(first[7].type(), workbook::CellType::Number);
        EXPECT_EQ(first[7].toText(), rows[0].benId);
        EXPECT_EQ(first[8].toText(), rows[0].name);
        EXPECT_EQ(first[13].toText(), std::to_string(rows[0].yearOfEnrolment));
    }
    EXPECT_EQ(BeneficiaryWorkbook::headings(WorkbookLayout::Village)[2], "Block_Name");
    EXPECT_EQ(BeneficiaryWorkbook::headings(WorkbookLayout::MC)[2], "ward");
}
