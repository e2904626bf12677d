#include "sql/KeySortedRows.h"

#include "sql/ServerFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace pensora::sql {

namespace {

template <typename Number>
void appendNumber(std::string& out, Number number)
{
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

template <typename Number>
Number readNumber(const char*& at)
{
    Number number;
    std::memcpy(&number, at, sizeof number);
    at += sizeof number;
    return number;
}

std::string_view columnText(sqlite3_stmt* row, int column)
{
    const unsigned char* text = sqlite3_column_text(row, column);
    auto bytes = static_cast<size_t>(sqlite3_column_bytes(row, column));
    return text ? std::string_view(reinterpret_cast<const char*>(text), bytes) : std::string_view();
}

// The storage class first, as the readers of a row ask for it before anything else: SQLite
// gives the text of a number only when asked after its number.
void appendCell(sqlite3_stmt* row, int column, std::string& out)
{
    int type = sqlite3_column_type(row, column);
    out += static_cast<char>(type);
    if (type == SQLITE_NULL)
        return;
    if (type == SQLITE_INTEGER)
        appendNumber(out, static_cast<std::int64_t>(sqlite3_column_int64(row, column)));
    else if (type == SQLITE_FLOAT)
        appendNumber(out, sqlite3_column_double(row, column));
    std::string_view text = columnText(row, column);
    appendNumber(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

std::uint64_t prefixOf(std::string_view key)
{
    std::uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

}  // namespace

bool KeySortedRows::add(sqlite3_stmt* row)
{
    int keyColumn = static_cast<int>(keyColumn_);
    int keyType = sqlite3_column_type(row, keyColumn);
    if (keyType != SQLITE_TEXT && keyType != SQLITE_NULL)
        return false;
    columns_ = static_cast<size_t>(sqlite3_column_count(row));
    row_.clear();
    for (int column = 0; column < static_cast<int>(columns_); ++column)
        appendCell(row, column, row_);
    size_t rowLength = row_.size();
    bool null = keyType == SQLITE_NULL;
    if (!null)
        ServerFunctions::appendCollationKey(columnText(row, keyColumn), row_);
    const char* kept = keep(row_);
    std::string_view key(kept + rowLength, row_.size() - rowLength);
    entries_.push_back({prefixOf(key), kept, key.data(), static_cast<std::uint32_t>(key.size()), null});
    return true;
}

const char* KeySortedRows::keep(std::string_view bytes)
{
    constexpr size_t blockSize = size_t(1) << 20;
    if (bytes.size() > room_) {
        room_ = std::max(blockSize, bytes.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    room_ -= bytes.size();
    return at;
}

// SQLite's order of sb_sortkey values that are text or NULL: NULL first, then the bytes, a key
// before the longer ones it begins.
bool KeySortedRows::before(const Entry& a, const Entry& b)
{
    if (a.null != b.null)
        return a.null;
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    return std::string_view(a.key, a.keyLength) < std::string_view(b.key, b.keyLength);
}

void KeySortedRows::sort()
{
    // Stable both ways: SQLite's sorter keeps rows of equal keys in the order it met them, also
    // when it sorts in descending order.
    bool descending = descending_;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [descending](const Entry& a, const Entry& b) { return descending ? before(b, a) : before(a, b); });
    at_ = 0;
    if (!atEnd())
        decodeCurrent();
}

void KeySortedRows::next()
{
    ++at_;
    if (!atEnd())
        decodeCurrent();
}

void KeySortedRows::decodeCurrent()
{
    // The rows come in an order unrelated to where they lie: the one a few ahead is fetched
    // while this one is read.
    constexpr size_t ahead = 4;
    if (at_ + ahead < entries_.size())
        __builtin_prefetch(entries_[at_ + ahead].row);
    current_.resize(columns_);
    const char* at = entries_[at_].row;
    for (auto& cell : current_) {
        cell = StoredCell{static_cast<unsigned char>(*at++), 0, 0, {}};
        if (cell.type == SQLITE_NULL)
            continue;
        if (cell.type == SQLITE_INTEGER)
            cell.integer = readNumber<std::int64_t>(at);
        else if (cell.type == SQLITE_FLOAT)
            cell.real = readNumber<double>(at);
        auto length = readNumber<std::uint32_t>(at);
        cell.text = std::string_view(at, length);
        at += length;
    }
}

}  // namespace pensora::sql
