#include "workbook/FileFromMemory.h"
#include "workbook/XlsReaderProgram.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// This process reads one workbook, through FreeXL, which opens it with fopen(path, "rb") and then
// seeks before every sector it reads. The program's own fopen takes the place of the C library's
// for the libraries it loads: a file opened for binary reading is read from its mapped pages
// (FileFromMemory), where glibc's FILE would make a system call of every seek. Anything else, and
// a file that cannot be mapped, opens as it always does.
extern "C" std::FILE* fopen(const char* __restrict path, const char* __restrict mode)
{
    if (std::strcmp(mode, "rb") == 0)
        if (std::FILE* file = pensora::workbook::FileFromMemory::open(path))
            return file;
    using Open = std::FILE* (*)(const char*, const char*);
    static const auto libraryOpen = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fopen"));
    return libraryOpen(path, mode);
}

// Ends without exit handlers: the workbook's memory, left to the end of the process, goes with it
// at once (and the fuzzing build's leak checker does not take it for a leak).
int main(int argc, char** argv) { std::_Exit(pensora::workbook::XlsReaderProgram::main(argc, argv)); }
