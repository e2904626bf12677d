#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace pensora::reports {

// A report file that cannot be created or written; the message names the file.
struct ReportFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text report being written: created anew (an earlier file of the name is replaced), UTF-8,
// every line ended by CR LF so that the dot-matrix printer and Windows readers take it unchanged.
class ReportFile {
public:
    explicit ReportFile(std::filesystem::path path);
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void line(std::string_view text = {});
    // Flushes and releases the file; a report is complete only once this succeeded.
    void close();
    const std::filesystem::path& path() const { return path_; }
    long long linesWritten() const { return lines_; }

private:
    std::filesystem::path path_;
    std::ofstream out_;
    long long lines_ = 0;
    void check();
};

}  // namespace pensora::reports
