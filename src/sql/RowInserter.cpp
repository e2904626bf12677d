#include "sql/RowInserter.h"

#include "sql/Connection.h"

#include <cctype>
#include <strings.h>

namespace pensora::sql {

namespace {

// Where the last VALUES keyword outside quotes starts; npos when there is none.
size_t valuesKeyword(std::string_view statement)
{
    size_t found = std::string_view::npos;
    bool inQuotes = false;
    for (size_t i = 0; i + 6 <= statement.size(); ++i) {
        if (statement[i] == '\'')
            inQuotes = !inQuotes;
        if (inQuotes || strncasecmp(statement.data() + i, "values", 6) != 0)
            continue;
        bool starts = i == 0 || !std::isalnum(static_cast<unsigned char>(statement[i - 1]));
        bool ends = i + 6 == statement.size() || !std::isalnum(static_cast<unsigned char>(statement[i + 6]));
        if (starts && ends)
            found = i;
    }
    return found;
}

}  // namespace

RowInserter::RowInserter(Connection& connection, std::string_view statement, bool prepared)
    : connection_(connection), statement_(statement), rowsPerStatement_(connection.rowsPerStatement())
{
    size_t values = valuesKeyword(statement);
    if (values == std::string_view::npos)
        throw SqlError("A row insert needs a statement with VALUES (?, ...).", statement_);
    head_ = std::string(statement.substr(0, values + 6));
    rowForm_ = std::string(statement.substr(values + 6));
    if (rowsPerStatement_ <= 1 && prepared)
        prepared_ = connection.prepare(statement);
}

RowInserter::~RowInserter() = default;

void RowInserter::add(std::vector<Value> row)
{
    if (prepared_) {
        try {
            prepared_->execute(row);
        } catch (const SqlError& refusal) {
            throw RowRefused(refusal, sent_);
        }
        ++sent_;
        return;
    }
    held_.push_back(std::move(row));
    if (held_.size() >= rowsPerStatement_)
        send();
}

void RowInserter::finish()
{
    if (!held_.empty())
        send();
}

void RowInserter::send()
{
    std::string text = head_;
    for (size_t i = 0; i < held_.size(); ++i)
        text += (i ? "," : "") + withLiterals(rowForm_, held_[i]);
    try {
        connection_.execute(text);
    } catch (const SqlError& refusal) {
        if (held_.size() == 1)
            throw RowRefused(refusal, sent_);
        sendOneByOne();
    }
    sent_ += held_.size();
    held_.clear();
}

void RowInserter::sendOneByOne()
{
    for (size_t i = 0; i < held_.size(); ++i) {
        std::string single = withLiterals(statement_, held_[i]);
        try {
            connection_.execute(single);
        } catch (const SqlError& refusal) {
            throw RowRefused(refusal, sent_ + i);
        }
    }
    // Each row alone was taken where all of them together were not (a statement too long for
    // the server, say): the rows are in, as one at a time would have put them.
}

}  // namespace pensora::sql
