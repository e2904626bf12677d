#include "workbook/XlsReaderProgram.h"

#include <cstdlib>

// Ends without exit handlers: the workbook's memory, left to the end of the process, goes with it
// at once (and the fuzzing build's leak checker does not take it for a leak).
int main(int argc, char** argv) { std::_Exit(pensora::workbook::XlsReaderProgram::main(argc, argv)); }
