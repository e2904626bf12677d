#include "sql/HashedMembership.h"

#include "sql/ServerFunctions.h"
#include "sql/SqliteHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pensora::sql {

namespace {

// Keys in one arena, found by open addressing: one allocation for tens of thousands of keys.
class KeySet {
public:
    // False when the key was there already.
    bool insert(std::string_view key)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        size_t hash = hashOf(key);
        Slot& slot = slots_[slotOf(key, hash)];
        if (slot.hash != 0)
            return false;
        slot = {hash, arena_.size(), key.size()};
        arena_.append(key);
        ++count_;
        return true;
    }

    bool empty() const { return count_ == 0; }

    bool contains(std::string_view key) const { return count_ != 0 && slots_[slotOf(key, hashOf(key))].hash != 0; }
    size_t bytes() const { return arena_.capacity() + slots_.capacity() * sizeof(Slot); }

private:
    struct Slot {
        size_t hash = 0;  // 0: empty
        size_t offset = 0;
        size_t length = 0;
    };

    static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key) | 1; }

    // The slot holding the key, or the empty one where it would go.
    size_t slotOf(std::string_view key, size_t hash) const
    {
        size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0 || (slot.hash == hash && slot.length == key.size() &&
                                   std::memcmp(arena_.data() + slot.offset, key.data(), key.size()) == 0))
                return i;
        }
    }

    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.hash == 0)
                continue;
            size_t i = slot.hash & mask;
            while (slots_[i].hash != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::string arena_;
    size_t count_ = 0;
};

// ---- keys: a tag for the storage class, then the bytes that decide equality -----------------

void integerKey(sqlite3_int64 number, std::string& key)
{
    key.assign(1, 'i');
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// A whole real is equal to the integer of its value, as SQLite compares them.
void realKey(double number, std::string& key)
{
    if (number == std::trunc(number) && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        return integerKey(static_cast<sqlite3_int64>(number), key);
    key.assign(1, 'r');
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// The key of a value of the given storage class, read through `read` (a function argument or a
// row's column); false for NULL.
template <typename Read>
bool keyOf(int type, const Read& read, std::string& key)
{
    switch (type) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        integerKey(read.integer(), key);
        return true;
    case SQLITE_FLOAT:
        realKey(read.real(), key);
        return true;
    case SQLITE_TEXT:
        key.assign(1, 't');
        ServerFunctions::appendCollationKey(read.text(), key);
        return true;
    default:
        key.assign(1, 'b');
        key.append(read.blob());
        return true;
    }
}

struct ValueRead {
    sqlite3_value* value;
    sqlite3_int64 integer() const { return sqlite3_value_int64(value); }
    double real() const { return sqlite3_value_double(value); }
    std::string_view text() const { return bytes(sqlite3_value_text(value)); }
    std::string_view blob() const { return bytes(sqlite3_value_blob(value)); }
    std::string_view bytes(const void* data) const
    {
        return {static_cast<const char*>(data), static_cast<size_t>(sqlite3_value_bytes(value))};
    }
};

struct ColumnRead {
    sqlite3_stmt* row;
    sqlite3_int64 integer() const { return sqlite3_column_int64(row, 0); }
    double real() const { return sqlite3_column_double(row, 0); }
    std::string_view text() const { return bytes(sqlite3_column_text(row, 0)); }
    std::string_view blob() const { return bytes(sqlite3_column_blob(row, 0)); }
    std::string_view bytes(const void* data) const
    {
        return {static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(row, 0))};
    }
};

// The key of a function argument. With `numeric`, a text that reads as a number is that number.
bool valueKey(sqlite3_value* value, bool numeric, std::string& key)
{
    return keyOf(numeric ? sqlite3_value_numeric_type(value) : sqlite3_value_type(value), ValueRead{value}, key);
}

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};

// The key of a row's first column; false for NULL, and with the error set when out of memory.
bool rowKey(sqlite3_stmt* row, bool numeric, std::string& key, std::string& error)
{
    int type = sqlite3_column_type(row, 0);
    if (!numeric || type != SQLITE_TEXT)
        return keyOf(type, ColumnRead{row}, key);
    // Numeric affinity changes the value it applies to: it applies to a copy.
    std::unique_ptr<sqlite3_value, ValueFree> copy(sqlite3_value_dup(sqlite3_column_value(row, 0)));
    if (!copy) {
        error = "out of memory";
        return false;
    }
    return valueKey(copy.get(), true, key);
}

// The kinds of set: a subquery's values as texts or as numbers, or its values repeated in a branch.
enum class SetKind { Text, Numeric, Repeated };

class MembershipSet {
public:
    // Runs the subquery and keeps its values; false with the server's message when it fails.
    bool fill(sqlite3* db, std::string_view query, SetKind kind, std::string& error)
    {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()), &prepared, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        SqliteStatement statement(prepared);
        bool kept = kind == SetKind::Repeated ? keepRepeated(prepared, error)
                                              : keepAll(prepared, kind == SetKind::Numeric, error);
        if (!kept && error.empty())
            error = sqlite3_errmsg(db);
        return kept;
    }

    bool anyRow() const { return anyRow_; }

    // 1, 0 or NULL (-1), as "value IN (subquery)".
    int holds(sqlite3_value* value, bool numeric) const
    {
        if (!anyRow_)
            return 0;
        thread_local std::string key;
        if (!valueKey(value, numeric, key))
            return -1;
        return keys_.contains(key) ? 1 : holdsNull_ ? -1 : 0;
    }

    size_t bytes() const { return keys_.bytes(); }

private:
    bool keepAll(sqlite3_stmt* rows, bool numeric, std::string& error)
    {
        std::string key;
        int step;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            anyRow_ = true;
            if (rowKey(rows, numeric, key, error))
                keys_.insert(key);
            else if (!error.empty())
                return false;
            else
                holdsNull_ = true;
        }
        return step == SQLITE_DONE;
    }

    // A UNION ALL gives its branches one after the other: the values of one branch are counted
    // apart from the others' and forgotten when the next begins.
    bool keepRepeated(sqlite3_stmt* rows, std::string& error)
    {
        std::string key;
        KeySet seen;
        sqlite3_int64 branch = 0;
        int step;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            sqlite3_int64 rowBranch = sqlite3_column_int64(rows, 1);
            if (rowBranch != branch) {
                if (rowBranch < branch) {
                    error = "the branches of a list of repeated values came out of order";
                    return false;
                }
                seen = KeySet();
                branch = rowBranch;
            }
            if (rowKey(rows, false, key, error)) {
                if (!seen.insert(key))
                    keys_.insert(key);
            } else if (!error.empty()) {
                return false;
            }
        }
        anyRow_ = !keys_.empty();
        return step == SQLITE_DONE;
    }

    KeySet keys_;
    bool anyRow_ = false;
    bool holdsNull_ = false;
};

// What the data was when a set was made: this connection's row changes, other connections'
// commits and the schema. A set made from the same subquery in the same state holds the same
// values.
struct DataState {
    sqlite3_int64 changes = -1;
    unsigned int version = 0;
    int schema = 0;

    static DataState of(sqlite3* db)
    {
        DataState state;
        state.changes = sqlite3_total_changes64(db);
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &state.version);
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &prepared, nullptr);
        SqliteStatement pragma(prepared);
        if (pragma && sqlite3_step(pragma.get()) == SQLITE_ROW)
            state.schema = sqlite3_column_int(pragma.get(), 0);
        return state;
    }
    bool operator==(const DataState&) const = default;
};

// The sets of a connection, by kind and subquery, while the data stays as it was: the checks ask
// for the same office's accounts in several places of a statement and in the next statement.
// Any change of the data empties it; so does a size beyond the bound.
class MembershipCache {
public:
    explicit MembershipCache(sqlite3* db) : db_(db) {}

    sqlite3* connection() const { return db_; }

    // Rolled back changes leave the state as it was after them.
    void forget() { clear(DataState()); }

    std::shared_ptr<const MembershipSet> find(const DataState& state, const std::string& key)
    {
        if (!(state == state_))
            clear(state);
        auto found = sets_.find(key);
        return found == sets_.end() ? nullptr : found->second;
    }

    void keep(const std::string& key, std::shared_ptr<const MembershipSet> set)
    {
        if (bytes_ + set->bytes() > MaxBytes)
            clear(state_);
        bytes_ += set->bytes();
        sets_[key] = std::move(set);
    }

private:
    static constexpr size_t MaxBytes = size_t(64) << 20;

    void clear(const DataState& state)
    {
        sets_.clear();
        bytes_ = 0;
        state_ = state;
    }

    sqlite3* db_;
    DataState state_;
    std::map<std::string, std::shared_ptr<const MembershipSet>> sets_;
    size_t bytes_ = 0;
};

// The caches by connection, for forget().
std::mutex cachesMutex;
std::unordered_map<sqlite3*, MembershipCache*> caches;

using SetHandle = std::shared_ptr<const MembershipSet>;

// The set a call answers from: the one the cache holds for the data as it is, or a new one.
SetHandle setFor(sqlite3_context* context, sqlite3_value* queryValue, SetKind kind, std::string& error)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    auto& cache = *static_cast<MembershipCache*>(sqlite3_user_data(context));
    const unsigned char* query = sqlite3_value_text(queryValue);
    std::string text(query ? reinterpret_cast<const char*>(query) : "",
                     static_cast<size_t>(sqlite3_value_bytes(queryValue)));
    const char* prefix = kind == SetKind::Numeric ? "int:" : kind == SetKind::Repeated ? "repeated:" : "text:";
    std::string key = prefix + text;
    DataState state = DataState::of(db);
    if (auto cached = cache.find(state, key))
        return cached;
    auto made = std::make_shared<MembershipSet>();
    if (!made->fill(db, text, kind, error))
        return nullptr;
    // Running the subquery changes nothing, so the state it was made in is still the one now.
    cache.keep(key, made);
    return made;
}

SetKind kindOf(sqlite3_value* kind)
{
    const unsigned char* text = sqlite3_value_text(kind);
    auto named = [&](const char* name) { return text && std::strcmp(reinterpret_cast<const char*>(text), name) == 0; };
    return named("int") ? SetKind::Numeric : named(HashedMembership::repeatedKind) ? SetKind::Repeated : SetKind::Text;
}

// The set a call answers from, kept with the call as long as the statement runs: SQLite keeps
// auxiliary data of a constant argument (the subquery, argument `query`) from row to row.
const MembershipSet* heldSet(sqlite3_context* context, sqlite3_value** argv, int query, SetKind kind)
{
    auto* held = static_cast<SetHandle*>(sqlite3_get_auxdata(context, query));
    if (held)
        return held->get();
    std::string error;
    SetHandle set = setFor(context, argv[query], kind, error);
    if (!set) {
        sqlite3_result_error(context, error.c_str(), static_cast<int>(error.size()));
        return nullptr;
    }
    sqlite3_set_auxdata(context, query, new SetHandle(std::move(set)),
                        [](void* data) { delete static_cast<SetHandle*>(data); });
    held = static_cast<SetHandle*>(sqlite3_get_auxdata(context, query));
    if (!held)
        sqlite3_result_error_nomem(context);
    return held ? held->get() : nullptr;
}

void anyRowFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (const MembershipSet* set = heldSet(context, argv, 0, kindOf(argv[1])))
        sqlite3_result_int(context, set->anyRow() ? 1 : 0);
}

void membershipFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    SetKind kind = kindOf(argv[2]);
    const MembershipSet* set = heldSet(context, argv, 1, kind);
    if (!set)
        return;
    int answer = set->holds(argv[0], kind == SetKind::Numeric);
    if (answer < 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, answer);
}

}  // namespace

void HashedMembership::registerOn(sqlite3* handle)
{
    // Neither deterministic nor innocuous: it reads tables.
    auto* cache = new MembershipCache(handle);
    {
        std::lock_guard lock(cachesMutex);
        caches[handle] = cache;
    }
    // Any rollback of a transaction, also one SQLite makes by itself after an I/O error.
    sqlite3_rollback_hook(handle, [](void* data) { static_cast<MembershipCache*>(data)->forget(); }, cache);
    sqlite3_create_function_v2(handle, anyFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, cache,
                               anyRowFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, function, 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, cache, membershipFunction,
                               nullptr, nullptr, [](void* data) {
                                   auto* destroyed = static_cast<MembershipCache*>(data);
                                   std::lock_guard lock(cachesMutex);
                                   auto found = caches.find(destroyed->connection());
                                   if (found != caches.end() && found->second == destroyed)
                                       caches.erase(found);
                                   delete destroyed;
                               });
}

void HashedMembership::forget(sqlite3* handle)
{
    std::lock_guard lock(cachesMutex);
    if (auto found = caches.find(handle); found != caches.end())
        found->second->forget();
}

}  // namespace pensora::sql
