#pragma once

#include "demo/SavingsBank.h"

#include <filesystem>
#include <string>

namespace pensora::demo {

// The postal office-code list NregFundaraCodes.csv as the VAQ website delivers it: seven heading
// lines, then one office a line, "HoName,OfficeName,Pincode,vaqcode,FundaraCode", lines ended
// by CR LF. Offices whose `listed` is false are left out; each line proposes the office's
// `listedFundaraCode`.
class OfficeCodeList {
public:
    static constexpr const char* fileName = "NregFundaraCodes.csv";

    static std::string text(const SavingsBank& bank);
    static void write(const std::filesystem::path& file, const SavingsBank& bank);
};

inline void writeOfficeCodeList(const std::filesystem::path& file, const SavingsBank& bank)
{
    OfficeCodeList::write(file, bank);
}

}  // namespace pensora::demo
