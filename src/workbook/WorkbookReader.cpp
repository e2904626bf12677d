#include "workbook/WorkbookReader.h"

#include "workbook/WorkbookError.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsxReader.h"

#include <cerrno>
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

std::string readWhole(const std::filesystem::path& file, const ReadLimits& limits)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw WorkbookError(Kind::CannotOpen, std::strerror(errno));
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error)
        throw WorkbookError(Kind::CannotOpen, error.message());
    if (size > limits.maxFileBytes)
        throw WorkbookError(Kind::Damaged, "it is larger than a workbook can be");
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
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
        case WorkbookFormat::Xlsx: return XlsxReader::read(readWhole(file, limits_), sheetName, limits_);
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
        case WorkbookFormat::Xlsx: return XlsxReader::sheetNames(readWhole(file, limits_), limits_);
        case WorkbookFormat::OldExcel: throw WorkbookError(Kind::UnsupportedFormat, {});
        case WorkbookFormat::Unknown: break;
        }
        throw WorkbookError(Kind::NotAWorkbook, "its content is of another kind");
    });
}

}  // namespace pensora::workbook
