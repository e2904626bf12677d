#pragma once

#include "workbook/MappedBlock.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace pensora::workbook {

// The memory of one sheet's cells, taken from the system in large blocks (MappedBlock, backed by
// huge pages) and given back when the last row of the sheet goes. A sheet of a million cells is
// some forty megabytes: in pages of 4 KB it would fault ten thousand times on its way in, a fifth
// of the time its reading takes.
//
// Blocks are handed out while the sheet is built, on the builder's thread alone; space given back
// then is not reused (a row grows rarely, and geometrically). Once closed, the memory hands out
// nothing more: a row changed later, on whatever thread, takes the ordinary heap.
class CellMemory {
public:
    CellMemory() = default;
    CellMemory(const CellMemory&) = delete;
    CellMemory& operator=(const CellMemory&) = delete;

    void* allocate(size_t bytes, size_t alignment);
    void deallocate(void* pointer, size_t bytes, size_t alignment) noexcept;
    void close() { open_ = false; }
    // What the blocks take from the system.
    size_t reserved() const;

    // A container's allocator over a sheet's cell memory; one made without memory (as a copy of a
    // row is) uses the ordinary heap.
    template <typename T>
    class Allocator {
    public:
        using value_type = T;
        using propagate_on_container_move_assignment = std::true_type;
        using propagate_on_container_swap = std::true_type;
        using is_always_equal = std::false_type;

        Allocator() = default;
        explicit Allocator(std::shared_ptr<CellMemory> memory) : memory_(std::move(memory)) {}
        template <typename U>
        Allocator(const Allocator<U>& other) : memory_(other.memory())
        {
        }

        T* allocate(size_t count)
        {
            if (count > std::size_t(-1) / sizeof(T))
                throw std::bad_array_new_length();
            size_t bytes = count * sizeof(T);
            return static_cast<T*>(memory_ ? memory_->allocate(bytes, alignof(T))
                                           : ::operator new(bytes, std::align_val_t(alignof(T))));
        }
        void deallocate(T* pointer, size_t count) noexcept
        {
            if (memory_)
                memory_->deallocate(pointer, count * sizeof(T), alignof(T));
            else
                ::operator delete(pointer, std::align_val_t(alignof(T)));
        }
        // A copied row owns its cells apart from the sheet it came from.
        Allocator select_on_container_copy_construction() const { return Allocator(); }

        const std::shared_ptr<CellMemory>& memory() const { return memory_; }
        template <typename U>
        bool operator==(const Allocator<U>& other) const
        {
            return memory_ == other.memory();
        }

    private:
        std::shared_ptr<CellMemory> memory_;
    };

private:
    std::vector<MappedBlock> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    bool open_ = true;

    bool holds(const void* pointer) const;
    void addBlock(size_t atLeast);
};

}  // namespace pensora::workbook
