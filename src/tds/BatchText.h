#pragma once

#include "sql/Value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::tds {

// The reading of a batch's text that the session needs before the embedded server sees it:
// where its statements begin and end, and where parameters stand. Strings, delimited
// identifiers and comments are skipped, so nothing inside them splits a statement or is taken
// for a parameter.
namespace BatchText {

// The statements of a batch, trimmed, in order. They end at a semicolon outside parentheses;
// a SET statement also ends where the next statement's first keyword stands (clients send
// "set textsize 2147483647 set quoted_identifier on ..." as one line); from a DECLARE on, the
// rest of the batch is one statement, since its variables live to the batch's end.
std::vector<std::string_view> statements(std::string_view batch);

// The words of a statement outside strings, identifiers and comments, lower-cased, up to `limit`.
std::vector<std::string> leadingWords(std::string_view statement, size_t limit);

// The statement with every parameter (@name, compared without regard to case) that `literals`
// names replaced by its literal. Other @names stay as they are.
std::string withParameters(std::string_view statement, const std::map<std::string, std::string>& literals);

// The names declared in an sp_executesql / sp_prepare parameter list ("@P1 varchar(80),@P2 int
// OUTPUT"), lower-cased, in order.
std::vector<std::string> declaredParameters(std::string_view declaration);

// "EXEC sp_executesql N'statement', N'@a int, @b varchar(9)', @a = 41, @b = 'x'" as a batch
// writes it: the statement with its parameters' values in place. Empty for any other text.
std::optional<std::string> executeSqlCall(std::string_view statement);

// A value as a T-SQL literal: NULL, digits, the shortest exact decimal, 'text' (N'text' when
// `unicode` or when it holds characters outside ASCII), 'yyyy-mm-dd hh:mm:ss'.
std::string literal(const sql::Value& value, bool unicode);

}  // namespace BatchText

}  // namespace pensora::tds
