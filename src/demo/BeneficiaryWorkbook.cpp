#include "demo/BeneficiaryWorkbook.h"

#include "demo/Random.h"
#include "demo/SavingsBankGenerator.h"

#include <xlsxwriter.h>

#include <set>
#include <stdexcept>

namespace pensora::demo {

namespace {

struct Scheme {
    const char* name;
    int code;
    int minimumAge;
    int maximumAge;
};

const Scheme schemes[] = {
    {"Old Age Pension", 1, 60, 92},
    {"Widow Pension", 2, 30, 75},
    {"Disability Pension", 3, 18, 70},
    {"Dependent Children", 4, 5, 20},
};

bool looksFemale(const std::string& name)
{
    for (const char* marker : {"Kaur", "Devi", "Bai", "amma", "Rani", "Bano", "Khatoon", "Kumari", "Bala"})
        if (name.find(marker) != std::string::npos)
            return true;
    for (const char* given : {"Sarojini", "Manjula", "Shakuntala", "Nirmala"})
        if (name.rfind(given, 0) == 0)
            return true;
    return false;
}

// "Chheharta" of "Chheharta S.O".
std::string officeLocality(const Office& office)
{
    const std::string& name = office.name;
    return name.size() > 4 && (name.ends_with(" S.O") || name.ends_with(" H.O")) ? name.substr(0, name.size() - 4) : name;
}

void check(lxw_error error, const std::filesystem::path& file)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error("The workbook " + file.string() + " cannot be written: " + lxw_strerror(error));
}

}  // namespace

std::vector<Beneficiary> beneficiariesFor(const SavingsBank& bank, int count, std::uint64_t seed, WorkbookLayout layout)
{
    Random random(seed ^ 0x5EEDBE4EF1C1A4ULL);
    auto pensioners = bank.pensioners();
    random.shuffle(pensioners);
    size_t rows = count >= 0 ? static_cast<size_t>(count) : pensioners.size() * 97 / 100;
    size_t unknown = rows / 20;
    size_t matched = std::min(rows - unknown, pensioners.size());
    unknown = rows - matched;

    DemoOptions nameOptions;
    nameOptions.seed = seed ^ 0xB0B;
    SavingsBankGenerator names(nameOptions);
    std::set<std::string> known;
    for (const auto& office : bank.offices)
        for (const auto& account : office.accounts)
            known.insert(account.jobcards.begin(), account.jobcards.end());

    const std::string town = officeLocality(bank.headOffice());
    std::vector<Beneficiary> list;
    list.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        Beneficiary row;
        if (i < matched) {
            row.benId = pensioners[i].account->jobcards.front();
            row.name = pensioners[i].account->name;
        } else {
            do
                row.benId = random.digits(8);
            while (!known.insert(row.benId).second);
            row.name = names.personName(random.chance(60));
        }
        row.gender = looksFemale(row.name) ? "Female" : "Male";
        const Scheme& scheme = row.gender == "Female" && random.chance(40) ? schemes[1] : schemes[random.chance(80) ? 0 : 2 + random.below(2)];
        row.district = bank.headOfficeDistrict;
        row.districtCode = std::stoi(bank.districtCode);
        if (layout == WorkbookLayout::MC) {
            int ward = static_cast<int>(random.between(1, 50));
            row.area = "Ward No " + std::to_string(ward);
            row.locality = "MC " + town;
            row.localityCode = 80000 + row.districtCode * 100 + ward;
        } else {
            size_t block = 1 + random.below(std::max<size_t>(1, std::min<size_t>(bank.offices.size() - 1, 6)));
            size_t village = random.below(bank.offices.size());
            row.area = "Block " + officeLocality(bank.offices[std::min(block, bank.offices.size() - 1)]);
            row.locality = officeLocality(bank.offices[village]);
            row.localityCode = static_cast<int>(10000 + village * 37 % 90000);
        }
        row.scheme = scheme.name;
        row.schemeCode = scheme.code;
        row.fatherOrHusband = names.personName(false);
        row.age = static_cast<int>(random.between(scheme.minimumAge, scheme.maximumAge));
        row.monthOfEnrolment = static_cast<int>(random.between(1, 12));
        row.yearOfEnrolment = static_cast<int>(random.between(2008, 2025));
        list.push_back(std::move(row));
    }
    random.shuffle(list);
    return list;
}

std::vector<std::string> BeneficiaryWorkbook::headings(WorkbookLayout layout)
{
    if (layout == WorkbookLayout::MC)
        return {"District", "District_Code", "ward", "MC_Name", "MC_CODE", "scheme", "Scheme_Code", "Ben_ID",
                "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment",
                "MONTH_OF_ENR", "YEAR_OF_ENR"};
    return {"District", "District_Code", "Block_Name", "Village_Name", "Village_Code", "scheme", "Scheme_Code",
            "Ben_ID", "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment",
            "MONTH_OF_ENR", "YEAR_OF_ENR"};
}

void BeneficiaryWorkbook::write(const std::filesystem::path& file, const std::vector<Beneficiary>& rows,
                                WorkbookLayout layout)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows are written in order; large lists stay small in memory
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    if (workbook == nullptr)
        throw std::runtime_error("The workbook " + file.string() + " cannot be created.");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");

    lxw_col_t column = 0;
    for (const auto& heading : headings(layout))
        worksheet_write_string(sheet, 0, column++, heading.c_str(), nullptr);

    lxw_row_t line = 1;
    for (const auto& row : rows) {
        auto textCell = [&](lxw_col_t c, const std::string& value) { worksheet_write_string(sheet, line, c, value.c_str(), nullptr); };
        auto numberCell = [&](lxw_col_t c, double value) { worksheet_write_number(sheet, line, c, value, nullptr); };
        textCell(0, row.district);
        numberCell(1, row.districtCode);
        textCell(2, row.area);
        textCell(3, row.locality);
        numberCell(4, row.localityCode);
        textCell(5, row.scheme);
        numberCell(6, row.schemeCode);
        if (row.benId.starts_with("="))
            worksheet_write_formula_str(sheet, line, 7, row.benId.c_str(), nullptr, "");
        else if (!row.benId.empty() && row.benId.find_first_not_of("0123456789") == std::string::npos &&
                 row.benId.size() <= 15)
            numberCell(7, std::stod(row.benId));
        else
            textCell(7, row.benId);
        textCell(8, row.name);
        textCell(9, row.fatherOrHusband);
        textCell(10, row.gender);
        numberCell(11, row.age);
        numberCell(12, row.monthOfEnrolment);
        numberCell(13, row.yearOfEnrolment);
        ++line;
    }
    check(workbook_close(workbook), file);
}

}  // namespace pensora::demo
