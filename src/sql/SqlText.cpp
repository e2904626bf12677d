#include "sql/SqlText.h"

#include "sql/Value.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <strings.h>

namespace pensora::sql {

namespace {

// SQL Server's reserved keywords: a name spelled like one is written delimited.
constexpr std::array<std::string_view, 185> reservedWords = {
    "add", "all", "alter", "and", "any", "as", "asc", "authorization", "backup", "begin", "between", "break",
    "browse", "bulk", "by", "cascade", "case", "check", "checkpoint", "close", "clustered", "coalesce", "collate",
    "column", "commit", "compute", "constraint", "contains", "containstable", "continue", "convert", "create",
    "cross", "current", "current_date", "current_time", "current_timestamp", "current_user", "cursor", "database",
    "dbcc", "deallocate", "declare", "default", "delete", "deny", "desc", "disk", "distinct", "distributed",
    "double", "drop", "dump", "else", "end", "errlvl", "escape", "except", "exec", "execute", "exists", "exit",
    "external", "fetch", "file", "fillfactor", "for", "foreign", "freetext", "freetexttable", "from", "full",
    "function", "goto", "grant", "group", "having", "holdlock", "identity", "identity_insert", "identitycol", "if",
    "in", "index", "inner", "insert", "intersect", "into", "is", "join", "key", "kill", "left", "like", "lineno",
    "load", "merge", "national", "nocheck", "nonclustered", "not", "null", "nullif", "of", "off", "offsets", "on",
    "open", "opendatasource", "openquery", "openrowset", "openxml", "option", "or", "order", "outer", "over",
    "percent", "pivot", "plan", "precision", "primary", "print", "proc", "procedure", "public", "raiserror", "read",
    "readtext", "reconfigure", "references", "replication", "restore", "restrict", "return", "revert", "revoke",
    "right", "rollback", "rowcount", "rowguidcol", "rule", "save", "schema", "securityaudit", "select",
    "semantickeyphrasetable", "semanticsimilaritydetailstable", "semanticsimilaritytable", "session_user", "set",
    "setuser", "shutdown", "some", "statistics", "system_user", "table", "tablesample", "textsize", "then", "to",
    "top", "tran", "transaction", "trigger", "truncate", "try_convert", "tsequal", "union", "unique", "unpivot",
    "update", "updatetext", "use", "user", "values", "varying", "view", "waitfor", "when", "where", "while", "with",
    "within", "writetext"};

bool isReservedWord(std::string_view name)
{
    return std::any_of(reservedWords.begin(), reservedWords.end(), [&](std::string_view word) {
        return word.size() == name.size() && strncasecmp(word.data(), name.data(), name.size()) == 0;
    });
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A regular identifier that needs no delimiters: it starts with a letter or '_' ('@' and '#'
// would make it a variable or a temporary object).
bool isRegularName(std::string_view name)
{
    return !name.empty() && (isAsciiLetter(name[0]) || name[0] == '_') && isPlainIdentifier(name) &&
           !isReservedWord(name);
}

// The end of the delimited text opening at `begin` (closed by `close`, doubled inside).
size_t delimitedEnd(std::string_view text, size_t begin, char close)
{
    size_t pos = begin + 1;
    while (pos < text.size()) {
        if (text[pos] == close) {
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        ++pos;
    }
    return text.size();
}

bool isWordCharacter(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '#' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string quoted(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::string withUnicodeLiterals(std::string_view statement)
{
    if (std::all_of(statement.begin(), statement.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(statement);
    std::string out;
    out.reserve(statement.size() + 8);
    size_t pos = 0;
    while (pos < statement.size()) {
        char c = statement[pos];
        size_t end = pos + 1;
        if (c == '-' && statement.substr(pos, 2) == "--") {
            end = std::min(statement.find('\n', pos), statement.size());
        } else if (c == '/' && statement.substr(pos, 2) == "/*") {
            size_t close = statement.find("*/", pos + 2);
            end = close == std::string_view::npos ? statement.size() : close + 2;
        } else if (c == '[') {
            end = delimitedEnd(statement, pos, ']');
        } else if (c == '"') {
            end = delimitedEnd(statement, pos, '"');
        } else if (c == '\'') {
            end = delimitedEnd(statement, pos, '\'');
            std::string_view literal = statement.substr(pos, end - pos);
            bool unicode = std::any_of(literal.begin(), literal.end(),
                                       [](char k) { return static_cast<unsigned char>(k) >= 0x80; });
            bool prefixed = !out.empty() && (out.back() == 'N' || out.back() == 'n') &&
                            (out.size() == 1 || !isWordCharacter(out[out.size() - 2]));
            if (unicode && !prefixed)
                out += !out.empty() && isWordCharacter(out.back()) ? " N" : "N";
        } else if (isWordCharacter(c)) {
            while (end < statement.size() && isWordCharacter(statement[end]))
                ++end;
        }
        out.append(statement.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

bool isPlainIdentifier(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '$' || c == '#' || c == '@';
        if (!ok)
            return false;
    }
    return true;
}

std::string databaseName(std::string_view name)
{
    std::string clean = trimmed(name);
    if (clean.empty())
        throw std::invalid_argument("An office has no database name.");
    if (isRegularName(clean))
        return clean;
    std::string out = "[";
    for (char c : clean) {
        out += c;
        if (c == ']')
            out += ']';
    }
    return out + "]";
}

}  // namespace pensora::sql
