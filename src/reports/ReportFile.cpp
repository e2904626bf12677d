#include "reports/ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pensora::reports {

namespace {

void syncPath(const std::filesystem::path& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("The file " + path.string() + " cannot be synced: " + std::strerror(errno) + ".");
    int synced = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (synced != 0)
        throw std::runtime_error("The file " + path.string() + " cannot be synced: " + std::strerror(error) + ".");
}

}  // namespace

void syncAndRename(const std::filesystem::path& written, const std::filesystem::path& name)
{
    syncPath(written, O_RDONLY);
    std::filesystem::rename(written, name);
    auto folder = name.parent_path();
    syncPath(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

void removeLeftoverTemporaries(const std::filesystem::path& folder, std::initializer_list<std::string_view> prefixes)
{
    auto leftover = [&](const std::string& name) {
        return name.ends_with(".txt.tmp") &&
               std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) { return name.starts_with(prefix); });
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (leftover(entry.path().filename().string()) && entry.is_regular_file(error))
            std::filesystem::remove(entry.path(), error);
}

ReportFile::ReportFile(std::filesystem::path path) : path_(std::move(path)), temporary_(path_)
{
    temporary_ += ".tmp";
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_)
        throw ReportFileError("The report file " + path_.string() + " cannot be created.");
}

ReportFile::~ReportFile()
{
    if (closed_)
        return;
    out_.close();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void ReportFile::line(std::string_view text)
{
    // The stream keeps no error of its own: the system's (a full disk, a quota) is read from
    // errno right after the write that failed.
    errno = 0;
    out_ << text << "\r\n";
    ++lines_;
    check();
}

void ReportFile::close()
{
    if (closed_)
        return;
    errno = 0;
    out_.close();
    check();
    try {
        syncAndRename(temporary_, path_);
    } catch (const std::exception& failure) {
        throw ReportFileError("The report file " + path_.string() + " cannot be written: " + failure.what());
    }
    closed_ = true;
}

void ReportFile::check()
{
    if (!out_.fail())
        return;
    const int error = errno;
    throw ReportFileError("The report file " + path_.string() + " cannot be written" +
                          (error != 0 ? ": " + std::string(std::strerror(error)) + "." : std::string(".")));
}

}  // namespace pensora::reports
