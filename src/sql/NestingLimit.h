#pragma once

#include <cstddef>

namespace pensora::sql {

// How deep a statement may nest. SQL Server refuses a statement nested deeper than it takes with
// error 191; the embedded server refuses it with the same message before the recursion of its
// rewriter, or SQLite's parser behind it, could run out of stack. Subqueries nest at most 32
// deep, as SQL Server's capacities say; parentheses and CASE expressions together at most 128
// deep, more than SQLite's parser takes (about 100 parentheses, 19 subqueries), whose own
// refusal the server reports with the same message.
class NestingLimit {
public:
    static constexpr const char* message =
        "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
        "queries.";
    static constexpr size_t depth = 128;
    static constexpr size_t subqueries = 32;

    // Throws the server's error for a statement nested too deeply.
    [[noreturn]] static void exceeded();

    // One level deeper in `depth` for as long as it lives; refuses a level past `limit`.
    class Level {
    public:
        Level(size_t& depth, size_t limit);
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        size_t& depth_;
    };
};

}  // namespace pensora::sql
