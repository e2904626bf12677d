#pragma once

#include "sql/PreparedStatement.h"
#include "sql/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

struct Column {
    Column(std::string columnName = {}, ValueType valueType = ValueType::Text, std::string declared = {})
        : name(std::move(columnName)), type(valueType), declaredType(std::move(declared))
    {
    }

    std::string name;
    ValueType type = ValueType::Text;
    // The SQL Server type of the table column the values come from ("char(20)", "numeric(18,2)"),
    // when the server knows it; empty for an expression.
    std::string declaredType;
};

// A forward-only result set, positioned on its first row when it opens.
class ResultSet {
public:
    virtual ~ResultSet() = default;

    // True when the statement returned no row at all.
    virtual bool empty() const = 0;
    // True when there is no current row: past the last one, or no row at all.
    virtual bool atEnd() const = 0;
    virtual void next() = 0;

    virtual const std::vector<Column>& columns() const = 0;
    // The current row's value at a column position (0-based). Throws SqlError at the end.
    virtual const Value& value(size_t column) const = 0;
    // The current row's value of the column of this name, compared without regard to case.
    const Value& value(std::string_view columnName) const;
    size_t columnIndex(std::string_view columnName) const;
};

// A session with a savings-bank server. Statements run one at a time and take effect at once,
// unless a transaction is open.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs an action statement (INSERT, UPDATE, DELETE, DDL). Returns the rows affected when
    // the server tells, else -1.
    long long execute(std::string_view statement);
    // Runs a query and opens its result set.
    std::unique_ptr<ResultSet> query(std::string_view statement);
    // Prepares an action statement with ? parameters, to be run once per row of values.
    std::unique_ptr<PreparedStatement> prepare(std::string_view statement) { return doPrepare(statement); }

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // How many rows a RowInserter sends in one statement: a server across a network takes them a
    // thousand at a time (SQL Server's limit for one INSERT ... VALUES), one in the same process
    // takes each through its own prepared insert.
    virtual size_t rowsPerStatement() const { return 1000; }

protected:
    virtual long long doExecute(std::string_view statement) = 0;
    virtual std::unique_ptr<ResultSet> doQuery(std::string_view statement) = 0;
    // Unless a server binds values itself, each run sends the statement with its values as literals.
    virtual std::unique_ptr<PreparedStatement> doPrepare(std::string_view statement)
    {
        return std::make_unique<LiteralPreparedStatement>(*this, statement);
    }

    // SQL Server (and the embedded server) keep a literal holding characters outside ASCII as
    // Unicode only when it is written N'...'; another engine behind ODBC may not know the prefix.
    bool unicodeLiterals_ = true;

private:
    std::string sent(std::string_view statement) const;
};

// Rolls back an open transaction unless it was committed.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) { connection_.beginTransaction(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace pensora::sql
