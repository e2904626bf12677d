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

// A value of the statement's current row, read from SQLite as it is asked for.
struct LiveCell {
    sqlite3_stmt* statement;
    int column;
    int type() const { return sqlite3_column_type(statement, column); }
    std::int64_t integer() const { return sqlite3_column_int64(statement, column); }
    double real() const { return sqlite3_column_double(statement, column); }
    std::string_view text() const
    {
        const unsigned char* data = sqlite3_column_text(statement, column);
        auto bytes = static_cast<size_t>(sqlite3_column_bytes(statement, column));
        return std::string_view(reinterpret_cast<const char*>(data), bytes);
    }
};

// A value of a row KeySortedRows holds, read as SQLite would give it.
struct HeldCell {
    const StoredCell& cell;
    int type() const { return cell.type; }
    std::int64_t integer() const { return cell.integer; }
    double real() const { return cell.type == SQLITE_FLOAT ? cell.real : static_cast<double>(cell.integer); }
    std::string_view text() const { return cell.text; }
};

// Text goes into the room `out` already has: the values of one row are read into those of the one
// before, without a new allocation for each.
template <typename Cell>
void readCell(ValueType declared, const Cell& cell, Value& out)
{
    int stored = cell.type();
    if (stored == SQLITE_NULL) {
        out = Value();
        return;
    }
    switch (declared) {
    case ValueType::DateTime: {
        std::string_view raw = cell.text();
        if (auto moment = DateTime::parse(raw))
            out = Value(*moment);
        else
            out.assignText(raw);
        return;
    }
    case ValueType::Text: return out.assignText(cell.text());
    case ValueType::Integer:
        if (stored == SQLITE_INTEGER) {
            out = Value(static_cast<std::int64_t>(cell.integer()));
        } else if (stored == SQLITE_FLOAT) {
            double number = cell.real();
            out = number == std::trunc(number) ? Value(static_cast<std::int64_t>(number)) : Value(number);
        } else {
            out.assignText(cell.text());
        }
        return;
    case ValueType::Decimal:
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
            out = Value(cell.real());
        else
            out.assignText(cell.text());
        return;
    case ValueType::Null:
        break;
    }
    switch (stored) {
    case SQLITE_INTEGER: out = Value(static_cast<std::int64_t>(cell.integer())); return;
    case SQLITE_FLOAT: out = Value(cell.real()); return;
    default: out.assignText(cell.text());
    }
}

}  // namespace

EmbeddedResultSet::EmbeddedResultSet(SqliteStatement statement, ErrorHandler fail,
                                     const std::vector<size_t>& passThrough, const KeySort* sort)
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
    if (sort)
        sortRows(*sort);
    else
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
            readValue(i, row_[i]);
            seen = ValueType::DateTime;
        }
        columns_[i].type = seen == ValueType::Null ? ValueType::Text : seen;
    }
}

EmbeddedResultSet::EmbeddedResultSet(std::vector<Column> columns) : columns_(std::move(columns)) {}

void EmbeddedResultSet::next()
{
    if (atEnd_)
        return;
    if (!sorted_)
        return step();
    sorted_->next();
    loadSorted();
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
    fail(result);
    statement_.reset();  // the statement is done: release SQLite's read lock at once
}

// Every row is read before the first is given, as SQLite's sorter reads them too.
void EmbeddedResultSet::sortRows(const KeySort& sort)
{
    auto rows = std::make_unique<KeySortedRows>(sort.column, sort.descending);
    int result;
    while ((result = sqlite3_step(statement_.get())) == SQLITE_ROW) {
        if (!rows->add(statement_.get())) {
            statement_ = sort.sortedBySqlite();
            return step();
        }
    }
    fail(result);
    statement_.reset();
    rows->sort();
    sorted_ = std::move(rows);
    loadSorted();
}

void EmbeddedResultSet::loadSorted()
{
    atEnd_ = sorted_->atEnd();
    if (!atEnd_)
        return readRow();
    row_.clear();
    sorted_.reset();
}

// The end of the statement's rows: nothing when it ran to its end, else its failure.
void EmbeddedResultSet::fail(int result)
{
    atEnd_ = true;
    row_.clear();
    if (result == SQLITE_DONE)
        return;
    std::string message = sqliteError(sqlite3_db_handle(statement_.get()));
    statement_.reset();
    fail_(message);
}

void EmbeddedResultSet::readRow()
{
    row_.resize(declared_.size());
    for (size_t i = 0; i < declared_.size(); ++i)
        readValue(i, row_[i]);
}

void EmbeddedResultSet::readValue(size_t column, Value& out) const
{
    if (sorted_)
        readCell(declared_[column], HeldCell{sorted_->cell(column)}, out);
    else
        readCell(declared_[column], LiveCell{statement_.get(), static_cast<int>(column)}, out);
}

}  // namespace pensora::sql
