/*
 * Serves a regular file through a FILE stream from a private read-only mapping. open maps the
 * whole file with MAP_POPULATE and hands a heap-allocated FileFromMemory to fopencookie as its
 * cookie; the read, seek and close callbacks then work on that cookie's position alone. The stream
 * has no write callback. close unmaps the file and deletes the cookie, so fclose releases
 * everything.
 */
#include "workbook/FileFromMemory.h"

#include "workbook/FileDescriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace pensora::workbook {

std::FILE* FileFromMemory::open(const char* path)
{
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        return nullptr;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    // An empty file is not mapped: data stays null and every read returns 0.
    const off64_t size = status.st_size;
    const char* data = nullptr;
    if (size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        data = static_cast<const char*>(mapped);
    }
    // The descriptor closes on return, and the mapping stays valid without it.
    auto* cookie = new (std::nothrow) FileFromMemory(data, size);
    std::FILE* stream = cookie ? ::fopencookie(cookie, "rb", {read, nullptr, seek, close}) : nullptr;
    // Any failure from here on is reported as ENOMEM, and whatever was made is undone.
    if (!stream) {
        if (cookie)
            close(cookie);
        else if (data)
            ::munmap(const_cast<char*>(data), static_cast<size_t>(size));
        errno = ENOMEM;
    }
    return stream;
}

ssize_t FileFromMemory::read(void* cookie, char* into, size_t size)
{
    auto* file = static_cast<FileFromMemory*>(cookie);
    if (file->at_ >= file->size_)
        return 0;
    size = std::min(size, static_cast<size_t>(file->size_ - file->at_));
    std::memcpy(into, file->data_ + file->at_, size);
    file->at_ += static_cast<off64_t>(size);
    return static_cast<ssize_t>(size);
}

// As lseek on a regular file: any position from 0 on, past the end too, where reading finds none.
int FileFromMemory::seek(void* cookie, off64_t* offset, int whence)
{
    auto* file = static_cast<FileFromMemory*>(cookie);
    off64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->at_ : whence == SEEK_END ? file->size_ : -1;
    // From position 100, SEEK_CUR with -150 fails, as does any unknown whence, whose origin is -1.
    if (from < 0 || (*offset < 0 && -*offset > from)) {
        errno = EINVAL;
        return -1;
    }
    if (*offset > 0 && *offset > std::numeric_limits<off64_t>::max() - from) {
        errno = EOVERFLOW;
        return -1;
    }
    file->at_ = from + *offset;
    *offset = file->at_;
    return 0;
}

int FileFromMemory::close(void* cookie)
{
    auto* file = static_cast<FileFromMemory*>(cookie);
    if (file->data_)
        ::munmap(const_cast<char*>(file->data_), static_cast<size_t>(file->size_));
    delete file;
    return 0;
}

}  // namespace pensora::workbook
