/*
 * Reads an Excel 97-2003 workbook through FreeXL and turns each cell into the sheet transfer's
 * grid. The constructor opens the handle; on failure it closes it and throws a WorkbookError whose
 * kind separates a missing file, a password and a file with no workbook from damage. sheetNames
 * checks for a password before listing. writeSheet selects the named sheet, reads its dimensions
 * and date system, then writes every row and column in order through writeCell, ending each row.
 * FreeXL's date texts are parsed back into serials, so the date code here, not FreeXL's calendar,
 * decides the date shown.
 */
#include "workbook/FreeXlWorkbook.h"

#include "workbook/ExcelDate.h"
#include "workbook/WorkbookError.h"

#include <freexl.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

// A compound file holding "EncryptedPackage" is an .xlsx workbook encrypted with a password.
bool holdsEncryptedPackage(const std::filesystem::path& file)
{
    // The name is built as UTF-16 little-endian, each character followed by a zero byte. The whole
    // file is read and searched for it, which happens only after FreeXL has found no workbook.
    static const std::string name = [] {
        std::string utf16;
        for (char c : std::string_view("EncryptedPackage")) {
            utf16 += c;
            utf16 += '\0';
        }
        return utf16;
    }();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(name) != std::string::npos;
}

std::string freeXlProblem(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY: return "it needs more memory than there is";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "its file header is broken";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return "it ends before its contents do";
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "its allocation table is broken";
    case FREEXL_BIFF_INVALID_BOF: return "a sheet's records are broken";
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "its table of texts is broken";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return "it holds text in a character set that cannot be read";
    case FREEXL_ILLEGAL_RK_VALUE: return "it holds a number that cannot be read";
    case FREEXL_CRAFTED_FILE: return "its structure is severely broken";
    // Any code not listed keeps its number in the detail.
    default: return "FreeXL error " + std::to_string(code);
    }
}

Cell dateCell(const char* text, NumberFormat format, bool date1904)
{
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    // A time reads as three fields. A date needs at least year, month and day, and its missing
    // time fields stay 0. The hour may be 24.
    bool read = format == NumberFormat::Time
                    ? std::sscanf(text, "%2d:%2d:%2d", &hour, &minute, &second) == 3
                    : std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) >=
                          3;
    if (!read || hour < 0 || minute < 0 || second < 0 || hour > 24 || minute > 59 || second > 59)
        return Cell();
    double serial = 0;
    if (format != NumberFormat::Time) {
        // Going back to a serial undoes FreeXL's calendar: "1900-03-01" gives 61, which fromSerial
        // turns back into 01/03/1900. A year outside 1900 to 9999, or an impossible month, gives
        // -1 and so an empty cell.
        serial = ExcelDate::serialOfFreeXlDate(year, month, day, date1904);
        if (serial < 0)
            return Cell();
    }
    // For a time the serial is the fraction alone: "12:00:00" gives 0.5, a date-time at noon on
    // 30/12/1899.
    serial += (hour * 3600 + minute * 60 + second) / 86400.0;
    return ExcelDate::cell(serial, format, date1904);
}

void writeCell(SheetTransfer::GridWriter& out, const FreeXL_CellValue& value, bool date1904)
{
    // Each branch makes exactly one call on out, so a row gets one entry per column. A type not
    // listed, or a null text pointer, becomes an empty cell.
    switch (value.type) {
    case FREEXL_CELL_INT: out.integer(value.value.int_value); return;
    case FREEXL_CELL_DOUBLE: out.cell(Cell::number(value.value.double_value)); return;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        if (value.value.text_value)
            out.text(value.value.text_value);
        else
            out.empty();
        return;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        auto format = value.type == FREEXL_CELL_DATE       ? NumberFormat::Date
                      : value.type == FREEXL_CELL_DATETIME ? NumberFormat::DateTime
                                                           : NumberFormat::Time;
        out.cell(value.value.text_value ? dateCell(value.value.text_value, format, date1904) : Cell());
        return;
    }
    default: out.empty(); return;
    }
}

}  // namespace

// FreeXL wants its handle closed even after a failed open.
FreeXlWorkbook::FreeXlWorkbook(const std::filesystem::path& file)
{
    int result = freexl_open(file.c_str(), &handle_);
    if (result == FREEXL_OK)
        return;
    // The handle is closed before any throw, since the destructor does not run for a constructor
    // that throws.
    close();
    if (result == FREEXL_FILE_NOT_FOUND)
        throw WorkbookError(Kind::CannotOpen, "the file cannot be read");
    if (result == FREEXL_BIFF_WORKBOOK_NOT_FOUND) {
        if (holdsEncryptedPackage(file))
            throw WorkbookError(Kind::PasswordProtected, "it is encrypted with a password");
        throw WorkbookError(Kind::NotAWorkbook, "the compound file holds no workbook");
    }
    throw WorkbookError(Kind::Damaged, freeXlProblem(result));
}

unsigned FreeXlWorkbook::info(unsigned short what) const
{
    // A failed query answers 0, so a sheet count that cannot be read leads to the "no sheet" error
    // in sheetNames.
    unsigned value = 0;
    if (freexl_get_info(handle_, what, &value) != FREEXL_OK)
        return 0;
    return value;
}

void FreeXlWorkbook::close()
{
    if (handle_)
        freexl_close(handle_);
    handle_ = nullptr;
}

std::vector<std::string> FreeXlWorkbook::sheetNames() const
{
    if (info(FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(Kind::PasswordProtected, "it is encrypted with a password");
    std::vector<std::string> names;
    unsigned count = info(FREEXL_BIFF_SHEET_COUNT);
    for (unsigned short i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK || !name)
            throw WorkbookError(Kind::Damaged, "a sheet's name cannot be read");
        names.emplace_back(name);
    }
    if (names.empty())
        throw WorkbookError(Kind::Damaged, "no sheet in it can be read");
    return names;
}

void FreeXlWorkbook::writeSheet(SheetTransfer::Buffer& answer, std::string_view sheetName) const
{
    auto names = sheetNames();
    size_t index = 0;
    // The first name that matches without regard to case wins, so of two such names the later one
    // is never reached.
    while (index < names.size() && !equalIgnoringCase(names[index], sheetName))
        ++index;
    if (index == names.size())
        throw WorkbookError(Kind::NoSuchSheet, std::string(sheetName));
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
        throw WorkbookError(Kind::Damaged, "the sheet " + names[index] + " cannot be opened");
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
        throw WorkbookError(Kind::Damaged, "the size of the sheet " + names[index] + " cannot be read");
    bool date1904 = info(FREEXL_BIFF_DATEMODE) == FREEXL_BIFF_DATEMODE_1904;
    SheetTransfer::GridWriter out(answer, names[index], rows, columns);
    // A cell that FreeXL cannot read throws after part of the sheet has already been written to
    // answer.
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            int result = freexl_get_cell_value(handle_, row, column, &value);
            if (result != FREEXL_OK)
                throw WorkbookError(Kind::Damaged, freeXlProblem(result));
            writeCell(out, value, date1904);
        }
        out.endRow();
    }
}

}  // namespace pensora::workbook
