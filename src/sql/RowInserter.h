#pragma once

#include "sql/PreparedStatement.h"
#include "sql/SqlError.h"
#include "sql/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

class Connection;

// A row the server refused, among the rows given to a RowInserter: its place (0 for the first
// row added) and the server's refusal, which names the single-row statement with the row's values.
class RowRefused : public SqlError {
public:
    RowRefused(const SqlError& refusal, size_t row) : SqlError(refusal), row_(row) {}
    size_t row() const { return row_; }

private:
    size_t row_;
};

// Inserts many rows through one statement of the form "insert into T (a, b) values (?, ?)".
//
// Every statement sent to a SQL Server is a round trip: over a post office's network, one per row
// is what a load costs. So rows go as multi-row INSERT ... VALUES statements of up to 1000 rows,
// SQL Server's limit, each value a literal written by the quoting helper; the server applies to
// them the conversions and refusals a single-row insert meets. A refused statement changes nothing
// (a statement is atomic); its rows are then sent one at a time, so that a refusal names its row
// (and rows that pass one by one are in, as they would have been).
// Rows before that one may then stand: use it inside a transaction, which the refusal rolls back.
//
// A server in the same process has no round trips to save (Connection::rowsPerStatement() says
// which way a connection prefers): each row goes as its own statement, or through the server's
// prepared insert when `prepared` asks for it (a long load, which the prepared insert binds fastest).
class RowInserter {
public:
    RowInserter(Connection& connection, std::string_view statement, bool prepared = false);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // Takes a row; sends the rows held once a statement is full. Throws RowRefused.
    void add(std::vector<Value> row);
    // Sends the rows still held. Throws RowRefused.
    void finish();

private:
    void send();
    void sendOneByOne();

    Connection& connection_;
    std::string statement_;
    std::string head_;     // up to and including "values"
    std::string rowForm_;  // "(?, ?)"
    size_t rowsPerStatement_;
    std::unique_ptr<PreparedStatement> prepared_;
    std::vector<std::vector<Value>> held_;
    size_t sent_ = 0;  // rows sent before the ones held
};

}  // namespace pensora::sql
