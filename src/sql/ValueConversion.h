#pragma once

#include "sql/ColumnType.h"

#include <string>
#include <string_view>

namespace pensora::sql {

// SQL Server's rules for storing a value into a typed column: text cut or padded to its width
// (or refused as truncated), '' as 0 in a number, text read as a number or refused, dates read
// from the forms SQL Server accepts and kept as "yyyy-mm-dd hh:mm:ss". Used by the conversion
// functions on the SQLite handle and by the rewriter for literal values.
class ValueConversion {
public:
    enum class Kind { Null, Integer, Real, Text };

    struct Input {
        Kind kind = Kind::Null;
        long long integer = 0;
        double real = 0;
        std::string_view text;
    };

    struct Result {
        Kind kind = Kind::Null;
        long long integer = 0;
        double real = 0;
        std::string_view text;  // the input's text, unchanged
        std::string owned;      // or a new text, when ownsText
        bool ownsText = false;
        std::string error;      // SQL Server's message when the value does not go in

        bool ok() const { return error.empty(); }
        std::string_view textValue() const { return ownsText ? std::string_view(owned) : text; }
    };

    static Result into(const ColumnType& type, const Input& input);

    static Result toText(const Input& input, int length, bool fixed);
    static Result toInteger(const Input& input, int bits, std::string_view typeName);
    static Result toDecimal(const Input& input, int precision, int scale);
    static Result toFloat(const Input& input);
    static Result toBit(const Input& input);
    static Result toDateTime(const Input& input, int style = 0);

    // The input as text, the way SQL Server turns a number into a string.
    static std::string asText(const Input& input);
};

}  // namespace pensora::sql
