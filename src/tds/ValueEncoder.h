#pragma once

#include "sql/Value.h"
#include "tds/TdsVersion.h"
#include "tds/TypeInfo.h"

#include <cstdint>
#include <vector>

namespace pensora::tds {

// Writes TYPE_INFO and values (TYPE_VARBYTE) of result columns and return values, in the form a
// client of the session's version reads: before 7.3 a date goes as nvarchar(10) 'yyyy-mm-dd'
// (datetime2 as nvarchar(27)), before 7.2 a (max) type as text or ntext, as SQL Server sends
// them down-level.
class ValueEncoder {
public:
    explicit ValueEncoder(TdsVersion version) : version_(version) {}

    // The type as this version's clients get it.
    TypeInfo sentAs(const TypeInfo& type) const;
    void typeInfo(std::vector<std::uint8_t>& out, const TypeInfo& type) const;
    // text, ntext and image columns carry a table name in COLMETADATA, after their TYPE_INFO.
    void tableName(std::vector<std::uint8_t>& out, const TypeInfo& type) const;
    // Throws ValueConversionError when the value cannot be the type; `out` may then hold part
    // of the value, which the caller drops.
    void value(std::vector<std::uint8_t>& out, const TypeInfo& type, const sql::Value& value) const;

private:
    TdsVersion version_;
};

}  // namespace pensora::tds
