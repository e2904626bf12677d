#pragma once

#include "sql/PreparedStatement.h"
#include "sql/StatementPlan.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

class EmbeddedServer;

// A single-row INSERT ... VALUES of parameters on the embedded server, planned once (again when
// the catalogue changes): each run converts its values into the columns' types exactly as the
// statement's literals would be converted and binds them to one SQLite statement, skipping the
// reading and planning of a statement per row. Each run counts as one statement for the test
// faults and the trace. Any other statement runs with its values as literals.
class EmbeddedPreparedInsert : public PreparedStatement {
public:
    EmbeddedPreparedInsert(EmbeddedServer& server, std::string_view statement) : server_(server), statement_(statement)
    {
    }
    long long execute(const std::vector<Value>& values) override;

private:
    // Whether the statement has a plan for `count` parameters under today's catalogue.
    bool planned(size_t count);

    EmbeddedServer& server_;
    std::string statement_;
    std::unique_ptr<StatementPlan> plan_;
    unsigned long long generation_ = 0;
};

}  // namespace pensora::sql
