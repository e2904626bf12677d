#include "workbook/ZipArchive.h"

#include "workbook/WorkbookError.h"

#include <zip.h>

#include <memory>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

[[noreturn]] void failWith(int code, const std::string& part)
{
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
        throw WorkbookError(Kind::PasswordProtected, "it is encrypted with a password");
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WorkbookError(Kind::Damaged, (part.empty() ? "its zip package" : "the part " + part) + ": " + text);
}

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, const ReadLimits& limits) : limits_(limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        failWith(code, {});
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) {
        zip_source_free(source);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        failWith(code, {});
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_);
}

std::optional<std::string> ZipArchive::read(const std::string& name)
{
    std::string out;
    zip_stat_t stat;
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index >= 0 && zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) && stat.size <= limits_.maxDocumentPartBytes)
        out.reserve(static_cast<size_t>(stat.size));
    if (!stream(name, [&](std::string_view piece) { out.append(piece); }, limits_.maxDocumentPartBytes))
        return std::nullopt;
    return out;
}

bool ZipArchive::stream(const std::string& name, const std::function<void(std::string_view)>& consume)
{
    return stream(name, consume, limits_.maxPartBytes);
}

bool ZipArchive::stream(const std::string& name, const std::function<void(std::string_view)>& consume,
                        std::uint64_t maxBytes)
{
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        failWith(zip_error_code_zip(zip_get_error(archive_)), name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(file, zip_fclose);

    std::uint64_t partBytes = 0;
    char buffer[1 << 16];
    for (;;) {
        zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0)
            failWith(zip_error_code_zip(zip_file_get_error(file)), name);
        if (got == 0)
            break;
        partBytes += static_cast<std::uint64_t>(got);
        std::uint64_t& counted = bytesCounted_[index];
        if (partBytes > counted) {
            bytesRead_ += partBytes - counted;
            counted = partBytes;
        }
        if (partBytes > maxBytes || bytesRead_ > limits_.maxPackageBytes)
            throw WorkbookError(Kind::Damaged, "the part " + name + " unpacks to more than a workbook can hold");
        consume(std::string_view(buffer, static_cast<size_t>(got)));
    }
    return true;
}

}  // namespace pensora::workbook
