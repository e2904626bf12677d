#pragma once

#include "sql/ObjectName.h"
#include "sql/SqlToken.h"
#include "sql/TextIntComparisons.h"

#include <map>

#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

class ServerCatalogue;

// Rewrites the tokens of T-SQL expressions and queries into SQLite text, one rule per construct:
// multi-part and bracketed names become the SQLite table names of the catalogue, unqualified
// system tables resolve in master, ISNULL, CONVERT and CAST become the server's functions,
// COLLATE names the server's collation, table hints are dropped.
class TokenRewriter {
public:
    explicit TokenRewriter(ServerCatalogue& catalogue) : catalogue_(catalogue) {}

    // Appends the SQLite text of tokens [begin, end) to out. Throws NestingLimit's error when
    // the rules recurse deeper than a statement within that limit needs.
    void rewrite(const std::vector<SqlToken>& tokens, size_t begin, size_t end, std::string& out);
    // The text operands of the statement about to be rewritten that SQL Server converts into an
    // integer they are compared with, and its IN subqueries that a hash set answers (by the first
    // token of their operand).
    void setComparisons(TextIntComparisons::Found found)
    {
        conversions_ = std::move(found.conversions);
        memberships_ = std::move(found.memberships);
    }

    // Reads a table name of one to three parts at `position`; advances it. Empty when the tokens
    // there are no name.
    static std::optional<ObjectName> readObjectName(const std::vector<SqlToken>& tokens, size_t& position,
                                                    size_t end);
    // The table's SQLite name; throws "Invalid object name" when neither a table nor a
    // catalogue view of that name exists.
    std::string resolveExisting(const ObjectName& name);

    // Appends a piece of SQLite text, with a blank before it when the statement had one or when
    // the two would otherwise run together.
    static void append(std::string& out, std::string_view piece, bool spaceBefore);
    // Whether a rewritten query prepares by itself: it names nothing of a query around it.
    bool standsAlone(std::string_view query);
    // The hash set's arguments after the operand of sb_in (its query and kind) for the IN
    // subquery whose operand starts at `operand`; nothing when no hash set answers it.
    std::optional<std::string> hashedSetArguments(const std::vector<SqlToken>& tokens, size_t operand);

private:
    struct Cursor;
    class Claim;
    using Rule = void (TokenRewriter::*)(Cursor&);
    struct WordRule {
        std::string_view word;
        bool beforeParenthesis;  // the rule applies only to the word followed by '('
        Rule apply;
    };
    static const WordRule wordRules[];

    void rewriteToken(Cursor& cursor);
    std::string literal(const Cursor& cursor) const;
    std::string symbolText(const Cursor& cursor) const;
    void renameIsNull(Cursor& cursor);
    void convert(Cursor& cursor);
    void cast(Cursor& cursor);
    void collate(Cursor& cursor);
    void top(Cursor& cursor);
    void name(Cursor& cursor);
    void tableReference(Cursor& cursor, const ObjectName& object);
    void skipTableHints(Cursor& cursor);

    bool convertOperand(Cursor& cursor);
    bool hashMembership(Cursor& cursor);
    struct HashedSet {
        std::string query;
        const char* kind;
    };
    std::optional<HashedSet> hashedSet(const std::vector<SqlToken>& tokens,
                                       const TextIntComparisons::Membership& membership);
    std::optional<std::string> repeatedValues(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

    ServerCatalogue& catalogue_;
    std::map<size_t, TextIntComparisons::Conversion> conversions_;
    size_t converting_ = static_cast<size_t>(-1);
    std::map<size_t, TextIntComparisons::Membership> memberships_;
    size_t hashing_ = static_cast<size_t>(-1);
    size_t depth_ = 0;  // of rewrite() calls within one another
};

}  // namespace pensora::sql
