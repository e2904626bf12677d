/*
 * Turns spreadsheet day serials into civil dates and cells. fromSerial splits a serial into whole
 * days and rounded seconds, maps the day onto a count from 01/01/1970 for the workbook's date
 * system, and hands that count to civilFromDays. dateCell first trims the serial to what the
 * format shows, and falls back to a number cell when no date results. serialOfFreeXlDate runs the
 * other way, for dates FreeXL has already written as text, so they can go through fromSerial
 * again.
 */
#include "workbook/ExcelDate.h"

#include <cmath>

namespace pensora::workbook {

namespace {

constexpr long long secondsPerDay = 86400;
constexpr double last1900Serial = 2958465;  // 31/12/9999
constexpr double last1904Serial = 2957003;

// The civil date of a count of days from 01/01/1970 (proleptic Gregorian calendar).
sql::DateTime civilFromDays(long long days)
{
    // Shifts the count so that years begin on 01/03 and fall into 400-year eras of 146097 days.
    // The month index mp then runs from March (0) to February (11), which is why January and
    // February add one to the year.
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long mp = (5 * dayOfYear + 2) / 153;
    sql::DateTime out;
    out.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    return out;
}

constexpr long long days1899_12_30 = -25569;  // from 01/01/1970
constexpr long long days1904_01_01 = -24107;

}  // namespace

std::optional<sql::DateTime> ExcelDate::fromSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= (date1904 ? last1904Serial : last1900Serial) + 1)
        return std::nullopt;
    long long day = static_cast<long long>(std::floor(serial));
    // The time of day rounds to whole seconds; a fraction that rounds up to 86400, as 0.9999999
    // does, carries into the next day at 00:00:00.
    long long seconds = std::llround((serial - static_cast<double>(day)) * secondsPerDay);
    if (seconds >= secondsPerDay) {
        ++day;
        seconds -= secondsPerDay;
    }
    long long civil = 0;
    // In the 1900 system, serial 61.5 gives civil -25508, which is 01/03/1900 at 12:00; serial 1
    // gives -25567, which is 01/01/1900; serials 59 and 60 both give 28/02/1900.
    if (date1904)
        civil = days1904_01_01 + day;
    else if (day == 0)
        civil = days1899_12_30;
    else if (day <= 60)  // 1900 counted from 01/01; 60, the 29/02 that never was, shows as 28/02
        civil = days1899_12_30 + day + (day == 60 ? 0 : 1);
    else
        civil = days1899_12_30 + day;
    sql::DateTime out = civilFromDays(civil);
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    if (out.year > 9999)
        return std::nullopt;
    return out;
}

Cell ExcelDate::dateCell(double serial, NumberFormat format, bool date1904)
{
    if (format == NumberFormat::Date && std::isfinite(serial))
        serial = std::floor(serial);  // a date format shows the day, whatever the time
    if (format == NumberFormat::Time && std::isfinite(serial) && serial >= 0)
        serial -= std::floor(serial);  // a time format shows the time of day alone
    auto date = fromSerial(serial, format == NumberFormat::Time ? false : date1904);
    if (!date)
        return Cell::number(serial);
    if (format == NumberFormat::Time)
        *date = sql::DateTime{1899, 12, 30, date->hour, date->minute, date->second};
    return format == NumberFormat::Date ? Cell::date(*date) : Cell::dateTime(*date);
}

double ExcelDate::serialOfFreeXlDate(int year, int month, int day, bool date1904)
{
    // Days from 01/01/1900 with a leap year every fourth year, as FreeXL counts them.
    static constexpr int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    auto count = [](long long y, int m, int d) {
        long long years = y - 1900;
        long long days = years * 365 + (years + 3) / 4 + daysBefore[m - 1] + d - 1;
        if (y % 4 == 0 && m > 2)
            ++days;
        return days;
    };
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999)
        return -1;  // not a date FreeXL could have written; fromSerial refuses it
    long long days = count(year, month, day);
    // 2000-01-01 counts 36525 days and becomes serial 36526. In the 1904 system, 1904-01-01 counts
    // 1461, the same as count(1904, 1, 1), and so becomes 0.
    return static_cast<double>(date1904 ? days - count(1904, 1, 1) : days + 1);
}

}  // namespace pensora::workbook
