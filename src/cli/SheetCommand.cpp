// pensora-cli sheet: shows a sheet's cells as the program reads them, one row a line.
#include "cli/Command.h"
#include "cli/CsvField.h"
#include "workbook/WorkbookReader.h"

#include <iostream>

using namespace pensora;

namespace {

std::string shown(const workbook::Cell& cell, bool csv, bool types)
{
    std::string text = cell.toText();
    if (types && !cell.isEmpty())
        text = std::string(workbook::typeName(cell.type())) + ":" + text;
    return csv ? cli::csvField(text) : text;
}

void printLine(const std::vector<std::string>& fields, bool csv)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? (csv ? "," : "\t") : "") + fields[i];
    std::cout << line << (csv ? "\r\n" : "\n");
}

struct SheetOptions {
    std::string file;
    std::string sheet = "Sheet1";
    bool csv = false;
    bool types = false;
    bool list = false;
};

int runSheet(const SheetOptions& options)
{
    const bool csv = options.csv;
    const bool types = options.types;
    workbook::WorkbookReader reader;
    if (options.list) {
        for (const auto& name : reader.sheetNames(options.file))
            std::cout << name << "\n";
        return 0;
    }
    auto sheet = reader.readSheet(options.file, options.sheet);
    std::vector<std::string> fields;
    for (const auto& heading : sheet.headings)
        fields.push_back(csv ? cli::csvField(heading) : heading);
    printLine(fields, csv);
    for (const auto& row : sheet.rows) {
        fields.clear();
        for (size_t column = 0; column < sheet.width; ++column)
            fields.push_back(shown(row[column], csv, types));
        printLine(fields, csv);
    }
    return 0;
}

const cli::CommandRegistration registration{
    "sheet", "Show a workbook's sheet (.xls or .xlsx) as the program reads it, one row a line.",
    [](CLI::App& command) {
        auto options = std::make_shared<SheetOptions>();
        command.add_option("FILE", options->file, "the workbook")->required()->check(CLI::ExistingFile);
        command.add_option("--sheet", options->sheet, "the sheet's name")->capture_default_str();
        command.add_flag("--csv", options->csv, "comma-separated values with CR LF line ends");
        command.add_flag("--types", options->types, "each cell with its type, as type:value");
        command.add_flag("--list", options->list, "only the names of the sheets");
        return [options] { return runSheet(*options); };
    }};

}  // namespace
