#pragma once

#include "sql/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace pensora::sql {

// A SQL Server column type as a table declares it ("char(20)", "varchar(max)", "tinyint",
// "numeric(18, 2)", "datetime"), with what the embedded server needs to know about it: how a
// value is converted on its way into the column, how SQLite stores it, how it is reported.
class ColumnType {
public:
    enum class Kind { Text, Integer, Decimal, Float, Bit, DateTime };

    // The type of a name and its parenthesised arguments; empty for a type the server does not know.
    // length -1 stands for "max".
    static std::optional<ColumnType> make(std::string_view name, std::optional<int> length,
                                          std::optional<int> scale);
    // Reads the form that declaration() writes.
    static std::optional<ColumnType> fromDeclaration(std::string_view declaration);

    Kind kind() const { return kind_; }
    // The lower-cased SQL Server name: INFORMATION_SCHEMA's DATA_TYPE.
    const std::string& name() const { return name_; }
    // Characters for text types (-1: max), precision for decimal types, else 0.
    int length() const { return length_; }
    int scale() const { return scale_; }
    bool fixedWidth() const { return kind_ == Kind::Text && (name_ == "char" || name_ == "nchar"); }

    // "char(20)", "int", "numeric(18,2)": the declared type SQLite keeps for the column; it
    // also gives SQLite the affinity that matches SQL Server's comparisons.
    std::string declaration() const;
    // The SQL expression that converts the value of `expression` into this type, failing as SQL
    // Server does (truncation, conversion, overflow).
    std::string conversion(std::string_view expression) const;
    // True when every value of a column of type `source` is already a value of this type, as it
    // would be stored: the conversion can be left out.
    bool holdsEveryValueOf(const ColumnType& source) const;
    // The type of the values a result set reports for a column of this type.
    ValueType valueType() const;

private:
    Kind kind_ = Kind::Text;
    std::string name_;
    int length_ = 0;
    int scale_ = 0;
};

}  // namespace pensora::sql
