#pragma once

#include "sql/SqlError.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pensora::sql {

// For tests only: makes a connection refuse one statement, as a server refuses one it cannot run
// (nothing of it takes effect), so that a test can fail each statement of an operation in turn
// and see how the operation copes.
class StatementFaults {
public:
    static constexpr const char* Message = "The statement was refused on purpose by the test.";

    // The `n`th statement from now (1 for the next one) is refused; 0 refuses none.
    void refuseNth(size_t n)
    {
        countdown_ = n;
    }
    // Statements the connection has been given so far.
    size_t counted() const { return counted_; }

    // Called with every statement before it runs; throws for the chosen one.
    void pass(std::string_view statement)
    {
        ++counted_;
        if (countdown_ == 0 || --countdown_ != 0)
            return;
        throw SqlError(Message, std::string(statement));
    }

private:
    size_t countdown_ = 0;
    size_t counted_ = 0;
};

}  // namespace pensora::sql
