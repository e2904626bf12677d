#include "sql/EmbeddedPreparedInsert.h"

#include "sql/EmbeddedServer.h"
#include "sql/InsertShapes.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerMessages.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "sql/SqlTokenizer.h"
#include "sql/StatementRewriter.h"
#include "sql/StatementTrace.h"

#include <algorithm>
#include <cstdlib>

namespace pensora::sql {

namespace {

// A value as the literal withLiterals() writes for it would be read: numbers as their text reads.
Value converted(const ColumnType& type, const Value& value)
{
    ValueConversion::Input input;
    std::string text;
    switch (value.type()) {
    case ValueType::Null: break;
    case ValueType::Integer:
    case ValueType::Decimal:
        text = value.toText();
        if (text.find_first_of(".eE") == std::string::npos && text.size() < 18) {
            input.kind = ValueConversion::Kind::Integer;
            input.integer = std::stoll(text);
        } else {
            input.kind = ValueConversion::Kind::Real;
            input.real = std::strtod(text.c_str(), nullptr);
        }
        break;
    case ValueType::Text:
        input.kind = ValueConversion::Kind::Text;
        input.text = *value.textIf();
        break;
    case ValueType::DateTime:
        text = value.toText();
        input.kind = ValueConversion::Kind::Text;
        input.text = text;
        break;
    }
    return boundLiteral(type, input);
}

}  // namespace

std::unique_ptr<PreparedStatement> EmbeddedServer::doPrepare(std::string_view statement)
{
    return std::make_unique<EmbeddedPreparedInsert>(*this, statement);
}

long long EmbeddedPreparedInsert::execute(const std::vector<Value>& values)
{
    if (!planned(values.size()))
        return server_.execute(withLiterals(statement_, values));
    // What the trace and a refusal show of this run: the statement as it would have been sent.
    auto shown = [&] { return withUnicodeLiterals(withLiterals(statement_, values)); };
    if (StatementTrace::enabled())
        StatementTrace::record(shown());
    try {
        server_.faults_.pass(statement_);
    } catch (const SqlError& refused) {
        throw SqlError(refused.message(), shown());
    }
    try {
        for (size_t i = 0; i < values.size(); ++i)
            plan_->bindings[i] = converted(plan_->bindingTypes[i], values[i]);
        return server_.runParameterised(*plan_);
    } catch (const SqlError& error) {
        server_.catalogue_->forget();
        throwRefusal(ServerMessages::fromSqlite(error.message(), server_.catalogue_.get()), shown());
    }
}

bool EmbeddedPreparedInsert::planned(size_t count)
{
    server_.noticeOtherConnections();
    if (plan_ && generation_ == server_.catalogue_->generation())
        return true;
    plan_.reset();
    try {
        auto tokens = SqlTokenizer::tokenize(withLiterals(statement_, std::vector<Value>(count)));
        bool single = !tokens.empty() && tokens.front().isKeyword("insert") &&
                      std::none_of(tokens.begin(), tokens.end(), [](const SqlToken& t) { return t.isSymbol(";"); });
        if (!single)
            return false;
        // Planned afresh, not through the shapes of earlier inserts, whose plans keep no column types.
        auto plan = std::make_unique<StatementPlan>(server_.rewriter_->plan(tokens, 0, tokens.size()));
        if (plan->kind != StatementPlan::Kind::Action || plan->bindings.size() != count ||
            plan->bindingTypes.size() != count)
            return false;
        plan_ = std::move(plan);
        generation_ = server_.catalogue_->generation();
        return true;
    } catch (const std::exception&) {
        // Run with literals, the statement fails as the server words it.
        return false;
    }
}

}  // namespace pensora::sql
