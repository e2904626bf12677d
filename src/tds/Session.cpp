#include "tds/Session.h"

#include "sql/ColumnType.h"
#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"
#include "tds/BatchText.h"
#include "tds/Login7.h"
#include "tds/Prelogin.h"
#include "tds/ProtocolError.h"
#include "tds/ServerErrors.h"
#include "tds/SqlBatch.h"
#include "tds/TransactionRequest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <optional>
#include <strings.h>

namespace pensora::tds {

namespace {

constexpr std::string_view database = "master";
constexpr std::string_view language = "us_english";

std::uint64_t newTransactionDescriptor()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Passwords are compared in time that does not depend on where they first differ.
bool samePassword(std::string_view given, std::string_view expected)
{
    if (expected.empty())
        return false;
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
    return difference == 0;
}

TypeInfo typeOf(const sql::Column& column)
{
    if (!column.declaredType.empty())
        if (auto declared = sql::ColumnType::fromDeclaration(column.declaredType))
            return TypeInfo::forColumn(*declared);
    return TypeInfo::forValues(column.type);
}

std::uint16_t commandOf(const std::string& word)
{
    if (word == "select" || word == "with")
        return DoneCommand::Select;
    if (word == "insert")
        return DoneCommand::Insert;
    if (word == "update")
        return DoneCommand::Update;
    if (word == "delete")
        return DoneCommand::Delete;
    if (word == "exec" || word == "execute")
        return DoneCommand::Execute;
    return DoneCommand::Set;
}

ProcId procedureOf(const RpcCall& call)
{
    if (call.procId != ProcId::None)
        return call.procId;
    std::string_view name = call.procName;
    for (std::string_view prefix : {"master.dbo.", "master..", "sys.", "dbo."})
        if (name.size() > prefix.size() && sameText(name.substr(0, prefix.size()), prefix))
            name.remove_prefix(prefix.size());
    static const std::pair<std::string_view, ProcId> known[] = {{"sp_executesql", ProcId::ExecuteSql},
                                                               {"sp_prepare", ProcId::Prepare},
                                                               {"sp_execute", ProcId::Execute},
                                                               {"sp_prepexec", ProcId::PrepExec},
                                                               {"sp_unprepare", ProcId::Unprepare}};
    for (const auto& [knownName, id] : known)
        if (sameText(name, knownName))
            return id;
    return ProcId::None;
}

const char* procedureName(ProcId id)
{
    switch (id) {
    case ProcId::ExecuteSql:
        return "sp_executesql";
    case ProcId::Prepare:
        return "sp_prepare";
    case ProcId::Execute:
        return "sp_execute";
    case ProcId::PrepExec:
        return "sp_prepexec";
    case ProcId::Unprepare:
        return "sp_unprepare";
    default:
        return "sp_cursor";
    }
}

bool isUnicode(const TypeInfo& type)
{
    return type.kind == TypeInfo::Kind::NChar || type.kind == TypeInfo::Kind::NVarChar ||
           type.kind == TypeInfo::Kind::NText;
}

std::string textOf(const RpcParameter& parameter)
{
    return parameter.value.isNull() ? std::string() : parameter.value.toText();
}

}  // namespace

Session::Session(Settings settings, Wire wire, std::string clientAddress)
    : settings_(std::move(settings)), wire_(std::move(wire)), packets_([this](std::span<const std::uint8_t> bytes) {
          statistics_.bytesOut += bytes.size();
          wire_.send(bytes);
      })
{
    statistics_.client = std::move(clientAddress);
}

Session::~Session() = default;

bool Session::handle(const Message& message)
{
    ++statistics_.requests;
    if (!loggedIn()) {
        if (message.type == PacketType::Prelogin && !preloginSeen_) {
            preloginSeen_ = true;
            decodePrelogin(message.payload);
            auto answer = preloginResponse();
            packets_.write(answer);
            packets_.endMessage();
            return true;
        }
        if (message.type == PacketType::Login7)
            return login(message);
        throw ProtocolError("a message other than PRELOGIN or LOGIN7 before the login");
    }
    if (message.resetConnection) {
        if (transactionCount_ > 0)
            rollbackTransaction();
        noCount_ = implicitTransactions_ = false;
        prepared_.clear();
        tokens_.envChange(EnvChange::ResetConnectionAck, "", "");
    }
    switch (message.type) {
    case PacketType::SqlBatch:
        sqlBatch(message);
        return true;
    case PacketType::Rpc:
        rpc(message);
        return true;
    case PacketType::TransactionManager:
        transactionRequest(message);
        return true;
    case PacketType::Attention:
        acknowledgeAttention();
        return true;
    default:
        throw ProtocolError("a message of a type the server does not take after the login");
    }
}

bool Session::login(const Message& message)
{
    Login7 login = decodeLogin7(message.payload);
    statistics_.login = login.userName;
    auto version = TdsVersion::answerFor(login.tdsVersion);
    if (!version || login.integratedSecurity || !sameText(login.userName, "sa") ||
        !samePassword(login.password, settings_.password)) {
        refuseLogin(login.userName);
        return false;
    }
    version_ = *version;
    tokens_.setVersion(version_);
    packetSize_ = login.packetSize == 0 ? defaultPacketSize
                                        : std::clamp<std::size_t>(login.packetSize, minPacketSize, maxPacketSize);
    try {
        server_ = sql::EmbeddedServer::open(settings_.serverFile);
        server_->setClientHostName(login.hostName.empty() ? statistics_.client : login.hostName);
    } catch (const sql::SqlError& error) {
        tokens_.message(ServerErrors::forMessage(error.message()));
        tokens_.done(DoneToken::Done, DoneStatus::Error, DoneCommand::None);
        endResponse();
        return false;
    }
    tokens_.envChange(EnvChange::Database, database, "");
    tokens_.message({5701, 2, 0, "Changed database context to 'master'.", settings_.serverName, "", 1});
    tokens_.envChangeCollation();
    tokens_.envChange(EnvChange::Language, language, "");
    tokens_.message({5703, 1, 0, "Changed language setting to us_english.", settings_.serverName, "", 1});
    tokens_.loginAck();
    auto size = std::to_string(packetSize_);
    tokens_.envChange(EnvChange::PacketSize, size, size);
    tokens_.done(DoneToken::Done, DoneStatus::Final, DoneCommand::None);
    endResponse();
    packets_.setPacketSize(packetSize_);
    return true;
}

void Session::refuseLogin(std::string_view user)
{
    auto refusal = ServerErrors::loginFailed(user);
    refusal.serverName = settings_.serverName;
    tokens_.message(refusal);
    tokens_.done(DoneToken::Done, DoneStatus::Error, DoneCommand::None);
    endResponse();
}

void Session::acknowledgeAttention()
{
    tokens_.done(DoneToken::Done, DoneStatus::Attention, DoneCommand::None);
    endResponse();
}

void Session::sqlBatch(const Message& message)
{
    SqlBatch batch = decodeSqlBatch(message.payload, version_);
    auto statements = BatchText::statements(batch.text);
    if (statements.empty())
        tokens_.done(DoneToken::Done, DoneStatus::Final, DoneCommand::None);
    for (size_t i = 0; i < statements.size(); ++i) {
        ++statistics_.statements;
        // A refused statement ends its batch, with what ran before it kept; so does a cancel.
        if (runStatement(statements[i], DoneToken::Done, i + 1 == statements.size()) != Outcome::Done)
            break;
    }
    endResponse();
}

Session::Outcome Session::runStatement(std::string_view statement, DoneToken doneToken, bool last)
{
    auto words = BatchText::leadingWords(statement, 8);
    if (words.empty()) {
        tokens_.done(doneToken, doneStatus(last, false), DoneCommand::None);
        return Outcome::Done;
    }
    const std::string& first = words[0];
    if (first == "set" && words.size() > 1 && words[1] != "context_info")
        return setOption(words, doneToken, last);
    if (first == "begin" || first == "commit" || first == "rollback" || (first == "if" && words.size() > 1 && words[1] == "@@trancount"))
        return transactionStatement(words, doneToken, last);
    if (first == "select" && words.size() > 1 && words[1].rfind("@@", 0) == 0)
        return systemVariables(statement, doneToken, last);
    if ((first == "exec" || first == "execute") && words.size() > 1 && words[1] == "sp_executesql") {
        auto call = BatchText::executeSqlCall(statement);
        if (!call)
            return fail("The embedded server takes sp_executesql with a statement, its parameters' declaration "
                        "and their values as literals.",
                        doneToken);
        return runStatement(*call, doneToken, last);
    }
    if (first == "use") {
        if (words.size() == 2 && sameText(words[1], database)) {
            tokens_.envChange(EnvChange::Database, database, database);
            tokens_.done(doneToken, doneStatus(last, false), DoneCommand::None);
            return Outcome::Done;
        }
        return fail("The embedded server answers in database master; name a table with its database, schema and "
                    "name instead of USE.",
                    doneToken);
    }
    return runOnServer(statement, words, doneToken, last);
}

Session::Outcome Session::runOnServer(std::string_view statement, const std::vector<std::string>& words,
                                      DoneToken doneToken, bool last)
{
    try {
        if (implicitTransactions_ && transactionCount_ == 0 && words[0] != "declare")
            beginTransaction();
        auto outcome = server_->perform(statement);
        bool procedure = words[0] == "exec" || words[0] == "execute" ||
                         (words[0] == "declare" &&
                          std::find(words.begin(), words.end(), "exec") != words.end());
        if (outcome.result && !outcome.result->columns().empty()) {
            if (procedure) {
                // DECLARE @r int; EXEC @r = sp_getapplock ...; SELECT @r: the procedure's status,
                // then the SELECT's row.
                const sql::Value& status = outcome.result->atEnd() ? sql::Value() : outcome.result->value(0);
                tokens_.returnStatus(static_cast<std::int32_t>(status.toInteger().value_or(0)));
                tokens_.done(DoneToken::DoneProc, DoneStatus::More, DoneCommand::Execute);
            }
            return streamRows(*outcome.result, doneToken, last);
        }
        if (procedure) {
            tokens_.returnStatus(0);
            tokens_.done(DoneToken::DoneProc, doneStatus(last, false), DoneCommand::Execute);
            return Outcome::Done;
        }
        bool counted = outcome.rows >= 0;
        tokens_.done(doneToken, doneStatus(last, counted), commandOf(words[0]),
                     counted ? static_cast<std::uint64_t>(outcome.rows) : 0);
        return Outcome::Done;
    } catch (const sql::SqlError& error) {
        return fail(error.message(), doneToken);
    } catch (const ValueConversionError& error) {
        return fail(error.what(), doneToken);
    }
}

Session::Outcome Session::streamRows(sql::ResultSet& rows, DoneToken doneToken, bool last)
{
    std::vector<ResultColumn> columns;
    for (const auto& column : rows.columns())
        columns.push_back({column.name, typeOf(column)});
    tokens_.columnMetadata(columns);
    std::vector<const sql::Value*> values(columns.size());
    std::uint64_t count = 0;
    try {
        for (; !rows.atEnd(); rows.next()) {
            for (size_t i = 0; i < columns.size(); ++i)
                values[i] = &rows.value(i);
            tokens_.row(columns, values);
            ++count;
            if (tokens_.bytes().size() >= packetSize_) {
                flushIfFull();
                if (wire_.attentionArrived()) {
                    statistics_.rowsSent += count;
                    tokens_.done(doneToken, DoneStatus::Attention, DoneCommand::Select);
                    return Outcome::Cancelled;
                }
            }
        }
    } catch (const sql::SqlError& error) {
        statistics_.rowsSent += count;
        return fail(error.message(), doneToken);
    } catch (const ValueConversionError& error) {
        statistics_.rowsSent += count;
        return fail(error.what(), doneToken);
    }
    statistics_.rowsSent += count;
    tokens_.done(doneToken, doneStatus(last, true), DoneCommand::Select, count);
    return Outcome::Done;
}

Session::Outcome Session::fail(const std::string& text, DoneToken doneToken)
{
    auto message = ServerErrors::forMessage(text);
    message.serverName = settings_.serverName;
    tokens_.message(message);
    // A refusal ends a batch, so its DONE is the answer's last token; inside a procedure the
    // procedure's own end follows, and a client stops reading at a DONE without "more".
    std::uint16_t more = doneToken == DoneToken::DoneInProc ? DoneStatus::More : DoneStatus::Final;
    tokens_.done(doneToken, DoneStatus::Error | more, DoneCommand::None);
    return Outcome::Failed;
}

std::uint16_t Session::doneStatus(bool last, bool counted) const
{
    std::uint16_t status = last ? DoneStatus::Final : DoneStatus::More;
    if (counted && !noCount_)
        status |= DoneStatus::Count;
    if (transactionCount_ > 0)
        status |= DoneStatus::InTransaction;
    return status;
}

Session::Outcome Session::setOption(const std::vector<std::string>& words, DoneToken doneToken, bool last)
{
    const std::string& option = words[1];
    std::string value = words.size() > 2 ? words[2] : "";
    if (option == "nocount")
        noCount_ = value == "on";
    else if (option == "implicit_transactions")
        implicitTransactions_ = value == "on";
    else if (option == "language" && !sameText(value, language) && !sameText(value, "[us_english]"))
        return fail("The embedded server speaks us_english only; SET LANGUAGE " + value + " is not taken.", doneToken);
    else if (option == "rowcount" && value != "0")
        return fail("The embedded server does not limit rows with SET ROWCOUNT.", doneToken);
    else if (option == "xact_abort" && value == "on")
        return fail("The embedded server does not take SET XACT_ABORT ON.", doneToken);
    // Every other option (ANSI_NULLS, QUOTED_IDENTIFIER, TEXTSIZE, DATEFORMAT, ISOLATION LEVEL...) is
    // taken as SQL Server's default already holds it: the embedded server has one behaviour.
    if (option == "language")
        tokens_.envChange(EnvChange::Language, language, language);
    tokens_.done(doneToken, doneStatus(last, false), DoneCommand::Set);
    return Outcome::Done;
}

Session::Outcome Session::transactionStatement(const std::vector<std::string>& words, DoneToken doneToken, bool last)
{
    // "IF @@TRANCOUNT > 0 COMMIT [TRAN]" and its ROLLBACK form, as drivers send them.
    size_t at = 0;
    if (words[0] == "if") {
        if (words.size() < 6 || words[2] != ">" || words[3] != "0")
            return fail("The embedded server takes IF only as IF @@TRANCOUNT > 0 COMMIT or ROLLBACK.", doneToken);
        if (transactionCount_ == 0) {
            tokens_.done(doneToken, doneStatus(last, false), DoneCommand::None);
            return Outcome::Done;
        }
        at = 4;
    }
    const std::string& verb = words[at];
    bool transactionWord = at + 1 >= words.size() || words[at + 1] == "tran" || words[at + 1] == "transaction" ||
                           words[at + 1] == "work" || words[at + 1] == ";";
    if (!transactionWord || (verb == "begin" && at + 1 >= words.size()))
        return fail("The embedded server cannot run this statement: " + verb + " " +
                        (at + 1 < words.size() ? words[at + 1] : std::string()),
                    doneToken);
    std::uint16_t command = DoneCommand::BeginTransaction;
    try {
        if (verb == "begin") {
            if (transactionCount_ == 0)
                beginTransaction();
            else
                ++transactionCount_;
        } else if (verb == "commit") {
            command = DoneCommand::CommitTransaction;
            if (transactionCount_ == 0)
                return fail("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", doneToken);
            if (transactionCount_ > 1)
                --transactionCount_;
            else
                commitTransaction();
        } else {
            command = DoneCommand::RollbackTransaction;
            if (transactionCount_ == 0)
                return fail("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", doneToken);
            rollbackTransaction();
        }
    } catch (const sql::SqlError& error) {
        return fail(error.message(), doneToken);
    }
    tokens_.done(doneToken, doneStatus(last, false), command);
    return Outcome::Done;
}

Session::Outcome Session::systemVariables(std::string_view statement, DoneToken doneToken, bool last)
{
    auto words = BatchText::leadingWords(statement, 64);
    std::vector<ResultColumn> columns;
    std::vector<sql::Value> values;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == ",")
            continue;
        if (words[i] == "@@version")
            values.emplace_back("Microsoft SQL Server 2008 R2 (RTM) - 10.50.1600.1 (X64) (Pensora embedded server)");
        else if (words[i] == "@@spid")
            values.emplace_back(static_cast<std::int64_t>(statistics_.requests % 32000 + 51));
        else if (words[i] == "@@trancount")
            values.emplace_back(transactionCount_);
        else if (words[i] == "@@servername")
            values.emplace_back(settings_.serverName);
        else if (words[i] == "@@language")
            values.emplace_back(std::string(language));
        else
            return runOnServer(statement, words, doneToken, last);
        columns.push_back({"", values.back().type() == sql::ValueType::Integer
                                   ? TypeInfo{TypeInfo::Kind::Int}
                                   : TypeInfo{TypeInfo::Kind::NVarChar, 128}});
    }
    tokens_.columnMetadata(columns);
    std::vector<const sql::Value*> row;
    for (const auto& value : values)
        row.push_back(&value);
    tokens_.row(columns, row);
    ++statistics_.rowsSent;
    tokens_.done(doneToken, doneStatus(last, true), DoneCommand::Select, 1);
    return Outcome::Done;
}

void Session::rpc(const Message& message)
{
    auto calls = decodeRpcRequest(message.payload, version_);
    for (size_t i = 0; i < calls.size(); ++i) {
        auto outcome = runCall(calls[i], i + 1 == calls.size());
        if (outcome != Outcome::Done)
            break;
    }
    endResponse();
}

Session::Outcome Session::runCall(const RpcCall& call, bool last)
{
    std::optional<sql::Value> handle;
    Outcome outcome = callProcedure(call, handle);
    endProcedure(call, outcome, last, handle ? &*handle : nullptr);
    return outcome;
}

// One procedure call's statements and tokens, without its end; `handle` is set to the handle a
// statement was prepared under.
Session::Outcome Session::callProcedure(const RpcCall& call, std::optional<sql::Value>& handle)
{
    ProcId procedure = procedureOf(call);
    const auto& parameters = call.parameters;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (!parameters[i].supported)
            return fail("The embedded server cannot take parameter " +
                            (parameters[i].name.empty() ? std::to_string(i + 1) : parameters[i].name) + " of type " +
                            parameters[i].type.name() + ".",
                        DoneToken::DoneInProc);
    auto needs = [&](size_t count) { return parameters.size() >= count; };
    switch (procedure) {
    case ProcId::ExecuteSql:
        if (!needs(1))
            break;
        return runPrepared({textOf(parameters[0]), needs(2) ? BatchText::declaredParameters(textOf(parameters[1]))
                                                             : std::vector<std::string>{}},
                           parameters, 2);
    case ProcId::Prepare:
    case ProcId::PrepExec: {
        if (!needs(3))
            break;
        std::int64_t id = nextHandle_++;
        const Prepared& prepared = prepared_[id] = {textOf(parameters[2]),
                                                    BatchText::declaredParameters(textOf(parameters[1]))};
        handle = sql::Value(id);
        return procedure == ProcId::PrepExec ? runPrepared(prepared, parameters, 3) : Outcome::Done;
    }
    case ProcId::Execute: {
        if (!needs(1))
            break;
        auto found = prepared_.find(parameters[0].value.toInteger().value_or(0));
        if (found == prepared_.end())
            return fail("Could not find prepared statement with handle " + textOf(parameters[0]) + ".",
                        DoneToken::DoneInProc);
        return runPrepared(found->second, parameters, 1);
    }
    case ProcId::Unprepare:
        if (needs(1))
            prepared_.erase(parameters[0].value.toInteger().value_or(0));
        return Outcome::Done;
    default:
        return fail("Could not find stored procedure '" +
                        (call.procName.empty() ? std::string(procedureName(procedure)) : call.procName) + "'.",
                    DoneToken::DoneInProc);
    }
    return fail(std::string("Procedure or function '") + procedureName(procedure) +
                    "' expects parameters, which were not supplied.",
                DoneToken::DoneInProc);
}

Session::Outcome Session::runPrepared(const Prepared& prepared, const std::vector<RpcParameter>& values,
                                      size_t firstValue)
{
    ++statistics_.statements;
    std::map<std::string, std::string> literals;
    for (size_t i = firstValue; i < values.size(); ++i) {
        const RpcParameter& parameter = values[i];
        if (parameter.output)
            return fail("The embedded server cannot return output parameters of a statement.", DoneToken::DoneInProc);
        std::string name = parameter.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.empty() && i - firstValue < prepared.parameters.size())
            name = prepared.parameters[i - firstValue];
        literals[name] = BatchText::literal(parameter.value, isUnicode(parameter.type));
    }
    std::string statement = BatchText::withParameters(prepared.statement, literals);
    auto words = BatchText::leadingWords(statement, 8);
    if (words.empty()) {
        tokens_.done(DoneToken::DoneInProc, doneStatus(false, false), DoneCommand::None);
        return Outcome::Done;
    }
    return runOnServer(statement, words, DoneToken::DoneInProc, false);
}

void Session::endProcedure(const RpcCall& call, Outcome outcome, bool last, const sql::Value* handle)
{
    if (outcome == Outcome::Cancelled)
        return;
    tokens_.returnStatus(outcome == Outcome::Done ? 0 : -6);
    if (handle) {
        std::string name = call.parameters.empty() ? std::string("@handle") : call.parameters[0].name;
        tokens_.returnValue(0, name, TypeInfo{TypeInfo::Kind::Int}, *handle);
    }
    std::uint16_t status = last ? DoneStatus::Final : DoneStatus::More;
    if (outcome == Outcome::Failed)
        status |= DoneStatus::Error;
    tokens_.done(DoneToken::DoneProc, status, DoneCommand::Execute);
}

void Session::transactionRequest(const Message& message)
{
    auto request = decodeTransactionRequest(message.payload, version_);
    try {
        switch (request.kind) {
        case TransactionRequest::Kind::Begin:
            if (transactionCount_ == 0)
                beginTransaction();
            else
                ++transactionCount_;
            break;
        case TransactionRequest::Kind::Commit:
        case TransactionRequest::Kind::Rollback:
            if (transactionCount_ == 0) {
                fail(request.kind == TransactionRequest::Kind::Commit
                         ? "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."
                         : "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.",
                     DoneToken::Done);
                endResponse();
                return;
            }
            request.kind == TransactionRequest::Kind::Commit ? commitTransaction() : rollbackTransaction();
            if (request.beginNext)
                beginTransaction();
            break;
        default:
            fail("The embedded server does not take this transaction-manager request.", DoneToken::Done);
            endResponse();
            return;
        }
    } catch (const sql::SqlError& error) {
        fail(error.message(), DoneToken::Done);
        endResponse();
        return;
    }
    tokens_.done(DoneToken::Done, DoneStatus::Final, DoneCommand::None);
    endResponse();
}

void Session::beginTransaction()
{
    server_->beginTransaction();
    transactionCount_ = 1;
    transactionDescriptor_ = newTransactionDescriptor();
    tokens_.envChangeTransaction(EnvChange::BeginTransaction, transactionDescriptor_);
}

void Session::commitTransaction()
{
    transactionCount_ = 0;
    server_->commit();
    tokens_.envChangeTransaction(EnvChange::CommitTransaction, transactionDescriptor_);
    transactionDescriptor_ = 0;
}

void Session::rollbackTransaction()
{
    transactionCount_ = 0;
    server_->rollback();
    tokens_.envChangeTransaction(EnvChange::RollbackTransaction, transactionDescriptor_);
    transactionDescriptor_ = 0;
}

void Session::flushIfFull()
{
    if (tokens_.bytes().size() < packetSize_)
        return;
    packets_.write(tokens_.bytes());
    tokens_.clear();
}

void Session::endResponse()
{
    packets_.write(tokens_.bytes());
    tokens_.clear();
    packets_.endMessage();
}

}  // namespace pensora::tds
