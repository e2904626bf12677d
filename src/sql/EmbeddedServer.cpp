#include "sql/EmbeddedServer.h"

#include "sql/CommonTableExpressions.h"
#include "sql/EmbeddedAppLocks.h"
#include "sql/EmbeddedResultSet.h"
#include "sql/HashedMembership.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerFunctions.h"
#include "sql/ServerMessages.h"
#include "sql/SqlError.h"
#include "sql/SqlTokenizer.h"
#include "sql/SqliteHandle.h"
#include "sql/StatementPlan.h"
#include "sql/StatementRewriter.h"
#include "sql/StatementTrace.h"
#include "sql/UnsupportedStatement.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace pensora::sql {

namespace {

// The server keeps its log beside its file: a folder it cannot write is the usual reason behind
// SQLite's "unable to open database file", and the system's words name it.
std::string folderFault(const std::filesystem::path& file)
{
    auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (::access(folder.c_str(), W_OK) == 0)
        return {};
    return "; its folder " + folder.string() + " cannot be written (" + std::strerror(errno) + ")";
}

}  // namespace

namespace {

constexpr size_t cacheLimit = 4096;

// The statements of a text, split at the semicolons outside parentheses; empty ones dropped.
std::vector<std::pair<size_t, size_t>> statementRanges(const std::vector<SqlToken>& tokens)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t begin = 0;
    int depth = 0;
    for (size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size()) {
            if (tokens[i].isSymbol("("))
                ++depth;
            else if (tokens[i].isSymbol(")"))
                --depth;
            if (!(depth == 0 && tokens[i].isSymbol(";")))
                continue;
        }
        if (i > begin)
            ranges.emplace_back(begin, i);
        begin = i + 1;
    }
    return ranges;
}

}  // namespace

struct EmbeddedServer::Outcome {
    long long rows = -1;
    std::unique_ptr<ResultSet> result;
};

EmbeddedServer::EmbeddedServer(std::filesystem::path file) : file_(std::move(file)) {}

EmbeddedServer::~EmbeddedServer() = default;

std::unique_ptr<EmbeddedServer> EmbeddedServer::open(const std::filesystem::path& file)
{
    std::unique_ptr<EmbeddedServer> server(new EmbeddedServer(file));
    server->sqlite_ = std::make_unique<SqliteHandle>(file);
    ServerFunctions::registerOn(server->sqlite_->get());
    // Another connection to the file (another window, the command line) may hold it for a moment.
    sqlite3_busy_timeout(server->sqlite_->get(), 5000);
    try {
        // A new file gets 16 KiB pages (a file that has data keeps its own): the checks read every
        // office's tables several times over, and with pages of 4 KiB a run made 110,000 reads.
        // The temporary indexes of IN lists, sorts and unions stay in memory: they are small, and
        // on a temporary file every one of them was read back page by page through the kernel.
        // Emptying a working table frees its pages without first writing them over with zeros
        // (this SQLite's build default): SQL Server does not clear freed pages either, and the
        // clearing wrote every page of the table to the log once more.
        server->sqlite_->exec("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                              "PRAGMA foreign_keys = OFF; PRAGMA temp_store = MEMORY; PRAGMA secure_delete = FAST;");
    } catch (const SqlError& error) {
        throw SqlError("Cannot open the embedded server file " + file.string() + ": " + error.message() +
                       folderFault(file));
    }
    server->catalogue_ = std::make_unique<ServerCatalogue>(*server->sqlite_);
    server->rewriter_ = std::make_unique<StatementRewriter>(*server->catalogue_);
    server->appLocks_ = std::make_unique<EmbeddedAppLocks>(file);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v3(server->sqlite_->get(), "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &version,
                       nullptr);
    server->schemaVersion_ = {version, [](sqlite3_stmt* statement) { sqlite3_finalize(statement); }};
    // Only a new file needs the write lock here: a reader opening a server that another
    // connection is changing must not wait for it.
    if (server->catalogue_->initialised())
        return server;
    try {
        server->sqlite_->exec("BEGIN IMMEDIATE");
    } catch (const SqlError& error) {
        throwRefusal(ServerMessages::fromSqlite(error.message(), nullptr), "BEGIN IMMEDIATE");
    }
    try {
        server->catalogue_->initialise();
        server->sqlite_->exec("COMMIT");
    } catch (...) {
        server->sqlite_->exec("ROLLBACK");
        throw;
    }
    return server;
}

void EmbeddedServer::beginTransaction()
{
    if (inTransaction_)
        throw SqlError("A transaction is already open on this connection.");
    sqlite_->exec("BEGIN");
    inTransaction_ = true;
}

void EmbeddedServer::commit()
{
    if (!inTransaction_)
        throw SqlError("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
    sqlite_->exec("COMMIT");
    inTransaction_ = false;
}

void EmbeddedServer::rollback()
{
    if (!inTransaction_)
        throw SqlError("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
    inTransaction_ = false;
    catalogue_->forget();
    sqlite_->exec("ROLLBACK");
}

long long EmbeddedServer::doExecute(std::string_view statement) { return run(statement, false).rows; }

std::unique_ptr<ResultSet> EmbeddedServer::doQuery(std::string_view statement)
{
    Outcome outcome = run(statement, true);
    if (!outcome.result)
        return std::make_unique<EmbeddedResultSet>(std::vector<Column>{});
    return std::move(outcome.result);
}

EmbeddedServer::StatementOutcome EmbeddedServer::perform(std::string_view text)
{
    StatementTrace::record(text);
    Outcome outcome = run(text, true);
    return {outcome.rows, std::move(outcome.result)};
}

void EmbeddedServer::setClientHostName(std::string host) { appLocks_->setHostName(std::move(host)); }

EmbeddedServer::Outcome EmbeddedServer::run(std::string_view text, bool keepQuery)
{
    faults_.pass(text);
    std::vector<SqlToken> tokens;
    try {
        tokens = SqlTokenizer::tokenize(text);
    } catch (const SqlError& error) {
        throw SqlError(error.message(), std::string(text));
    }
    // Application locks live beside the SQLite file, outside any transaction.
    if (auto locked = appLocks_->run(tokens, text)) {
        Outcome outcome;
        outcome.result = std::move(*locked);
        return outcome;
    }
    auto ranges = statementRanges(tokens);
    noticeOtherConnections();
    Outcome outcome;
    std::shared_ptr<const StatementPlan> lastQuery;
    bool inSavepoint = false;
    auto failed = [&](const std::string& message) {
        if (inSavepoint)
            rollbackToSavepoint();
        else
            catalogue_->forget();
        return SqlError(message, std::string(text));
    };
    try {
        for (size_t i = 0; i < ranges.size(); ++i) {
            auto plan = planFor(tokens, ranges[i].first, ranges[i].second, ranges.size() == 1 ? text : "");
            if (plan->kind == StatementPlan::Kind::Query && i + 1 == ranges.size()) {
                lastQuery = plan;
                break;
            }
            // One SQLite statement is atomic by itself; several, or a schema change made of
            // several, share a savepoint so that a failure undoes all of them.
            bool atomicAlone = ranges.size() == 1 && plan->kind != StatementPlan::Kind::Schema;
            if (!inSavepoint && !atomicAlone) {
                savepoint();
                inSavepoint = true;
            }
            if (plan->kind == StatementPlan::Kind::Schema) {
                plan->changeSchema();
                outcome.rows = -1;
            } else {
                outcome.rows = runAction(*plan);
            }
        }
        if (inSavepoint)
            release();
    } catch (const UnsupportedStatement& unsupported) {
        throw failed("The embedded server cannot run this statement (" + std::string(unsupported.what()) +
                     "): " + std::string(text));
    } catch (const SqlError& error) {
        auto refused = failed(ServerMessages::fromSqlite(error.message(), catalogue_.get()));
        throwRefusal(refused.message(), refused.statement());
    } catch (...) {
        if (inSavepoint)
            rollbackToSavepoint();
        throw;
    }
    if (lastQuery) {
        std::string statement(text);
        const auto& keyOrder = lastQuery->keyOrder;
        auto prepare = [&](const std::string& sqlite) {
            try {
                return sqlite_->prepare(sqlite);
            } catch (const SqlError& error) {
                fail(error.message(), text);
            }
        };
        SqliteStatement prepared = prepare(keyOrder ? keyOrder->unsorted : lastQuery->sqlite);
        std::optional<EmbeddedResultSet::KeySort> sort;
        if (keyOrder)
            sort = EmbeddedResultSet::KeySort{keyOrder->column, keyOrder->descending,
                                              [&] { return prepare(lastQuery->sqlite); }};
        // The result set may outlive the server object: its failures are worded without the catalogue.
        auto result = std::make_unique<EmbeddedResultSet>(std::move(prepared), [statement](const std::string& message) {
            throwRefusal(ServerMessages::fromSqlite(message, nullptr), statement);
        }, lastQuery->passThroughColumns, sort ? &*sort : nullptr);
        if (keepQuery)
            outcome.result = std::move(result);
        else
            while (!result->atEnd())
                result->next();
    }
    return outcome;
}

std::shared_ptr<const StatementPlan> EmbeddedServer::planFor(const std::vector<SqlToken>& tokens, size_t begin,
                                                             size_t end, std::string_view cacheKey)
{
    if (catalogue_->generation() != cacheGeneration_ || cache_.size() >= cacheLimit) {
        cache_.clear();
        insertShapes_.clear();
        cacheGeneration_ = catalogue_->generation();
    }
    if (!cacheKey.empty()) {
        auto found = cache_.find(std::string(cacheKey));
        if (found != cache_.end())
            return found->second;
    }
    // Statements carrying their values (single-row inserts) seldom come twice: not kept, but
    // their shape is.
    bool carriesValues = tokens[begin].isKeyword("insert") &&
                         std::any_of(tokens.begin() + static_cast<long>(begin), tokens.begin() + static_cast<long>(end),
                                     [](const SqlToken& token) { return token.isKeyword("values"); });
    if (carriesValues)
        if (auto shaped = insertShapes_.find(tokens, begin, end))
            return shaped;
    if (auto recursive = selfReferringCommonTable(tokens, begin, end))
        throw UnsupportedStatement("the recursive common table expression " + *recursive);
    auto plan = std::make_shared<const StatementPlan>(rewriter_->plan(tokens, begin, end));
    if (carriesValues)
        insertShapes_.remember(tokens, begin, end, plan);
    if (!cacheKey.empty() && plan->kind != StatementPlan::Kind::Schema && !carriesValues)
        cache_.emplace(std::string(cacheKey), plan);
    return plan;
}

long long EmbeddedServer::runAction(const StatementPlan& plan)
{
    if (!plan.bindings.empty())
        return runParameterised(plan);
    SqliteStatement statement = sqlite_->prepare(plan.sqlite);
    int result;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (result != SQLITE_DONE)
        throw SqlError(sqlite_->lastError(), plan.sqlite);
    if (plan.kind == StatementPlan::Kind::Query || !plan.countsRows)
        return -1;
    return sqlite3_changes64(sqlite_->get());
}

long long EmbeddedServer::runParameterised(const StatementPlan& plan)
{
    auto found = prepared_.find(plan.sqlite);
    if (found == prepared_.end()) {
        if (prepared_.size() >= 64)
            prepared_.clear();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(sqlite_->get(), plan.sqlite.c_str(), static_cast<int>(plan.sqlite.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            throw SqlError(sqlite_->lastError(), plan.sqlite);
        found = prepared_.emplace(plan.sqlite, decltype(found->second)(statement, [](sqlite3_stmt* s) {
                                                   sqlite3_finalize(s);
                                               })).first;
    }
    sqlite3_stmt* statement = found->second.get();
    // Texts are bound where the plan holds them, not copied: the plan does not change while the
    // statement runs, and the bindings are cleared before this returns.
    for (size_t i = 0; i < plan.bindings.size(); ++i) {
        const Value& value = plan.bindings[i];
        int index = static_cast<int>(i + 1);
        if (auto text = value.textIf())
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        else if (value.type() == ValueType::Integer)
            sqlite3_bind_int64(statement, index, *value.toInteger());
        else if (value.type() == ValueType::Decimal)
            sqlite3_bind_double(statement, index, *value.toDouble());
        else
            sqlite3_bind_null(statement, index);
    }
    int result = sqlite3_step(statement);
    std::string error = result == SQLITE_DONE ? "" : sqlite_->lastError();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (result != SQLITE_DONE)
        throw SqlError(error, plan.sqlite);
    return plan.countsRows ? sqlite3_changes64(sqlite_->get()) : -1;
}

void EmbeddedServer::fail(const std::string& sqliteMessage, std::string_view statement) const
{
    throwRefusal(ServerMessages::fromSqlite(sqliteMessage, catalogue_.get()), std::string(statement));
}

void EmbeddedServer::noticeOtherConnections()
{
    // Every change of the catalogue changes SQLite's schema too (tables, indexes, views).
    long long version = -1;
    if (sqlite3_step(schemaVersion_.get()) == SQLITE_ROW)
        version = sqlite3_column_int64(schemaVersion_.get(), 0);
    sqlite3_reset(schemaVersion_.get());
    if (version != knownSchemaVersion_) {
        catalogue_->forget();
        knownSchemaVersion_ = version;
    }
}

void EmbeddedServer::savepoint() { sqlite_->exec("SAVEPOINT sb_statement"); }

void EmbeddedServer::release() { sqlite_->exec("RELEASE sb_statement"); }

void EmbeddedServer::rollbackToSavepoint()
{
    catalogue_->forget();
    HashedMembership::forget(sqlite_->get());
    try {
        sqlite_->exec("ROLLBACK TO sb_statement; RELEASE sb_statement");
    } catch (const SqlError&) {
        // Nothing more can be undone; the original failure is what the caller needs to see.
    }
}

}  // namespace pensora::sql
