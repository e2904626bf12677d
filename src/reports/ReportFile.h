#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace pensora::reports {

// A report file that cannot be created or written; the message names the file.
struct ReportFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text report being written: created anew (an earlier file of the name is replaced), UTF-8,
// every line ended by CR LF so that the dot-matrix printer and Windows readers take it unchanged.
// The lines go to a temporary name in the report's folder; close() flushes them to the disk and
// only then gives the file its name, so a failed or killed run leaves the earlier file or none,
// never half of one. A report that is never closed is removed.
class ReportFile {
public:
    explicit ReportFile(std::filesystem::path path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void line(std::string_view text = {});
    // Flushes, syncs and renames the file; a report is complete only once this succeeded.
    void close();
    const std::filesystem::path& path() const { return path_; }
    long long linesWritten() const { return lines_; }

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    long long lines_ = 0;
    bool closed_ = false;
    void check();
};

// Removes what killed runs left of stamped reports: a report written under a time stamp
// ("Missing_in_StateData_<stamp>.txt") gets a new name on every run, so its temporary would never
// be written over. Removes "<prefix>*.txt.tmp" in the folder for each prefix; call it holding the
// run lock, under which such reports are written.
void removeLeftoverTemporaries(const std::filesystem::path& folder, std::initializer_list<std::string_view> prefixes);

// Flushes a closed file's bytes to the disk, then renames it and syncs its folder, so that the
// name never stands for a file the disk does not hold whole. Throws std::runtime_error.
void syncAndRename(const std::filesystem::path& written, const std::filesystem::path& name);

}  // namespace pensora::reports
