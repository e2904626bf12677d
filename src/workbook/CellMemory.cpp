#include "workbook/CellMemory.h"

#include <algorithm>
#include <cstdint>

namespace pensora::workbook {

namespace {

constexpr size_t firstBlock = size_t(64) << 10;  // a small sheet takes little
constexpr size_t largestBlock = size_t(8) << 20;

size_t roundUp(std::uintptr_t at, size_t unit) { return (at + unit - 1) / unit * unit; }

}  // namespace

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
        ::operator delete(pointer, std::align_val_t(alignment));
}

size_t CellMemory::reserved() const
{
    size_t bytes = 0;
    for (const MappedBlock& block : blocks_)
        bytes += block.size();
    return bytes;
}

bool CellMemory::holds(const void* pointer) const
{
    auto at = reinterpret_cast<std::uintptr_t>(pointer);
    return std::any_of(blocks_.begin(), blocks_.end(), [&](const MappedBlock& block) {
        auto start = reinterpret_cast<std::uintptr_t>(block.data());
        return at >= start && at < start + block.size();
    });
}

void CellMemory::addBlock(size_t atLeast)
{
    // Past the first block, none smaller than a huge page.
    size_t size = blocks_.empty() ? firstBlock : std::clamp(blocks_.back().size() * 2, MappedBlock::hugePage, largestBlock);
    blocks_.reserve(blocks_.size() + 1);
    const MappedBlock& block = blocks_.emplace_back(std::max(size, atLeast));
    next_ = block.data();
    end_ = block.data() + block.size();
}

}  // namespace pensora::workbook
