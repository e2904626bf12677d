// pensora-cli sql: runs statements on a savings-bank server as the operator's query tool would.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/CsvField.h"
#include "cli/PasswordPrompt.h"
#include "sql/SqlError.h"
#include "sql/Utf8.h"

#include <algorithm>
#include <cctype>
#include <iostream>

using namespace pensora;

namespace {

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::unique_ptr<sql::Connection> openNamedServer(const std::string& name)
{
    if (sameWord(sql::trimmed(name), app::EmbeddedServerName))
        return app::openServer(name, {});
    return app::openServer(name, cli::saPassword(name));
}

// Statements that answer with rows; everything else runs as an action statement.
bool returnsRows(std::string_view statement)
{
    size_t start = statement.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos)
        return false;
    size_t end = start;
    while (end < statement.size() && std::isalpha(static_cast<unsigned char>(statement[end])))
        ++end;
    std::string_view word = statement.substr(start, end - start);
    return sameWord(word, "select") || sameWord(word, "with");
}

std::string cellText(const sql::Value& value)
{
    if (value.isNull())
        return "NULL";
    if (auto stamp = value.toDateTime(); stamp && value.type() == sql::ValueType::DateTime)
        return stamp->iso();
    return value.toText();
}

size_t displayWidth(const std::string& text)
{
    return sql::utf8Length(text);
}

std::string padded(const std::string& text, size_t width, bool right)
{
    std::string blanks(width - std::min(width, displayWidth(text)), ' ');
    return right ? blanks + text : text + blanks;
}

bool numeric(sql::ValueType type) { return type == sql::ValueType::Integer || type == sql::ValueType::Decimal; }

void printTable(sql::ResultSet& rows)
{
    const auto& columns = rows.columns();
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> widths;
    for (const auto& column : columns)
        widths.push_back(displayWidth(column.name));
    for (; !rows.atEnd(); rows.next()) {
        auto& line = cells.emplace_back();
        for (size_t i = 0; i < columns.size(); ++i) {
            line.push_back(cellText(rows.value(i)));
            widths[i] = std::max(widths[i], displayWidth(line.back()));
        }
    }
    auto printLine = [&](auto&& textOf) {
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i)
            line += (i ? " " : "") + textOf(i);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::cout << line << "\n";
    };
    printLine([&](size_t i) { return padded(columns[i].name, widths[i], numeric(columns[i].type)); });
    printLine([&](size_t i) { return std::string(widths[i], '-'); });
    for (const auto& line : cells)
        printLine([&](size_t i) { return padded(line[i], widths[i], numeric(columns[i].type)); });
    std::cout << "\n(" << cells.size() << (cells.size() == 1 ? " row" : " rows") << " affected)\n";
}

void printCsv(sql::ResultSet& rows)
{
    const auto& columns = rows.columns();
    for (size_t i = 0; i < columns.size(); ++i)
        std::cout << (i ? "," : "") << cli::csvField(columns[i].name);
    std::cout << "\r\n";
    for (; !rows.atEnd(); rows.next()) {
        for (size_t i = 0; i < columns.size(); ++i)
            std::cout << (i ? "," : "") << (rows.value(i).isNull() ? std::string() : cli::csvField(cellText(rows.value(i))));
        std::cout << "\r\n";
    }
}

struct SqlOptions {
    std::optional<std::string> server;
    bool configured = false;
    bool csv = false;
    std::vector<std::string> statements;
};

int runSql(const SqlOptions& options)
{
    const auto& server = options.server;
    const bool configured = options.configured;
    const bool csv = options.csv;
    const auto& statements = options.statements;
    auto connection = configured ? app::openConfiguredServer() : openNamedServer(server.value_or(app::EmbeddedServerName));
    for (const auto& statement : statements) {
        if (returnsRows(statement)) {
            auto rows = connection->query(statement);
            csv ? printCsv(*rows) : printTable(*rows);
        } else {
            long long affected = connection->execute(statement);
            if (!csv)
                std::cout << (affected >= 0 ? "(" + std::to_string(affected) + (affected == 1 ? " row" : " rows") + " affected)"
                                            : std::string("Command completed."))
                          << "\n";
        }
        std::cout << std::flush;
    }
    return 0;
}

const cli::CommandRegistration registration{
    "sql", "Run statements on a savings-bank server, one after the other, and print what they return.",
    [](CLI::App& command) {
        auto options = std::make_shared<SqlOptions>();
        auto* server = cli::addOptional(command, "--server", options->server,
                                        "the server's name (default EMBEDDED, the program folder's embedded server)");
        command.add_flag("--configured", options->configured, "the server of the settings store")->excludes(server);
        command.add_flag("--csv", options->csv, "rows as comma-separated values with CR LF line ends");
        command.add_option("STATEMENT", options->statements, "the statements, each one word")->required();
        return [options] { return runSql(*options); };
    }};

}  // namespace
