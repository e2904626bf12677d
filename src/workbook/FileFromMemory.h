#pragma once

#include <sys/types.h>

#include <cstdio>

namespace pensora::workbook {

// A FILE that reads a file from its pages mapped into memory: a seek moves a position, a read
// copies bytes, and neither is a system call. glibc's own FILE makes a system call of every
// fseek, even within its buffer; FreeXL seeks before each 512-byte sector it reads, some 28,000
// times for a 65,000-row workbook.
class FileFromMemory {
public:
    // A FILE reading `path` (which closes with fclose), or nullptr with errno set where it is no
    // regular file or cannot be opened or mapped; the caller then opens it the ordinary way.
    static std::FILE* open(const char* path);

private:
    const char* data_;
    off64_t size_;
    off64_t at_ = 0;

    FileFromMemory(const char* data, off64_t size) : data_(data), size_(size) {}
    static ssize_t read(void* cookie, char* into, size_t size);
    static int seek(void* cookie, off64_t* offset, int whence);
    static int close(void* cookie);
};

}  // namespace pensora::workbook
