#include "sql/OdbcConnection.h"

#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "sql/Utf8.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace pensora::sql {

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC's wide characters are UTF-16 code units");

namespace {

std::string fromUtf16(const SQLWCHAR* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool wordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Masks every stand-alone occurrence of the password; one inside a longer word of the message
// ("x" in "exist") is the message's own text, not the password.
void maskPassword(std::string& text, const std::string& password)
{
    const std::string mask = "********";
    for (size_t at = text.find(password); at != std::string::npos;) {
        size_t end = at + password.size();
        bool standsAlone = (at == 0 || !wordCharacter(text[at - 1]) || !wordCharacter(password.front())) &&
                           (end == text.size() || !wordCharacter(text[end]) || !wordCharacter(password.back()));
        if (standsAlone) {
            text.replace(at, password.size(), mask);
            at = text.find(password, at + mask.size());
        } else {
            at = text.find(password, at + 1);
        }
    }
}

constexpr std::string_view lostConnection = "The connection to the server was lost.";
constexpr std::string_view noAnswer = "The server did not answer in time.";
// The longest a statement may wait for the server's answer before the run ends with noAnswer.
constexpr SQLULEN statementTimeoutSeconds = 600;

bool connectionDead(SQLHDBC connection)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return succeeded(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

// Every diagnostic record of a handle, one a line, as the driver worded it. `connection`, when
// given, is asked whether it died: a driver may word the failure that finds it dead vaguely.
std::string diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& password,
                        SQLHDBC connection = nullptr)
{
    std::string joined;
    bool lost = false;
    bool late = false;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &nativeError, message,
                                     static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!succeeded(rc))
            break;
        std::string line(reinterpret_cast<const char*>(message));
        if (line.empty())
            continue;
        std::string_view sqlState(reinterpret_cast<const char*>(state));
        // FreeTDS words its own failures with the DB-Library numbers: 20004 read failed, 20006
        // write failed, 20017 unexpected end of the stream; 20003 timed out.
        lost = lost || sqlState == "08S01" || nativeError == 20004 || nativeError == 20006 || nativeError == 20017;
        late = late || sqlState == "HYT00" || sqlState == "HYT01" || nativeError == 20003;
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    if (joined.empty())
        joined = "The ODBC driver reported a failure without a message.";
    lost = lost || (connection && connectionDead(connection));
    // A lost connection and a server that stopped answering are told in the operator's words
    // first; the driver's own lines follow for whoever looks further.
    if (lost)
        joined = std::string(lostConnection) + "\n" + joined;
    else if (late)
        joined = std::string(noAnswer) + "\n" + joined;
    if (!password.empty())
        maskPassword(joined, password);
    return joined;
}

// One "key=value" attribute of a connection string: its key lower-cased, its value without
// braces, and its text as written (without the closing ';').
struct Attribute {
    std::string key;
    std::string value;
    std::string_view text;
};

std::vector<Attribute> attributes(std::string_view text)
{
    std::vector<Attribute> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t equals = text.find('=', at);
        if (equals == std::string_view::npos) {
            found.push_back({{}, {}, text.substr(at)});
            break;
        }
        Attribute attribute;
        for (char c : text.substr(at, equals - at))
            if (!std::isspace(static_cast<unsigned char>(c)))
                attribute.key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t cursor = equals + 1;
        if (cursor < text.size() && text[cursor] == '{') {
            for (++cursor; cursor < text.size(); ++cursor) {
                if (text[cursor] == '}' && cursor + 1 < text.size() && text[cursor + 1] == '}') {
                    attribute.value += '}';
                    ++cursor;
                } else if (text[cursor] == '}') {
                    ++cursor;
                    break;
                } else {
                    attribute.value += text[cursor];
                }
            }
        }
        size_t semicolon = text.find(';', cursor);
        size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
        if (equals + 1 >= text.size() || text[equals + 1] != '{')
            attribute.value = std::string(text.substr(equals + 1, end - equals - 1));
        attribute.text = text.substr(at, end - at);
        found.push_back(std::move(attribute));
        at = end + 1;
    }
    return found;
}

std::string attributeValue(std::string_view text, std::initializer_list<std::string_view> keys)
{
    for (const auto& attribute : attributes(text))
        for (auto key : keys)
            if (attribute.key == key)
                return attribute.value;
    return {};
}

// FreeTDS takes the client's character set from the process's locale, so a program started in
// the C locale would send its UTF-8 text as Latin-1 and read Latin-1 back. The program's text is
// UTF-8 whatever the locale; other drivers ignore the attribute or have no such choice.
std::string withClientCharset(std::string text)
{
    std::string driver = attributeValue(text, {"driver"});
    std::transform(driver.begin(), driver.end(), driver.begin(), [](unsigned char c) { return std::tolower(c); });
    bool freeTds = driver == "sql server" || driver.find("freetds") != std::string::npos ||
                   driver.find("tdsodbc") != std::string::npos;
    if (freeTds && attributeValue(text, {"clientcharset"}).empty())
        text += "ClientCharset=UTF-8;";
    return text;
}

// ODBC lets the first of DRIVER and DSN decide and ignores the other; FreeTDS instead refuses a
// string that holds both ("dsn=’’;" closes every connection string of the savings-bank server).
// So a DSN that follows a DRIVER is left out of what the driver sees.
std::string withoutIgnoredDsn(std::string_view text)
{
    std::string kept;
    bool driverSeen = false;
    for (const auto& attribute : attributes(text)) {
        if (attribute.key == "driver")
            driverSeen = true;
        if (attribute.key == "dsn" && driverSeen)
            continue;
        kept += std::string(attribute.text) + ";";
    }
    return kept;
}

ValueType valueTypeOf(SQLSMALLINT sqlType, SQLSMALLINT scale, SQLULEN precision)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ValueType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return scale == 0 && precision > 0 && precision <= 18 ? ValueType::Integer : ValueType::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ValueType::Decimal;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        return ValueType::DateTime;
    default:
        return ValueType::Text;
    }
}

}  // namespace

std::string braceQuoted(std::string_view value, std::string_view what)
{
    if (value.find('}') != std::string_view::npos)
        throw SqlError(std::string(what) +
                       " holds '}', which the SQL Server driver cannot take in a login without changing it; "
                       "change it on the server to one without '}'.");
    bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    if (value.find_first_of(";{=") == std::string_view::npos && !blankAtEnd)
        return std::string(value);
    return "{" + std::string(value) + "}";
}

// One statement handle, freed when it goes out of scope.
class OdbcConnection::Statement {
public:
    Statement(SQLHDBC connection, const std::string& password) : connection_(connection), password_(password)
    {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_)))
            throw SqlError(diagnostics(SQL_HANDLE_DBC, connection, password));
        SQLSetStmtAttr(handle_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(statementTimeoutSeconds), 0);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Runs the text; false when it ran and affected nothing (SQL_NO_DATA). Statements go through
    // the narrow entry point as UTF-8: the driver manager's conversion of wide statements for
    // drivers without wide entry points keeps only Latin-1.
    bool run(std::string_view text)
    {
        std::string narrow(text);
        SQLRETURN rc = SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(narrow.data()), static_cast<SQLINTEGER>(narrow.size()));
        if (rc == SQL_NO_DATA)
            return false;
        check(rc, text);
        return true;
    }

    // Prepares the text for runs with bound parameters (OdbcConnection::PreparedRun).
    void prepare(std::string_view text)
    {
        std::string narrow(text);
        check(SQLPrepare(handle_, reinterpret_cast<SQLCHAR*>(narrow.data()), static_cast<SQLINTEGER>(narrow.size())),
              text);
    }
    SQLHSTMT get() const { return handle_; }

    long long rowCount() const
    {
        SQLLEN count = -1;
        return succeeded(SQLRowCount(handle_, &count)) ? static_cast<long long>(count) : -1;
    }

    void check(SQLRETURN rc, std::string_view text) const
    {
        if (!succeeded(rc))
            throw SqlError(diagnostics(SQL_HANDLE_STMT, handle_, password_, connection_), std::string(text));
    }

    // Steps past results without columns (row counts of earlier statements of a batch).
    // False when no result with columns follows.
    bool moveToRows(std::string_view text)
    {
        for (;;) {
            SQLSMALLINT count = 0;
            check(SQLNumResultCols(handle_, &count), text);
            if (count > 0)
                return true;
            SQLRETURN rc = SQLMoreResults(handle_);
            if (rc == SQL_NO_DATA)
                return false;
            check(rc, text);
        }
    }

    // Reads the rest of the statement's results so that errors of later parts of a batch surface.
    void drain(std::string_view text)
    {
        for (;;) {
            SQLRETURN rc = SQLMoreResults(handle_);
            if (rc == SQL_NO_DATA)
                return;
            check(rc, text);
        }
    }

    std::vector<Column> describe(std::string_view text)
    {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(handle_, &count), text);
        std::vector<Column> columns;
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
            SQLCHAR name[512] = {};
            SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
            SQLULEN precision = 0;
            check(SQLDescribeCol(handle_, i, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength, &sqlType,
                                 &precision, &scale, &nullable),
                  text);
            columns.push_back({reinterpret_cast<const char*>(name), valueTypeOf(sqlType, scale, precision)});
        }
        return columns;
    }

    // The next row's values, or false at the end.
    bool fetch(const std::vector<Column>& columns, std::vector<Value>& row, std::string_view text)
    {
        SQLRETURN rc = SQLFetch(handle_);
        if (rc == SQL_NO_DATA)
            return false;
        check(rc, text);
        row.clear();
        for (size_t i = 0; i < columns.size(); ++i)
            row.push_back(read(static_cast<SQLUSMALLINT>(i + 1), columns[i].type, text));
        return true;
    }

private:
    Value read(SQLUSMALLINT column, ValueType type, std::string_view text)
    {
        SQLLEN indicator = 0;
        switch (type) {
        case ValueType::Integer: {
            std::int64_t number = 0;
            check(SQLGetData(handle_, column, SQL_C_SBIGINT, &number, sizeof number, &indicator), text);
            return indicator == SQL_NULL_DATA ? Value() : Value(number);
        }
        case ValueType::Decimal: {
            double number = 0;
            check(SQLGetData(handle_, column, SQL_C_DOUBLE, &number, sizeof number, &indicator), text);
            return indicator == SQL_NULL_DATA ? Value() : Value(number);
        }
        case ValueType::DateTime: {
            SQL_TIMESTAMP_STRUCT stamp{};
            check(SQLGetData(handle_, column, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &indicator), text);
            if (indicator == SQL_NULL_DATA)
                return {};
            return Value(DateTime{stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second});
        }
        default:
            return readText(column, text);
        }
    }

    // Text is fetched as UTF-16 whatever the column's character type, so that the driver, which
    // knows the server's character set, does the conversion.
    Value readText(SQLUSMALLINT column, std::string_view text)
    {
        std::vector<SQLWCHAR> buffer(4096);
        std::vector<SQLWCHAR> whole;
        for (;;) {
            SQLLEN indicator = 0;
            SQLRETURN rc = SQLGetData(handle_, column, SQL_C_WCHAR, buffer.data(),
                                      static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, text);
            if (indicator == SQL_NULL_DATA)
                return {};
            size_t room = buffer.size() - 1;
            size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(SQLWCHAR) > room
                             ? room
                             : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
            whole.insert(whole.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        return Value(fromUtf16(whole.data(), whole.size()));
    }

    SQLHDBC connection_;
    SQLHSTMT handle_ = nullptr;
    const std::string& password_;
};

namespace {

class BufferedResultSet : public ResultSet {
public:
    BufferedResultSet(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }

    bool empty() const override { return rows_.empty(); }
    bool atEnd() const override { return current_ >= rows_.size(); }
    void next() override
    {
        if (current_ < rows_.size())
            ++current_;
    }
    const std::vector<Column>& columns() const override { return columns_; }
    const Value& value(size_t column) const override
    {
        if (atEnd())
            throw SqlError("There is no current row: the result set is at its end.");
        if (column >= columns_.size())
            throw SqlError("The result set has no column " + std::to_string(column) + ".");
        return rows_[current_][column];
    }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<Value>> rows_;
    size_t current_ = 0;
};

}  // namespace

OdbcConnection::OdbcConnection(std::string_view connectionString)
    : password_(attributeValue(connectionString, {"pwd", "password"}))
{
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_)))
        throw SqlError("The ODBC driver manager cannot be started.");
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
        std::string message = diagnostics(SQL_HANDLE_ENV, environment_, password_);
        SQLFreeHandle(SQL_HANDLE_ENV, environment_);
        throw SqlError(message);
    }
    // A mistyped server name should fail within a bearable wait, not the driver's own minute or more.
    SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(20)), 0);
    std::string text = withClientCharset(withoutIgnoredDsn(connectionString));
    SQLCHAR completed[2048] = {};
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc = SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                    static_cast<SQLSMALLINT>(text.size()), completed,
                                     static_cast<SQLSMALLINT>(std::size(completed)), &completedLength,
                                     SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        std::string message = diagnostics(SQL_HANDLE_DBC, connection_, password_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
        SQLFreeHandle(SQL_HANDLE_ENV, environment_);
        throw SqlError(message);
    }
    SQLCHAR dbms[128] = {};
    SQLSMALLINT dbmsLength = 0;
    if (succeeded(SQLGetInfo(connection_, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength)))
        unicodeLiterals_ = std::string_view(reinterpret_cast<const char*>(dbms)).find("SQL Server") != std::string_view::npos;
}

OdbcConnection::~OdbcConnection()
{
    if (inTransaction_) {
        SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
        SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    SQLDisconnect(connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

long long OdbcConnection::doExecute(std::string_view statement)
{
    Statement handle(connection_, password_);
    if (!handle.run(statement))
        return 0;
    long long count = handle.rowCount();
    handle.drain(statement);
    return count;
}

std::unique_ptr<ResultSet> OdbcConnection::doQuery(std::string_view statement)
{
    Statement handle(connection_, password_);
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    if (handle.run(statement) && handle.moveToRows(statement)) {
        columns = handle.describe(statement);
        std::vector<Value> row;
        while (handle.fetch(columns, row, statement))
            rows.push_back(row);
        handle.drain(statement);
    }
    return std::make_unique<BufferedResultSet>(std::move(columns), std::move(rows));
}

void OdbcConnection::beginTransaction()
{
    if (inTransaction_)
        throw SqlError("A transaction is already open on this connection.");
    SQLRETURN rc =
        SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!succeeded(rc))
        throw SqlError(diagnostics(SQL_HANDLE_DBC, connection_, password_, connection_));
    inTransaction_ = true;
}

void OdbcConnection::commit() { endTransaction(true); }

void OdbcConnection::rollback() { endTransaction(false); }

void OdbcConnection::endTransaction(bool commit)
{
    if (!inTransaction_)
        throw SqlError("No transaction is open on this connection.");
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_, commit ? SQL_COMMIT : SQL_ROLLBACK);
    std::string failure = succeeded(rc) ? std::string() : diagnostics(SQL_HANDLE_DBC, connection_, password_, connection_);
    SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    inTransaction_ = false;
    if (!failure.empty())
        throw SqlError(failure);
}

// Text goes in as UTF-8 through the narrow type, as statements are sent: varchar, or nvarchar when
// it holds characters outside ASCII and the server takes Unicode literals (a literal would be
// N'...'); whole numbers as bigint, other numbers as double. The values of a run are bound afresh
// and live until its SQLExecute.
class OdbcConnection::PreparedRun : public PreparedStatement {
public:
    PreparedRun(OdbcConnection& connection, std::string_view statement)
        : connection_(connection), statement_(statement), handle_(connection.connection_, connection.password_)
    {
        handle_.prepare(statement_);
    }

    long long execute(const std::vector<Value>& values) override
    {
        SQLHSTMT h = handle_.get();
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        std::vector<Bound> bound(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            bind(static_cast<SQLUSMALLINT>(i + 1), values[i], bound[i]);
        SQLRETURN rc = SQLExecute(h);
        long long count = 0;
        if (rc != SQL_NO_DATA) {
            if (!succeeded(rc)) {
                std::string message =
                    diagnostics(SQL_HANDLE_STMT, h, connection_.password_, connection_.connection_);
                SQLFreeStmt(h, SQL_CLOSE);
                std::string shown = withLiterals(statement_, values);
                throw SqlError(message, connection_.unicodeLiterals_ ? withUnicodeLiterals(shown) : shown);
            }
            count = handle_.rowCount();
        }
        SQLFreeStmt(h, SQL_CLOSE);
        return count;
    }

private:
    struct Bound {
        std::string text;
        std::int64_t integer = 0;
        double real = 0;
        SQLLEN indicator = 0;
    };

    void bind(SQLUSMALLINT index, const Value& value, Bound& out)
    {
        SQLHSTMT h = handle_.get();
        SQLRETURN rc;
        switch (value.type()) {
        case ValueType::Null:
            out.indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(h, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &out.indicator);
            break;
        case ValueType::Integer:
            out.integer = *value.toInteger();
            rc = SQLBindParameter(h, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &out.integer, 0,
                                  &out.indicator);
            break;
        case ValueType::Decimal:
            out.real = *value.toDouble();
            rc = SQLBindParameter(h, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &out.real, 0,
                                  &out.indicator);
            break;
        default: {
            out.text = value.toText();
            bool wide = connection_.unicodeLiterals_ &&
                        std::any_of(out.text.begin(), out.text.end(), [](char c) { return (c & 0x80) != 0; });
            out.indicator = static_cast<SQLLEN>(out.text.size());
            SQLULEN size = std::max<SQLULEN>(1, wide ? utf8Length(out.text) : out.text.size());
            rc = SQLBindParameter(h, index, SQL_PARAM_INPUT, SQL_C_CHAR, wide ? SQL_WVARCHAR : SQL_VARCHAR, size, 0,
                                  out.text.data(), out.indicator, &out.indicator);
        }
        }
        handle_.check(rc, statement_);
    }

    OdbcConnection& connection_;
    std::string statement_;
    Statement handle_;
};

std::unique_ptr<PreparedStatement> OdbcConnection::doPrepare(std::string_view statement)
{
    return std::make_unique<PreparedRun>(*this, statement);
}

}  // namespace pensora::sql
