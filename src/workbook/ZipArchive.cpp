#include "workbook/ZipArchive.h"

#include "workbook/WorkbookError.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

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
    zip_stat_t stat;
    constexpr zip_uint64_t known = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    const bool inflateHere = zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
                             (stat.valid & known) == known && stat.comp_method == ZIP_CM_DEFLATE &&
                             stat.encryption_method == ZIP_EM_NONE;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), inflateHere ? ZIP_FL_COMPRESSED : 0);
    if (!file)
        failWith(zip_error_code_zip(zip_get_error(archive_)), name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(file, zip_fclose);

    std::uint64_t partBytes = 0;
    auto deliver = [&](const char* bytes, size_t size) {
        partBytes += size;
        std::uint64_t& counted = bytesCounted_[index];
        if (partBytes > counted) {
            bytesRead_ += partBytes - counted;
            counted = partBytes;
        }
        if (partBytes > maxBytes || bytesRead_ > limits_.maxPackageBytes)
            throw WorkbookError(Kind::Damaged, "the part " + name + " unpacks to more than a workbook can hold");
        consume(std::string_view(bytes, size));
    };
    if (inflateHere)
        inflatePart(file, stat, name, deliver);
    else
        readPart(file, name, deliver);
    return true;
}

// libzip unpacks every other part, and checks it.
void ZipArchive::readPart(zip_file_t* file, const std::string& name, const Deliver& deliver)
{
    char buffer[pieceBytes];
    for (;;) {
        zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0)
            failWith(zip_error_code_zip(zip_file_get_error(file)), name);
        if (got == 0)
            return;
        deliver(buffer, static_cast<size_t>(got));
    }
}

// A deflated part (every part of an .xlsx workbook that Excel writes) is inflated here from what
// libzip reads as it lies in the package, and checked as libzip checks it, against the size and the
// CRC-32 the package gives, the CRC by libdeflate: zlib's, which libzip uses, takes a quarter of
// the time of inflating a sheet.
void ZipArchive::inflatePart(zip_file_t* file, const zip_stat_t& stat, const std::string& name, const Deliver& deliver)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        failWith(ZIP_ER_MEMORY, name);
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);
    auto packed = std::make_unique_for_overwrite<Bytef[]>(pieceBytes);
    auto unpacked = std::make_unique_for_overwrite<Bytef[]>(pieceBytes);
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        if (stream.avail_in == 0) {
            zip_int64_t got = zip_fread(file, packed.get(), pieceBytes);
            if (got < 0)
                failWith(zip_error_code_zip(zip_file_get_error(file)), name);
            if (got == 0)  // the packed data ends before the deflated stream does
                failWith(ZIP_ER_COMPRESSED_DATA, name);
            stream.next_in = packed.get();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = unpacked.get();
        stream.avail_out = pieceBytes;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            failWith(status == Z_MEM_ERROR ? ZIP_ER_MEMORY : ZIP_ER_COMPRESSED_DATA, name);
        const size_t produced = pieceBytes - stream.avail_out;
        crc = libdeflate_crc32(crc, unpacked.get(), produced);
        size += produced;
        deliver(reinterpret_cast<const char*>(unpacked.get()), produced);
    }
    if (size != stat.size)
        failWith(ZIP_ER_INCONS, name);
    if (crc != stat.crc)
        failWith(ZIP_ER_CRC, name);
}

}  // namespace pensora::workbook
