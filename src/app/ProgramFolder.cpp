#include "app/ProgramFolder.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace pensora::app {

namespace {

std::optional<std::filesystem::path>& chosen()
{
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::filesystem::path executableFolder()
{
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path defaultFolder()
{
    if (const char* home = std::getenv("PENSORA_HOME"); home != nullptr && *home != '\0')
        return home;
    auto exe = executableFolder();
    if (!exe.empty() && access(exe.c_str(), W_OK) == 0)
        return exe;
    const char* user = std::getenv("HOME");
    return std::filesystem::path(user != nullptr ? user : "/tmp") / ".local/share/pensora";
}

}  // namespace

std::filesystem::path ProgramFolder::path()
{
    if (!chosen()) {
        auto folder = defaultFolder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        chosen() = folder;
    }
    return *chosen();
}

void ProgramFolder::set(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    chosen() = std::filesystem::absolute(folder);
}

}  // namespace pensora::app
