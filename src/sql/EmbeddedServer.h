#pragma once

#include "sql/Connection.h"
#include "sql/InsertShapes.h"
#include "sql/SqlToken.h"
#include "sql/StatementFaults.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace pensora::sql {

class SqliteHandle;
class ServerCatalogue;
class EmbeddedAppLocks;
class StatementRewriter;
struct StatementPlan;

// The savings-bank server as one SQLite file: every database of the server lives in it, and the
// T-SQL this program sends is rewritten for SQLite, with SQL Server's comparisons, conversions,
// functions and catalogue emulated. Each statement takes effect by itself; a statement that
// fails changes nothing.
class EmbeddedServer : public Connection {
public:
    // Opens the server kept in `file`, creating it (with database master) when it is missing.
    static std::unique_ptr<EmbeddedServer> open(const std::filesystem::path& file);
    ~EmbeddedServer() override;

    const std::filesystem::path& file() const { return file_; }
    // Tests only: statements this connection is to refuse.
    StatementFaults& faults() { return faults_; }

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const { return inTransaction_; }
    size_t rowsPerStatement() const override { return 1; }

    // What a statement did, for a front that reports each statement as SQL Server does (the TDS
    // server): the result set of a query (or of an application-lock batch), else the rows an
    // action affected (-1 when it counts none). The text runs as query() would run it.
    struct StatementOutcome {
        long long rows = -1;
        std::unique_ptr<ResultSet> result;
    };
    StatementOutcome perform(std::string_view text);
    // The workstation this session's application locks name as their holder (host_name).
    void setClientHostName(std::string host);

protected:
    long long doExecute(std::string_view statement) override;
    std::unique_ptr<ResultSet> doQuery(std::string_view statement) override;
    std::unique_ptr<PreparedStatement> doPrepare(std::string_view statement) override;  // EmbeddedPreparedInsert.cpp

private:
    friend class EmbeddedPreparedInsert;
    explicit EmbeddedServer(std::filesystem::path file);

    struct Outcome;
    // Runs every statement of the text inside one savepoint; the last query stays open when
    // `keepQuery` is set.
    Outcome run(std::string_view text, bool keepQuery);
    // The plan of tokens [begin, end); cached under cacheKey unless it is empty.
    std::shared_ptr<const StatementPlan> planFor(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                                                 std::string_view cacheKey);
    long long runAction(const StatementPlan& plan);
    long long runParameterised(const StatementPlan& plan);
    [[noreturn]] void fail(const std::string& sqliteMessage, std::string_view statement) const;
    // Forgets the catalogue held in memory when another connection to the file changed it.
    void noticeOtherConnections();
    void savepoint();
    void release();
    void rollbackToSavepoint();

    std::filesystem::path file_;
    std::unique_ptr<SqliteHandle> sqlite_;
    std::unique_ptr<ServerCatalogue> catalogue_;
    std::unique_ptr<StatementRewriter> rewriter_;
    std::unique_ptr<EmbeddedAppLocks> appLocks_;  // this session's sp_getapplock locks
    StatementFaults faults_;
    // Rewritten statements by their text, valid for one generation of the catalogue.
    std::unordered_map<std::string, std::shared_ptr<const StatementPlan>> cache_;
    InsertShapes insertShapes_;
    unsigned long long cacheGeneration_ = 0;
    bool inTransaction_ = false;
    std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> schemaVersion_{nullptr, nullptr};
    // Prepared statements of parameterised actions by their text (single-row inserts).
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)>> prepared_;
    long long knownSchemaVersion_ = -1;
};

}  // namespace pensora::sql
