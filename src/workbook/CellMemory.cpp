#include "workbook/CellMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace pensora::workbook {

namespace {

constexpr size_t hugePage = size_t(2) << 20;
constexpr size_t firstBlock = size_t(64) << 10;  // a small sheet takes little
constexpr size_t largestBlock = size_t(8) << 20;
constexpr size_t systemPage = 4096;

size_t roundUp(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

// `size` bytes at a multiple of `alignment`, straight from the system: the mapping is taken larger
// and its ends cut off.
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

CellMemory::~CellMemory()
{
    for (const Block& block : blocks_)
        ::munmap(block.start, block.size);
}

void* CellMemory::allocate(size_t bytes, size_t alignment)
{
    if (!open_)
        return ::operator new(bytes, std::align_val_t(alignment));
    char* start = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(next_), alignment));
    if (!next_ || start > end_ || static_cast<size_t>(end_ - start) < bytes) {
        addBlock(bytes + alignment);
        start = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(next_), alignment));
    }
    next_ = start + bytes;
    return start;
}

void CellMemory::deallocate(void* pointer, size_t bytes, size_t alignment) noexcept
{
    // The last space handed out is taken back at once (a row found to be empty is dropped right
    // after its cells were made); any other comes back with its block.
    if (open_ && static_cast<char*>(pointer) + bytes == next_)
        next_ = static_cast<char*>(pointer);
    else if (!holds(pointer))
        ::operator delete(pointer, bytes, std::align_val_t(alignment));
}

bool CellMemory::holds(const void* pointer) const
{
    auto at = reinterpret_cast<std::uintptr_t>(pointer);
    return std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& block) {
        auto start = reinterpret_cast<std::uintptr_t>(block.start);
        return at >= start && at < start + block.size;
    });
}

void CellMemory::addBlock(size_t atLeast)
{
    size_t size = blocks_.empty() ? firstBlock : std::min(blocks_.back().size * 2, largestBlock);
    size = roundUp(std::max(size, atLeast), systemPage);
    blocks_.reserve(blocks_.size() + 1);
    Block block{nullptr, size};
    if (size >= hugePage) {
        block.size = roundUp(size, hugePage);
        block.start = mapAligned(block.size, hugePage);
        // Advice only: where the system gives no huge pages the block works as any other.
        ::madvise(block.start, block.size, MADV_HUGEPAGE);
    } else {
        block.start = mapAligned(size, systemPage);
    }
    blocks_.push_back(block);
    reserved_ += block.size;
    next_ = block.start;
    end_ = block.start + block.size;
}

}  // namespace pensora::workbook
