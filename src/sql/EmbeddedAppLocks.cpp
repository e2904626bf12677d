#include "sql/EmbeddedAppLocks.h"

#include "sql/AppLockStatements.h"
#include "sql/SqlError.h"
#include "sql/SqlTokenizer.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace pensora::sql {

namespace {

// A result computed by the server itself rather than read from SQLite.
class ComputedRows : public ResultSet {
public:
    ComputedRows(std::vector<Column> columns, std::vector<std::vector<Value>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }
    bool empty() const override { return rows_.empty(); }
    bool atEnd() const override { return current_ >= rows_.size(); }
    void next() override { current_ += current_ < rows_.size(); }
    const std::vector<Column>& columns() const override { return columns_; }
    const Value& value(size_t column) const override
    {
        if (atEnd() || column >= columns_.size())
            throw SqlError("No current row, or no column " + std::to_string(column) + ".");
        return rows_[current_][column];
    }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<Value>> rows_;
    size_t current_ = 0;
};

std::unique_ptr<ResultSet> noResult()
{
    return std::make_unique<ComputedRows>(std::vector<Column>{}, std::vector<std::vector<Value>>{});
}

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isVariable(const SqlToken& token) { return token.isWord() && token.text.size() > 1 && token.text[0] == '@'; }

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

[[noreturn]] void refuse(const std::string& message, std::string_view text)
{
    throw SqlError(message, std::string(text));
}

std::string syntaxNear(const std::vector<SqlToken>& tokens, size_t at)
{
    return "Incorrect syntax near '" + (at < tokens.size() ? tokens[at].text : std::string("end of batch")) + "'.";
}

// Matches the holders query with any resource; the resource is the middle of its LIKE pattern.
std::optional<std::string> holdersResource(const std::vector<SqlToken>& tokens)
{
    static const std::string marker = "\x01";
    static const std::vector<SqlToken> pattern = SqlTokenizer::tokenize(AppLockStatements::holders(marker));
    if (tokens.size() != pattern.size())
        return std::nullopt;
    std::optional<std::string> resource;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& want = pattern[i];
        const SqlToken& got = tokens[i];
        if (want.kind != got.kind)
            return std::nullopt;
        size_t at = want.kind == SqlToken::Kind::String ? want.text.find(marker) : std::string::npos;
        if (at != std::string::npos) {
            size_t tail = want.text.size() - at - marker.size();
            if (got.text.size() < at + tail || got.text.compare(0, at, want.text, 0, at) != 0 ||
                got.text.compare(got.text.size() - tail, tail, want.text, at + marker.size(), tail) != 0)
                return std::nullopt;
            resource = got.text.substr(at, got.text.size() - at - tail);
        } else if (want.isWord() ? !sameWord(want.text, got.text) : want.text != got.text) {
            return std::nullopt;
        }
    }
    return resource;
}

std::optional<std::string> contextInfo(const std::vector<SqlToken>& tokens, std::string_view text)
{
    if (tokens.size() < 2 || !tokens[0].isKeyword("set") || !tokens[1].isKeyword("context_info"))
        return std::nullopt;
    bool binary = tokens.size() == 4 && tokens[2].kind == SqlToken::Kind::Number && tokens[2].text == "0" &&
                  tokens[3].isWord() && !tokens[3].spaceBefore && (tokens[3].text[0] == 'x' || tokens[3].text[0] == 'X');
    if (!binary)
        refuse(syntaxNear(tokens, 2), text);
    std::string digits = tokens[3].text.substr(1);
    if (digits.size() % 2)
        digits.insert(0, "0");
    if (digits.size() > 256)
        refuse("SET CONTEXT_INFO takes at most 128 bytes.", text);
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        auto nibble = [&](char c) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                refuse(syntaxNear(tokens, 3), text);
            return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        };
        bytes += static_cast<char>(nibble(digits[i]) * 16 + nibble(digits[i + 1]));
    }
    return bytes;
}

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

// FNV-1a: the same file name for a resource in every process.
std::string resourceHash(std::string_view resource)
{
    unsigned long long hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : resource) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

struct flock wholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

// EXEC [@v =] sp_getapplock | sp_releaseapplock @Name = value, ... with the named arguments.
struct EmbeddedAppLocks::Call {
    std::string procedure;  // lower-cased
    std::map<std::string, std::pair<std::string, SqlToken>> arguments;  // name as written, value; by lower-cased name
    bool returnsStatus = false;  // DECLARE @v int; EXEC @v = ...; SELECT @v
    bool assignsStatus = false;

    static std::optional<Call> parse(const std::vector<SqlToken>& tokens, std::string_view text)
    {
        Call call;
        size_t i = 0;
        std::string variable;
        if (tokens[0].isKeyword("declare")) {
            if (tokens.size() < 5 || !isVariable(tokens[1]) || !tokens[2].isKeyword("int") || !tokens[3].isSymbol(";"))
                return std::nullopt;
            variable = tokens[1].text;
            i = 4;
        }
        if (!(tokens[i].isKeyword("exec") || tokens[i].isKeyword("execute")))
            return std::nullopt;
        ++i;
        size_t assignedAt = i;
        if (i + 1 < tokens.size() && isVariable(tokens[i]) && tokens[i + 1].isSymbol("="))
            i += 2;
        if (i >= tokens.size() || !tokens[i].isName())
            return std::nullopt;
        call.procedure = lowerCased(tokens[i].text);
        if (call.procedure != "sp_getapplock" && call.procedure != "sp_releaseapplock")
            return std::nullopt;
        if (i > assignedAt) {
            if (!sameWord(tokens[assignedAt].text, variable))
                refuse("Must declare the scalar variable \"" + tokens[assignedAt].text + "\".", text);
            call.assignsStatus = true;
        }
        i = call.readArguments(tokens, i + 1, text);
        if (!variable.empty()) {
            bool selects = i + 3 == tokens.size() && tokens[i].isSymbol(";") && tokens[i + 1].isKeyword("select") &&
                      sameWord(tokens[i + 2].text, variable);
            if (!selects)
                refuse(syntaxNear(tokens, i), text);
            call.returnsStatus = true;
        } else if (i != tokens.size()) {
            refuse(syntaxNear(tokens, i), text);
        }
        return call;
    }

    // Reads "@Name = value" pairs separated by commas from `i`; returns where they end.
    size_t readArguments(const std::vector<SqlToken>& tokens, size_t i, std::string_view text)
    {
        while (i < tokens.size() && !tokens[i].isSymbol(";")) {
            if (!arguments.empty()) {
                if (!tokens[i].isSymbol(","))
                    refuse(syntaxNear(tokens, i), text);
                ++i;
            }
            if (i + 2 >= tokens.size() || !isVariable(tokens[i]) || !tokens[i + 1].isSymbol("="))
                refuse(syntaxNear(tokens, std::min(i + 1, tokens.size())), text);
            std::string name = tokens[i].text;
            i += 2;
            SqlToken value = tokens[i];
            if (value.isSymbol("-") && i + 1 < tokens.size() && tokens[i + 1].kind == SqlToken::Kind::Number) {
                value = tokens[++i];
                value.text.insert(0, "-");
            } else if (value.kind == SqlToken::Kind::Symbol || value.kind == SqlToken::Kind::Identifier) {
                refuse(syntaxNear(tokens, i), text);
            }
            ++i;
            if (!arguments.emplace(lowerCased(name), std::pair(name, value)).second)
                refuse("Procedure or function " + procedure + " has too many arguments specified.", text);
        }
        return i;
    }

    const SqlToken* argument(const std::string& name) const
    {
        auto found = arguments.find(lowerCased("@" + name));
        return found == arguments.end() ? nullptr : &found->second.second;
    }
};

EmbeddedAppLocks::EmbeddedAppLocks(std::filesystem::path serverFile)
    : serverFile_(std::move(serverFile)), host_(hostName())
{
}

EmbeddedAppLocks::~EmbeddedAppLocks()
{
    for (auto& [resource, held] : held_)
        close(held.descriptor);
}

std::optional<std::unique_ptr<ResultSet>> EmbeddedAppLocks::run(const std::vector<SqlToken>& all,
                                                                 std::string_view text)
{
    // Every statement passes here: anything not starting like a lock statement leaves at once.
    if (all.empty() || !(all[0].isKeyword("declare") || all[0].isKeyword("exec") || all[0].isKeyword("execute") ||
                         all[0].isKeyword("set") || (all[0].isKeyword("select") && all.size() <= 64)))
        return std::nullopt;
    std::vector<SqlToken> tokens = all;
    while (!tokens.empty() && tokens.back().isSymbol(";"))
        tokens.pop_back();
    if (tokens.empty())
        return std::nullopt;
    if (auto context = contextInfo(tokens, text)) {
        describe(std::move(*context));
        return noResult();
    }
    if (auto resource = holdersResource(tokens))
        return holders(*resource);
    if (auto parsed = Call::parse(tokens, text))
        return call(*parsed, text);
    return std::nullopt;
}

std::unique_ptr<ResultSet> EmbeddedAppLocks::call(const Call& call, std::string_view text)
{
    static const std::map<std::string, std::vector<std::string>> parameters = {
        {"sp_getapplock", {"@resource", "@lockmode", "@lockowner", "@locktimeout", "@dbprincipal"}},
        {"sp_releaseapplock", {"@resource", "@lockowner", "@dbprincipal"}},
    };
    const auto& known = parameters.at(call.procedure);
    for (const auto& [name, argument] : call.arguments)
        if (std::find(known.begin(), known.end(), name) == known.end())
            refuse(argument.first + " is not a parameter for procedure " + call.procedure + ".", text);
    auto required = [&](const std::string& name) -> const SqlToken& {
        const SqlToken* value = call.argument(name);
        if (!value)
            refuse("Procedure or function '" + call.procedure + "' expects parameter '@" + name +
                       "', which was not supplied.",
                   text);
        return *value;
    };
    const std::string& resource = required("Resource").text;
    if (resource.empty() || resource.size() > 255)
        refuse("The resource name of " + call.procedure + " must hold 1 to 255 characters.", text);
    const SqlToken* owner = call.argument("LockOwner");
    if (!owner || !sameWord(owner->text, "Session"))
        refuse("The embedded server keeps only application locks owned by the session (@LockOwner = 'Session').",
               text);
    int status = AppLockStatements::Granted;
    if (call.procedure == "sp_getapplock") {
        if (!sameWord(required("LockMode").text, "Exclusive"))
            refuse("The embedded server keeps only exclusive application locks (@LockMode = 'Exclusive').", text);
        const SqlToken* timeout = call.argument("LockTimeout");
        long long milliseconds = -1;
        if (timeout && timeout->kind == SqlToken::Kind::Number)
            milliseconds = std::strtoll(timeout->text.c_str(), nullptr, 10);
        // Waiting without end would hang the program behind a forgotten lock.
        if (milliseconds < 0 || milliseconds > 600000)
            refuse("The embedded server waits for an application lock at most 600000 ms: give @LockTimeout.", text);
        status = acquire(resource, milliseconds);
    } else {
        release(resource, text);
    }
    if (!call.returnsStatus)
        return noResult();
    Value value = call.assignsStatus ? Value(status) : Value();
    return std::make_unique<ComputedRows>(std::vector<Column>{{"", ValueType::Integer}},
                                          std::vector<std::vector<Value>>{{value}});
}

int EmbeddedAppLocks::acquire(const std::string& resource, long long timeoutMs)
{
    if (auto found = held_.find(resource); found != held_.end()) {
        ++found->second.count;
        return AppLockStatements::Granted;
    }
    auto file = lockFile(resource);
    int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        throw SqlError("Cannot open the lock file " + file.string() + ": " + std::strerror(errno));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (bool waited = false;; waited = true) {
        struct flock lock = wholeFile(F_WRLCK);
        if (fcntl(descriptor, F_OFD_SETLK, &lock) == 0) {
            held_[resource] = {descriptor, 1};
            writeHolder(descriptor);
            return waited ? AppLockStatements::GrantedAfterWait : AppLockStatements::Granted;
        }
        int error = errno;
        if ((error != EAGAIN && error != EACCES && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            close(descriptor);
            if (error == EAGAIN || error == EACCES || error == EINTR)
                return AppLockStatements::TimedOut;
            throw SqlError("Cannot lock " + file.string() + ": " + std::strerror(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void EmbeddedAppLocks::release(const std::string& resource, std::string_view text)
{
    auto found = held_.find(resource);
    if (found == held_.end())
        refuse("Cannot release the application lock (Database Principal: 'public', Resource: '" + resource +
                   "') because it is not currently held.",
               text);
    if (--found->second.count > 0)
        return;
    // Emptied first, so that the file never names a holder that has gone.
    if (ftruncate(found->second.descriptor, 0) != 0) {
        // The lock still ends with the descriptor; a stale name is read only while someone holds it.
    }
    close(found->second.descriptor);
    held_.erase(found);
}

std::unique_ptr<ResultSet> EmbeddedAppLocks::holders(const std::string& resource)
{
    std::vector<Column> columns = {{"host_name", ValueType::Text}, {"", ValueType::Text}};
    std::vector<std::vector<Value>> rows;
    int descriptor = open(lockFile(resource).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        struct flock probe = wholeFile(F_WRLCK);
        if (fcntl(descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
            char buffer[1024];
            ssize_t length = pread(descriptor, buffer, sizeof buffer, 0);
            std::string content(buffer, static_cast<size_t>(std::max<ssize_t>(length, 0)));
            size_t newline = content.find('\n');
            rows.push_back({content.substr(0, newline),
                            newline == std::string::npos ? std::string() : content.substr(newline + 1)});
        }
        close(descriptor);
    }
    return std::make_unique<ComputedRows>(std::move(columns), std::move(rows));
}

void EmbeddedAppLocks::describe(std::string context)
{
    context_ = std::move(context);
    for (const auto& [resource, held] : held_)
        writeHolder(held.descriptor);
}

void EmbeddedAppLocks::writeHolder(int descriptor) const
{
    std::string content = host_ + "\n" + context_;
    if (ftruncate(descriptor, 0) != 0 ||
        pwrite(descriptor, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
        // The lock holds without its description; a refused session then hears of no name.
    }
}

std::filesystem::path EmbeddedAppLocks::lockFile(const std::string& resource) const
{
    return std::filesystem::path(serverFile_.string() + "-applock-" + resourceHash(resource));
}

}  // namespace pensora::sql
