#include "tds/TdsVersion.h"

namespace pensora::tds {

std::optional<TdsVersion> TdsVersion::answerFor(std::uint32_t requested)
{
    if (requested < 0x71000000)
        return std::nullopt;
    if (requested >= 0x74000000)
        return TdsVersion(v7_3);
    return TdsVersion(requested);
}

}  // namespace pensora::tds
