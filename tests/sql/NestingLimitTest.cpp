// The nesting a statement may have: measured as it is split into tokens, and held again by the
// rewriter for tokens that come from elsewhere.

#include "sql/NestingLimit.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerFunctions.h"
#include "sql/SqlError.h"
#include "sql/SqlTokenizer.h"
#include "sql/SqliteHandle.h"
#include "sql/TokenRewriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora::sql;

namespace {

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string nested(const std::string& open, size_t levels, const std::string& close)
{
    return "select " + repeated(open, levels) + "1" + repeated(close, levels);
}

bool refused(const std::string& statement)
{
    try {
        SqlTokenizer::tokenize(statement);
        return false;
    } catch (const SqlError& error) {
        EXPECT_EQ(error.message(), NestingLimit::message);
        return true;
    }
}

}  // namespace

TEST(NestingLimit, TheTokenizerTakesNestingUpToTheLimit)
{
    const size_t depth = NestingLimit::depth, subqueries = NestingLimit::subqueries;
    struct Case {
        const char* what;
        std::string statement;
        bool refused;
    } const cases[] = {
        {"parentheses at the limit", nested("(", depth, ")"), false},
        {"parentheses past it", nested("(", depth + 1, ")"), true},
        {"subqueries at their limit", nested("(select ", subqueries, ")"), false},
        {"subqueries past it", nested("(select ", subqueries + 1, ")"), true},
        {"subqueries past it, each beside a closed one",
         nested("(select 1) + (select ", subqueries + 1, ")"), true},
        {"CASE and parentheses counted together",
         nested("(case when 1 = 1 then ", depth / 2, " end)"), false},
        {"CASE and parentheses together past the limit", nested("(case when 1 = 1 then ", depth / 2 + 1, " end)"),
         true},
        {"a CASE left open ends with its parentheses",
         "select " + repeated("(case when 1 = 1 then 1)", depth + 1), false},
        {"parentheses closed before the next open",
         "select 1" + repeated(" + (1)", 10 * depth) + repeated(" + (select 1)", 10 * subqueries), false},
        {"closing parentheses beyond those open", "select 1" + repeated(")", depth + 1) + nested("(", depth, ")"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refused(c.statement), c.refused);
    }
}

// Tokens need not come through the tokenizer: the rewriter stops before its recursion through
// them could overflow the stack.
TEST(NestingLimit, TheRewriterRefusesTokensNestedPastTheLimit)
{
    pensora::test::TempDir dir;
    SqliteHandle file(dir.file("embedded-server.db"));
    ServerFunctions::registerOn(file.get());
    ServerCatalogue catalogue(file);
    TokenRewriter rewriter(catalogue);
    std::vector<SqlToken> tokens;
    const size_t levels = 50000;
    for (size_t i = 0; i < levels; ++i) {
        tokens.push_back({SqlToken::Kind::Word, "cast"});
        tokens.push_back({SqlToken::Kind::Symbol, "("});
    }
    tokens.push_back({SqlToken::Kind::Number, "1"});
    for (size_t i = 0; i < levels; ++i) {
        tokens.push_back({SqlToken::Kind::Word, "as"});
        tokens.push_back({SqlToken::Kind::Word, "int"});
        tokens.push_back({SqlToken::Kind::Symbol, ")"});
    }
    std::string out;
    try {
        rewriter.rewrite(tokens, 0, tokens.size(), out);
        ADD_FAILURE() << "rewritten";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.message(), NestingLimit::message);
    }
    out.clear();
    // The innermost eight levels.
    rewriter.rewrite(tokens, 2 * levels - 2 * 8, 2 * levels + 1 + 3 * 8, out);
    EXPECT_EQ(out.substr(0, 11), "sb_convert(") << "the depth counted is given back after a refusal";
}
