#include "demo/OfficeCodeList.h"

#include <fstream>
#include <stdexcept>

namespace pensora::demo {

std::string OfficeCodeList::text(const SavingsBank& bank)
{
    const Office& ho = bank.headOffice();
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line("Department of Posts - VAQ office codes with proposed Fundara Post codes");
    line("Division: " + bank.headOfficeDistrict);
    line("Head office: " + ho.name + " (" + ho.pincode + ")");
    line("Offices: " + std::to_string(bank.offices.size()));
    line("Check every Fundara Post code before confirming the mapping");
    line("");
    line("HoName,OfficeName,Pincode,vaqcode,FundaraCode");
    for (const auto& office : bank.offices)
        if (office.listed)
            line(ho.name + "," + office.name + "," + office.pincode + "," + office.vaqcode + "," + office.listedFundaraCode);
    return out;
}

void OfficeCodeList::write(const std::filesystem::path& file, const SavingsBank& bank)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text(bank);
    out.close();
    if (!out)
        throw std::runtime_error("The office-code list " + file.string() + " cannot be written.");
}

}  // namespace pensora::demo
