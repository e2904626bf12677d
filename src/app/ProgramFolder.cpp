#include "app/ProgramFolder.h"

#include <cstdlib>
#include <optional>
#include <string_view>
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

// An installed program shares its folder with every other program of the system (and root may
// write there): its files go to the user's folder instead. A staged install (DESTDIR) counts too.
bool isInstalledFolder(const std::filesystem::path& folder)
{
    std::string_view bindir = PENSORA_INSTALL_BINDIR;
    std::string name = folder.lexically_normal().generic_string();
    return name.size() >= bindir.size() && std::string_view(name).substr(name.size() - bindir.size()) == bindir;
}

std::filesystem::path defaultFolder()
{
    if (const char* home = std::getenv("PENSORA_HOME"); home != nullptr && *home != '\0')
        return home;
    auto exe = executableFolder();
    if (!exe.empty() && !isInstalledFolder(exe) && access(exe.c_str(), W_OK) == 0)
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

std::filesystem::path ProgramFolder::printCommand()
{
    static const char* const name = "daz.sh";
    auto inProgramFolder = file(name);
    if (std::filesystem::exists(inProgramFolder))
        return inProgramFolder;
    // A build folder keeps the command beside the executables; an install keeps it in its libexec
    // folder, found from the executable's folder so that a staged install finds its own.
    auto exe = executableFolder();
    for (auto candidate : {exe / name, exe / PENSORA_BINDIR_TO_LIBEXEC / "pensora" / name})
        if (std::filesystem::exists(candidate))
            return candidate.lexically_normal();
    return inProgramFolder;
}

void ProgramFolder::set(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    chosen() = std::filesystem::absolute(folder);
}

}  // namespace pensora::app
