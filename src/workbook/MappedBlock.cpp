#include "workbook/MappedBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace pensora::workbook {

namespace {

constexpr size_t systemPage = 4096;

size_t roundUp(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

// `size` bytes at a multiple of `alignment`: the mapping is taken larger and its ends cut off.
char* mapAligned(size_t size, size_t alignment)
{
    size_t mapped = size + alignment - systemPage;
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    auto address = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t aligned = roundUp(address, alignment);
    if (aligned > address)
        ::munmap(start, aligned - address);
    if (size_t after = mapped - (aligned - address) - size)
        ::munmap(reinterpret_cast<char*>(aligned + size), after);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

MappedBlock::MappedBlock(size_t bytes) : start_(nullptr), size_(roundUp(std::max<size_t>(bytes, 1), systemPage))
{
    if (size_ < hugePage) {
        start_ = mapAligned(size_, systemPage);
        return;
    }
    size_ = roundUp(size_, hugePage);
    start_ = mapAligned(size_, hugePage);
    // Advice only: where the system gives no huge pages the block works as any other.
    ::madvise(start_, size_, MADV_HUGEPAGE);
}

MappedBlock::~MappedBlock()
{
    if (start_)
        ::munmap(start_, size_);
}

}  // namespace pensora::workbook
