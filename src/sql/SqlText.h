#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// The one way a value enters a statement's text: its single quotes doubled, so that it stays
// one literal between the quotes the statement puts around it.
std::string quoted(std::string_view value);

// The statement with N before every string literal that holds a character outside ASCII, so that
// SQL Server keeps it as Unicode instead of its code page's '?'. Applied to every statement a
// connection sends: a value quoted anywhere reaches the server as N'...' exactly when it needs to.
std::string withUnicodeLiterals(std::string_view statement);

// True for a plain identifier: letters, digits, '_', '$', '#', '@', not starting with a digit.
bool isPlainIdentifier(std::string_view name);

// A database name taken from the savings-bank data (blanks around it dropped) as a statement
// writes it: unchanged when it is a regular identifier and no reserved word, else bracketed with
// ']' doubled ("[old-db]"). Throws std::invalid_argument for an empty name.
std::string databaseName(std::string_view name);

}  // namespace pensora::sql
