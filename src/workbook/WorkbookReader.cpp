#include "workbook/WorkbookReader.h"

#include "workbook/FileDescriptor.h"
#include "workbook/MappedBlock.h"
#include "workbook/WorkbookError.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsxReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

std::string messageFor(Kind kind, const std::filesystem::path& file, const std::string& detail)
{
    std::string name = file.string();
    switch (kind) {
    case Kind::CannotOpen: return "The workbook " + name + " cannot be opened: " + detail + ".";
    case Kind::NotAWorkbook:
        return "The file " + name + " is not an Excel workbook (.xls or .xlsx): " + detail + ".";
    case Kind::UnsupportedFormat:
        return "The workbook " + name +
               " is saved in an Excel format older than Excel 97; save it as an Excel 97-2003 (.xls) or Excel "
               "(.xlsx) workbook and try again.";
    case Kind::Damaged: return "The workbook " + name + " is damaged and cannot be read: " + detail + ".";
    case Kind::PasswordProtected:
        return "The workbook " + name + " is protected by a password; save it without a password and try again.";
    case Kind::NoSuchSheet: return "The workbook " + name + " has no sheet named " + detail + ".";
    case Kind::ForbiddenCharacter:
        return "The workbook " + name + " cannot be taken: " + detail +
               ", which an XML file cannot carry; remove it and try again.";
    }
    return detail;
}

// A workbook's bytes, read whole into memory of their own: megabytes, not first written with zeros
// and faulted in a few huge pages.
struct WholeFile {
    MappedBlock memory;
    size_t size = 0;
    std::string_view bytes() const { return {memory.data(), size}; }
};

WholeFile readWhole(const std::filesystem::path& file, const ReadLimits& limits)
{
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0)
        throw WorkbookError(Kind::CannotOpen, std::strerror(errno));
    struct stat status{};
    if (::fstat(descriptor.get(), &status) != 0)
        throw WorkbookError(Kind::CannotOpen, std::strerror(errno));
    auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limits.maxFileBytes)
        throw WorkbookError(Kind::Damaged, "it is larger than a workbook can be");
    WholeFile whole{MappedBlock(static_cast<size_t>(size))};
    while (whole.size < size) {
        ssize_t got = ::read(descriptor.get(), whole.memory.data() + whole.size, static_cast<size_t>(size) - whole.size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw WorkbookError(Kind::CannotOpen, std::strerror(errno));
        if (got == 0)
            break;  // the file grew shorter while it was read
        whole.size += static_cast<size_t>(got);
    }
    return whole;
}

std::string leadingBytes(const std::filesystem::path& file)
{
    if (std::filesystem::is_directory(file))
        throw WorkbookError(Kind::CannotOpen, "it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw WorkbookError(Kind::CannotOpen, std::strerror(errno));
    std::string bytes(8, '\0');
    in.read(bytes.data(), 8);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

template <typename Read>
auto withFileName(const std::filesystem::path& file, Read read)
{
    try {
        return read();
    } catch (const WorkbookError& error) {
        throw WorkbookError(error.kind(), messageFor(error.kind(), file, error.what()));
    }
}

}  // namespace

WorkbookFormat WorkbookReader::formatOf(std::string_view bytes)
{
    static constexpr std::string_view compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (bytes.substr(0, 8) == compoundFile)
        return WorkbookFormat::Xls;
    if (bytes.size() >= 4 && bytes.substr(0, 2) == "PK" &&
        (bytes.substr(2, 2) == std::string_view("\x03\x04", 2) || bytes.substr(2, 2) == std::string_view("\x05\x06", 2)))
        return WorkbookFormat::Xlsx;
    // A bare BIFF2 to BIFF5 stream starts with its beginning-of-file record.
    if (bytes.size() >= 4 && bytes[0] == '\x09' &&
        (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04' || bytes[1] == '\x08') && bytes[3] == '\x00')
        return WorkbookFormat::OldExcel;
    return WorkbookFormat::Unknown;
}

Sheet WorkbookReader::readSheet(const std::filesystem::path& file, std::string_view sheetName) const
{
    return withFileName(file, [&] {
        switch (formatOf(leadingBytes(file))) {
        case WorkbookFormat::Xls: {
            std::error_code error;
            if (std::filesystem::file_size(file, error) > limits_.maxFileBytes)
                throw WorkbookError(Kind::Damaged, "it is larger than a workbook can be");
            return XlsReader::read(file, sheetName, limits_);
        }
        case WorkbookFormat::Xlsx: return XlsxReader::read(readWhole(file, limits_).bytes(), sheetName, limits_);
        case WorkbookFormat::OldExcel: throw WorkbookError(Kind::UnsupportedFormat, {});
        case WorkbookFormat::Unknown: break;
        }
        throw WorkbookError(Kind::NotAWorkbook, "its content is of another kind");
    });
}

std::vector<std::string> WorkbookReader::sheetNames(const std::filesystem::path& file) const
{
    return withFileName(file, [&] {
        switch (formatOf(leadingBytes(file))) {
        case WorkbookFormat::Xls: return XlsReader::sheetNames(file, limits_);
        case WorkbookFormat::Xlsx: return XlsxReader::sheetNames(readWhole(file, limits_).bytes(), limits_);
        case WorkbookFormat::OldExcel: throw WorkbookError(Kind::UnsupportedFormat, {});
        case WorkbookFormat::Unknown: break;
        }
        throw WorkbookError(Kind::NotAWorkbook, "its content is of another kind");
    });
}

}  // namespace pensora::workbook
