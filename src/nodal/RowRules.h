#pragma once

#include "sql/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace pensora::nodal {

// The checks a nodal or Finacle sheet's values must pass, and the forms they are posted in.
// Every value is trimmed of surrounding blanks before it is checked or posted.
//
// A number is a whole number written in digits only: "0012345678" is one; "12.5", "-4", "1e5",
// "12 34" and an empty value are not. A date is a date cell of the workbook (the program keeps
// it as dd/mm/yyyy) or a text in that form, day and month of one or two digits and a four-digit
// year, that names a real calendar day: "05/12/2026" and "5/12/2026" are dates, "31/02/2026",
// "2026-12-05" and "12/05/26" are not.
namespace RowRules {

bool present(const std::optional<std::string>& value);
bool isWholeNumber(std::string_view value);
std::optional<sql::DateTime> sheetDate(std::string_view value);
// The characters of a trimmed value, as the server's LEN counts them.
size_t length(std::string_view value);
// "4" or "5" as a whole number (so "04" too): SSP Window or SSP Door Step.
bool isPaymentMode(std::string_view value);

// A date as the posting writes it into the server's datetime column: "yyyymmdd", which SQL
// Server reads as the same day under every login language (a "mm/dd/yyyy" text swaps day and
// month under British English without an error).
std::string serverDate(const sql::DateTime& date);
// The date of a workbook cell as the program keeps it: "dd/mm/yyyy".
std::string dayFirst(const sql::DateTime& date);

// A holder's name as the nodal file sends it: the letters A to Z and a to z and the digits, in
// their order, words separated by single blanks; every other character is dropped
// ("D'SOUZA" becomes "DSOUZA", "Zahir  Khan." becomes "Zahir Khan").
std::string stripSpecialCharacters(std::string_view text);

}  // namespace RowRules

}  // namespace pensora::nodal
