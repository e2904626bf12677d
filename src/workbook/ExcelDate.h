#pragma once

#include "workbook/Cell.h"
#include "workbook/NumberFormat.h"

#include <optional>

namespace pensora::workbook {

// Spreadsheets keep dates as day numbers ("serials") counted in the 1900 system (1 is
// 01/01/1900, with the fictitious 29/02/1900 as 60) or the 1904 system (0 is 01/01/1904).
class ExcelDate {
public:
    // The cell a number becomes under its format: a date, a date-time (a time alone falls on
    // 30/12/1899), or the number itself when the format is no date or the serial is outside the
    // years 1900 (1904) to 9999. Inline for the plain number, which most of a sheet's are.
    static Cell cell(double serial, NumberFormat format, bool date1904)
    {
        return format == NumberFormat::Number ? Cell::number(serial) : dateCell(serial, format, date1904);
    }
    static std::optional<sql::DateTime> fromSerial(double serial, bool date1904);

    // The serial of a date that FreeXL has turned into text. FreeXL counts every fourth year
    // as a leap year, also 2100, 2200 and so on; counting its days back with that same rule
    // recovers the serial, which then gives the true date.
    static double serialOfFreeXlDate(int year, int month, int day, bool date1904);

private:
    static Cell dateCell(double serial, NumberFormat format, bool date1904);
};

}  // namespace pensora::workbook
