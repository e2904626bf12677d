#pragma once

#include "workbook/ReadLimits.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;
struct zip_stat;

namespace pensora::workbook {

// A zip package held in memory (an .xlsx workbook), read part by part through libzip. Each
// part is read only up to the limits, whatever sizes the package claims, so that a small
// package cannot unpack into an unbounded amount of memory. Throws WorkbookError.
class ZipArchive {
public:
    ZipArchive(std::string_view bytes, const ReadLimits& limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The part of this name (compared without regard to case, as package part names are),
    // or nothing when the package has no such part. A part held whole is one to be parsed as a
    // document, which takes a few times its size again: it is held to the smaller limit.
    std::optional<std::string> read(const std::string& name);
    // The same part handed to `consume` piece by piece as it unpacks, so that a large part is
    // never held whole; false when the package has no such part. A part read again counts once
    // towards the package's limit.
    bool stream(const std::string& name, const std::function<void(std::string_view)>& consume);

private:
    using Deliver = std::function<void(const char* bytes, size_t size)>;
    static constexpr unsigned pieceBytes = 1 << 16;  // what is read and unpacked at a time
    bool stream(const std::string& name, const std::function<void(std::string_view)>& consume,
                std::uint64_t maxBytes);
    static void readPart(zip_file* file, const std::string& name, const Deliver& deliver);
    static void inflatePart(zip_file* file, const zip_stat& stat, const std::string& name, const Deliver& deliver);

    zip* archive_ = nullptr;
    const ReadLimits& limits_;
    std::uint64_t bytesRead_ = 0;
    std::map<std::int64_t, std::uint64_t> bytesCounted_;  // per part: one read again counts once
};

}  // namespace pensora::workbook
