#include "workbook/XlsReaderProgram.h"

#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
// FreeXL reads a workbook one 512-byte sector at a time, each after an fseek, and glibc's fseek
// asks the kernel for the file's position even when the sector lies in the stream's buffer: some
// 28,000 system calls for a 65,000-row workbook, a ninth of the reader's time. This program's
// fseek, which FreeXL's calls reach before glibc's, moves within the buffer itself, from glibc's
// own account of where the buffer stands in the file, and leaves every other seek to fseeko.
extern "C" int fseek(FILE* stream, long offset, int whence)
{
    constexpr int inBackup = 0x100, currentlyPutting = 0x800;  // glibc's libio flags
    flockfile(stream);
    const bool reading = stream->_IO_read_base && stream->_offset >= 0 && stream->_mode <= 0 && !stream->_markers &&
                         !(stream->_flags & (inBackup | currentlyPutting));
    const long end = static_cast<long>(stream->_offset);  // where the buffer's read part ends
    const long start = end - (stream->_IO_read_end - stream->_IO_read_base);
    const bool inBuffer = reading && whence == SEEK_SET && offset >= start && offset <= end;
    if (inBuffer) {
        stream->_IO_read_ptr = stream->_IO_read_base + (offset - start);
        stream->_flags &= ~_IO_EOF_SEEN;
    }
    funlockfile(stream);
    return inBuffer ? 0 : fseeko(stream, offset, whence);
}
#endif

// Ends without exit handlers: the workbook's memory, left to the end of the process, goes with it
// at once (and the fuzzing build's leak checker does not take it for a leak).
int main(int argc, char** argv) { std::_Exit(pensora::workbook::XlsReaderProgram::main(argc, argv)); }
