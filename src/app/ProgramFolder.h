#pragma once

#include <filesystem>

namespace pensora::app {

// The folder where the settings store, the office-code list, the print command and every output
// file live: PENSORA_HOME when set, else the executable's folder when it is writable and not the
// folder the program is installed into, else ~/.local/share/pensora. A command's --home overrides all three through set().
class ProgramFolder {
public:
    static std::filesystem::path path();
    static void set(const std::filesystem::path& folder);
    // A file of the program folder.
    static std::filesystem::path file(const std::string& name) { return path() / name; }
    // The report viewer's print command daz.sh: the program folder's own, else the one delivered
    // with the program; the program folder's path when there is none anywhere.
    static std::filesystem::path printCommand();
};

}  // namespace pensora::app
