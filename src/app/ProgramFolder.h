#pragma once

#include <filesystem>

namespace pensora::app {

// The folder where the settings store, the office-code list, the print command and every output
// file live: PENSORA_HOME when set, else the executable's folder when it is writable, else
// ~/.local/share/pensora. A command's --home overrides all three through set().
class ProgramFolder {
public:
    static std::filesystem::path path();
    static void set(const std::filesystem::path& folder);
    // A file of the program folder.
    static std::filesystem::path file(const std::string& name) { return path() / name; }
};

}  // namespace pensora::app
