#include "masterfile/LocalTime.h"

#include <chrono>
#include <ctime>

namespace pensora::masterfile {

std::string localTime(const char* format)
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

}  // namespace pensora::masterfile
