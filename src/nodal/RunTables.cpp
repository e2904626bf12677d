#include "nodal/RunTables.h"

#include "nodal/RowRules.h"
#include "sql/Value.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pensora::nodal {

namespace {

std::string identifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A prepared statement of the settings store; values are bound, never written into the text.
class StoreStatement {
public:
    StoreStatement(sqlite3* db, const std::string& text) : db_(db)
    {
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            fail(text);
    }
    ~StoreStatement() { sqlite3_finalize(stmt_); }
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    void bind(int position, const std::optional<std::string>& value)
    {
        if (value)
            sqlite3_bind_text(stmt_, position, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt_, position);
    }
    bool step()
    {
        int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(sqlite3_sql(stmt_));
        return rc == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(stmt_); }
    int columns() const { return sqlite3_column_count(stmt_); }
    std::string name(int column) const { return sqlite3_column_name(stmt_, column); }
    std::optional<std::string> value(int column) const
    {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        if (text == nullptr)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(text));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    [[noreturn]] void fail(const std::string& text)
    {
        throw store::StoreError("The settings store refused \"" + text + "\": " + sqlite3_errmsg(db_));
    }
};

std::optional<std::string> cellValue(const workbook::Cell& cell)
{
    switch (cell.type()) {
    case workbook::CellType::Empty:
        return std::nullopt;
    case workbook::CellType::Date:
    case workbook::CellType::DateTime:
        return RowRules::dayFirst(cell.asDateTime());
    default:
        return cell.toText();
    }
}

std::optional<Column> columnNamed(const std::string& name)
{
    for (size_t column = 0; column < ColumnCount; ++column)
        if (workbook::equalIgnoringCase(name, headings()[column]))
            return static_cast<Column>(column);
    return std::nullopt;
}

}  // namespace

const std::array<const char*, ColumnCount>& headings()
{
    static const std::array<const char*, ColumnCount> names{
        "ben_unique_id", "Ben_ACNO",     "AC_Opening_Date", "Aadhar_No", "Mode_of_Disbursement",
        "Fundara_Code",  "Correct_Pensioner_Name_Eng_if_applicable", "SOLID"};
    return names;
}

std::string SheetRow::trimmed(Column column) const { return values[column] ? sql::trimmed(*values[column]) : ""; }

void RunTables::copySheet(const workbook::Sheet& sheet)
{
    if (store_.hasTable("tempdata1"))
        store_.execute("drop table tempdata1");
    std::string create = "create table tempdata1 (", insert = "insert into tempdata1 values (";
    for (size_t i = 0; i < sheet.headings.size(); ++i) {
        create += (i ? ", " : "") + identifier(sheet.headings[i]) + " text";
        insert += i ? ", ?" : "?";
    }
    store_.execute(create + ")");
    store_.execute("begin");
    try {
        StoreStatement add(store_.handle(), insert + ")");
        for (const auto& row : sheet.rows) {
            for (size_t i = 0; i < sheet.headings.size(); ++i)
                add.bind(static_cast<int>(i) + 1, cellValue(row[i]));
            add.step();
            add.reset();
        }
        store_.execute("commit");
    } catch (...) {
        sqlite3_exec(store_.handle(), "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

void RunTables::dropRowsWithout(const std::vector<Column>& columns)
{
    std::string condition;
    for (Column column : columns)
        condition += (condition.empty() ? "" : " and ") + std::string(headings()[column]) + " is null";
    store_.execute("delete from tempdata1 where " + condition);
}

std::vector<SheetRow> RunTables::rows() const
{
    StoreStatement select(store_.handle(), "select * from tempdata1 order by rowid");
    std::vector<std::optional<Column>> columns;
    for (int i = 0; i < select.columns(); ++i)
        columns.push_back(columnNamed(select.name(i)));
    std::vector<SheetRow> out;
    while (select.step()) {
        SheetRow row;
        for (int i = 0; i < select.columns(); ++i)
            if (columns[i])
                row.values[*columns[i]] = select.value(i);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<RepeatedAccount> RunTables::repeatedAccounts() const
{
    StoreStatement select(store_.handle(),
                          "select trim(Ben_ACNO), count(*) from tempdata1 group by trim(Ben_ACNO) collate nocase "
                          "having count(*) > 1 order by 1");
    std::vector<RepeatedAccount> out;
    while (select.step())
        out.push_back({select.value(0).value_or(""), std::stoll(select.value(1).value_or("0"))});
    return out;
}

std::vector<std::pair<std::string, std::string>> RunTables::codeSolidPairs() const
{
    StoreStatement select(store_.handle(),
                          "select trim(Fundara_Code), trim(solid) from tempdata1 group by trim(Fundara_Code) collate "
                          "nocase, trim(solid) collate nocase order by 1, 2");
    std::vector<std::pair<std::string, std::string>> out;
    while (select.step())
        out.emplace_back(select.value(0).value_or(""), select.value(1).value_or(""));
    return out;
}

void RunTables::keepPassedSheet()
{
    store_.createTempdatamWhenMissing();
    std::string names;
    StoreStatement columns(store_.handle(), "select name from pragma_table_info('tempdata1')");
    while (columns.step())
        if (auto name = columns.value(0); name && columnNamed(*name))
            names += (names.empty() ? "" : ", ") + identifier(*name);
    store_.execute("delete from tempdatam");
    store_.execute("insert into tempdatam (" + names + ") select " + names + " from tempdata1");
}

}  // namespace pensora::nodal
