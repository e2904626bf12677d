#pragma once

#include "sql/Connection.h"

#include <memory>
#include <string>

namespace pensora::store {

// A connection that remembers the text of the statement it was last given, so that a failure
// anywhere in a long operation can name the statement in progress, as the operator expects.
class TrackedConnection : public sql::Connection {
public:
    explicit TrackedConnection(std::unique_ptr<sql::Connection> inner) : inner_(std::move(inner)) {}

    const std::string& lastStatement() const { return last_; }
    void forgetLastStatement() { last_.clear(); }
    sql::Connection& inner() { return *inner_; }

    void beginTransaction() override { inner_->beginTransaction(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    size_t rowsPerStatement() const override { return inner_->rowsPerStatement(); }

protected:
    long long doExecute(std::string_view statement) override;
    std::unique_ptr<sql::ResultSet> doQuery(std::string_view statement) override;
    // The inner server's own binding; a refused run is remembered with its values as literals.
    std::unique_ptr<sql::PreparedStatement> doPrepare(std::string_view statement) override;

private:
    class TrackedStatement;
    std::unique_ptr<sql::Connection> inner_;
    std::string last_;
};

}  // namespace pensora::store
