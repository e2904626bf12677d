#pragma once

#include <cstddef>

namespace pensora::workbook {

// Memory straight from the system, zeroed, given back when the block goes. A block of 2 MB or more
// is placed at a multiple of 2 MB and the kernel is asked to back it with huge pages: forty
// megabytes would otherwise fault in ten thousand pages of 4 KB as they are first written.
class MappedBlock {
public:
    static constexpr size_t hugePage = size_t(2) << 20;

    // Throws std::bad_alloc when the system has no room.
    explicit MappedBlock(size_t bytes);
    MappedBlock(MappedBlock&& other) noexcept : start_(other.start_), size_(other.size_) { other.start_ = nullptr; }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;
    MappedBlock& operator=(MappedBlock&&) = delete;
    ~MappedBlock();

    char* data() const { return start_; }
    // At least the bytes asked for: a whole number of pages.
    size_t size() const { return size_; }

private:
    char* start_;
    size_t size_;
};

}  // namespace pensora::workbook
