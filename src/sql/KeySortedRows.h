#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace pensora::sql {

// A value of a row as SQLite gave it: its storage class, its number when it is one, and its
// text (SQLite's own text of a number; the bytes of a blob).
struct StoredCell {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// The rows of a query, held in memory and sorted by the collation key of one column as SQLite
// sorts them by sb_sortkey (SortKeyOrder): NULL first, then the keys' bytes, rows of equal keys
// in the order they came. SQLite's sorter, with the temporary store in memory, takes one
// allocation per row and merges lists scattered over the heap: the 180,000 accounts of a
// district's difference report sorted in 0.2 s of a run's 3. Here the rows go into large blocks
// and are sorted by the first eight bytes of their keys, compared as one number.
class KeySortedRows {
public:
    KeySortedRows(size_t keyColumn, bool descending) : keyColumn_(keyColumn), descending_(descending) {}

    // Keeps the statement's current row; false, keeping nothing, when its key is neither text
    // nor NULL (a number or a blob, which SQLite orders by other rules).
    bool add(sqlite3_stmt* row);
    // Sorts the rows kept, and stands on the first.
    void sort();

    bool atEnd() const { return at_ >= entries_.size(); }
    void next();
    // The current row's value in `column`; its text stays valid until the rows are gone.
    const StoredCell& cell(size_t column) const { return current_[column]; }

private:
    struct Entry {
        std::uint64_t prefix;  // the key's first eight bytes, big-endian, zero-padded
        const char* row;       // each value: its storage class, then its number and its text
        const char* key;       // the key's bytes, after the row's
        std::uint32_t keyLength;
        bool null;
    };

    static bool before(const Entry& a, const Entry& b);
    const char* keep(std::string_view bytes);
    void decodeCurrent();

    size_t keyColumn_;
    bool descending_;
    // The rows in blocks that never move: a buffer grown by doubling would copy them all over
    // and hold half as much again unused.
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;  // of the last block
    size_t room_ = 0;  // in the last block
    std::string row_;  // the row being kept
    std::vector<Entry> entries_;
    size_t at_ = 0;
    size_t columns_ = 0;
    std::vector<StoredCell> current_;
};

}  // namespace pensora::sql
