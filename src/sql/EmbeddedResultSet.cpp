#include "sql/EmbeddedResultSet.h"

#include "sql/ColumnType.h"
#include "sql/SqlError.h"
#include "sql/SqliteHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pensora::sql {

namespace {

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

ValueType declaredType(const char* declaration)
{
    if (!declaration)
        return ValueType::Null;
    auto type = ColumnType::fromDeclaration(lowerCased(declaration));
    return type ? type->valueType() : ValueType::Null;
}

// "yyyy-mm-dd hh:mm:ss", the form the server keeps datetime values in.
bool isStoredDateTime(std::string_view text)
{
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return DateTime::parse(text).has_value();
}

}  // namespace

EmbeddedResultSet::EmbeddedResultSet(SqliteStatement statement, ErrorHandler fail,
                                     const std::vector<size_t>& passThrough)
    : statement_(std::move(statement)), fail_(std::move(fail))
{
    int count = sqlite3_column_count(statement_.get());
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_.get(), i);
        const char* declaration = sqlite3_column_decltype(statement_.get(), i);
        declared_.push_back(declaredType(declaration));
        columns_.push_back({name ? name : "", declared_.back(), declaration && declared_.back() != ValueType::Null
                                                                    ? lowerCased(declaration)
                                                                    : std::string()});
    }
    step();
    empty_ = atEnd_;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].type != ValueType::Null)
            continue;
        ValueType seen = atEnd_ ? ValueType::Null : row_[i].type();
        // An expression's type is not declared: a datetime passed through ISNULL or CASE shows
        // in its stored form, and stays a datetime as on the server.
        bool passesThrough = std::find(passThrough.begin(), passThrough.end(), i) != passThrough.end();
        if (passesThrough && seen == ValueType::Text && isStoredDateTime(*row_[i].textIf())) {
            declared_[i] = ValueType::DateTime;
            readValue(static_cast<int>(i), row_[i]);
            seen = ValueType::DateTime;
        }
        columns_[i].type = seen == ValueType::Null ? ValueType::Text : seen;
    }
}

EmbeddedResultSet::EmbeddedResultSet(std::vector<Column> columns) : columns_(std::move(columns)) {}

void EmbeddedResultSet::next()
{
    if (!atEnd_)
        step();
}

const Value& EmbeddedResultSet::value(size_t column) const
{
    if (atEnd_)
        throw SqlError("Either BOF or EOF is True, or the current record has been deleted.");
    if (column >= row_.size())
        throw SqlError("Item cannot be found in the collection: column " + std::to_string(column) + ".");
    return row_[column];
}

void EmbeddedResultSet::step()
{
    int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        atEnd_ = false;
        readRow();
        return;
    }
    atEnd_ = true;
    row_.clear();
    if (result != SQLITE_DONE) {
        std::string message = sqliteError(sqlite3_db_handle(statement_.get()));
        statement_.reset();
        fail_(message);
    }
    statement_.reset();  // the statement is done: release SQLite's read lock at once
}

void EmbeddedResultSet::readRow()
{
    row_.resize(declared_.size());
    for (size_t i = 0; i < declared_.size(); ++i)
        readValue(static_cast<int>(i), row_[i]);
}

// Text goes into the room `out` already has: the values of one row are read into those of the one
// before, without a new allocation for each.
void EmbeddedResultSet::readValue(int column, Value& out) const
{
    sqlite3_stmt* statement = statement_.get();
    int stored = sqlite3_column_type(statement, column);
    if (stored == SQLITE_NULL) {
        out = Value();
        return;
    }
    auto text = [&] {
        const unsigned char* data = sqlite3_column_text(statement, column);
        return std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    };
    switch (declared_[static_cast<size_t>(column)]) {
    case ValueType::DateTime: {
        std::string_view raw = text();
        if (auto moment = DateTime::parse(raw))
            out = Value(*moment);
        else
            out.assignText(raw);
        return;
    }
    case ValueType::Text: return out.assignText(text());
    case ValueType::Integer:
        if (stored == SQLITE_INTEGER) {
            out = Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
        } else if (stored == SQLITE_FLOAT) {
            double number = sqlite3_column_double(statement, column);
            out = number == std::trunc(number) ? Value(static_cast<std::int64_t>(number)) : Value(number);
        } else {
            out.assignText(text());
        }
        return;
    case ValueType::Decimal:
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
            out = Value(sqlite3_column_double(statement, column));
        else
            out.assignText(text());
        return;
    case ValueType::Null:
        break;
    }
    switch (stored) {
    case SQLITE_INTEGER: out = Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column))); return;
    case SQLITE_FLOAT: out = Value(sqlite3_column_double(statement, column)); return;
    default: out.assignText(text());
    }
}

}  // namespace pensora::sql
