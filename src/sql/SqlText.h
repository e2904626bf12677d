#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// The one way a value enters a statement's text: its single quotes doubled, so that it stays
// one literal between the quotes the statement puts around it.
std::string quoted(std::string_view value);

// True for a plain identifier: letters, digits, '_', '$', '#', '@', not starting with a digit.
bool isPlainIdentifier(std::string_view name);

// A database name taken from the savings-bank data, checked before it becomes part of a
// statement. Throws std::invalid_argument with an operator-readable message otherwise.
std::string databaseName(std::string_view name);

}  // namespace pensora::sql
