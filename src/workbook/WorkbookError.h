#pragma once

#include <stdexcept>
#include <string>

namespace pensora::workbook {

// Why a sheet could not be read. Each kind has its own wording, so that the person knows
// whether to pick another file, repair it, remove its password or rename a sheet.
class WorkbookError : public std::runtime_error {
public:
    enum class Kind {
        CannotOpen,         // the file is missing or unreadable
        NotAWorkbook,       // neither an .xls nor an .xlsx workbook
        UnsupportedFormat,  // an Excel format older than Excel 97 (BIFF2 to BIFF5)
        Damaged,            // a workbook whose structure is broken
        PasswordProtected,  // encrypted with a password
        NoSuchSheet,        // no sheet of the asked name
        // a cell holds a character an XML 1.0 file cannot carry (NUL and the other C0 controls
        // but tab, line feed and carriage return); the program's files are XML, so the sheet
        // is refused rather than a value cut or a part refused by its reader
        ForbiddenCharacter,
    };

    WorkbookError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace pensora::workbook
