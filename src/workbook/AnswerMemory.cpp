#include "workbook/AnswerMemory.h"

#include "workbook/WorkbookError.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace pensora::workbook {

namespace {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the ready count is shared between processes");

[[noreturn]] void cannotMap(int descriptor, const char* what)
{
    int error = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    throw WorkbookError(WorkbookError::Kind::CannotOpen, std::string(what) + ": " + std::strerror(error));
}

constexpr const char* noRoom = "no room for the reader's answer";
constexpr const char* noMemory = "no answer memory on the inherited descriptor";

}  // namespace

AnswerMemory::AnswerMemory(int descriptor, size_t mappedBytes)
    : descriptor_(descriptor), mappedBytes_(mappedBytes),
      mapping_(::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0))
{
    if (mapping_ == MAP_FAILED)
        cannotMap(descriptor, noRoom);
}

AnswerMemory AnswerMemory::create(std::uint64_t capacity)
{
    // A sparse file: only the pages the reader writes take memory.
    int descriptor = ::memfd_create("pensora-xls-answer", MFD_CLOEXEC);
    const size_t bytes = static_cast<size_t>(capacity) + answerOffset;
    if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(bytes)) != 0)
        cannotMap(descriptor, noRoom);
    AnswerMemory memory(descriptor, bytes);
    new (static_cast<char*>(memory.mapping_) + readyOffset) std::atomic<std::uint64_t>(0);
    return memory;
}

AnswerMemory AnswerMemory::inherit(int descriptor)
{
    struct stat file{};
    if (::fstat(descriptor, &file) != 0)
        cannotMap(-1, noMemory);
    if (file.st_size < static_cast<off_t>(answerOffset)) {
        errno = EINVAL;
        cannotMap(-1, noMemory);
    }
    return AnswerMemory(descriptor, static_cast<size_t>(file.st_size));
}

AnswerMemory::~AnswerMemory()
{
    if (mapping_ == MAP_FAILED)
        return;
    ::munmap(mapping_, mappedBytes_);
    ::close(descriptor_);
}

AnswerMemory::AnswerMemory(AnswerMemory&& other) noexcept
    : descriptor_(other.descriptor_), mappedBytes_(other.mappedBytes_), mapping_(other.mapping_)
{
    other.mapping_ = MAP_FAILED;
}

std::atomic<std::uint64_t>& AnswerMemory::ready() const
{
    return *std::launder(reinterpret_cast<std::atomic<std::uint64_t>*>(static_cast<char*>(mapping_) + readyOffset));
}

void AnswerMemory::write(std::uint64_t at, const char* bytes, size_t size) const
{
    auto position = static_cast<off_t>(answerOffset + at);
    while (size > 0) {
        ssize_t written = ::pwrite(descriptor_, bytes, size, position);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw WorkbookError(WorkbookError::Kind::CannotOpen,
                                std::string(noRoom) + ": " + std::strerror(written < 0 ? errno : ENOSPC));
        bytes += written;
        size -= static_cast<size_t>(written);
        position += written;
    }
}

std::uint64_t AnswerMemory::size() const
{
    std::uint64_t size = 0;
    std::memcpy(&size, static_cast<const char*>(mapping_) + sizeOffset, sizeof size);
    return size;
}

void AnswerMemory::setSize(std::uint64_t size)
{
    std::memcpy(static_cast<char*>(mapping_) + sizeOffset, &size, sizeof size);
}

}  // namespace pensora::workbook
