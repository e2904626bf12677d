#pragma once

#include "sql/SqlToken.h"
#include "sql/StatementPlan.h"
#include "sql/ValueConversion.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pensora::sql {

// A literal value of a statement, tokens [begin, end): a text, a number (with a minus sign before
// it) or NULL; nothing for any other expression.
std::optional<ValueConversion::Input> literalInput(const std::vector<SqlToken>& tokens, size_t begin, size_t end);
// A literal converted into its column's type, as a statement parameter; throws SqlError with SQL
// Server's message when it does not go in.
Value boundLiteral(const ColumnType& type, const ValueConversion::Input& input);

// Single-row INSERT ... VALUES statements of literals that differ in their values only (a sheet
// loaded row by row) share one plan: the first is rewritten, each later one only has its literals
// converted into the columns' types. Valid for one generation of the catalogue.
class InsertShapes {
public:
    // The plan of tokens [begin, end) when a statement of its shape was planned before.
    std::shared_ptr<const StatementPlan> find(const std::vector<SqlToken>& tokens, size_t begin, size_t end) const;
    // Keeps a plan whose parameters are all of the statement's values, for the later ones of its shape.
    void remember(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                  const std::shared_ptr<const StatementPlan>& plan);
    void clear() { shapes_.clear(); }

private:
    struct Literals {
        std::string shape;  // the statement through VALUES, and the number of values
        std::vector<std::pair<size_t, size_t>> ranges;
    };
    static std::optional<Literals> literals(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

    std::unordered_map<std::string, std::shared_ptr<const StatementPlan>> shapes_;
};

}  // namespace pensora::sql
