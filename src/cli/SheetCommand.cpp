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

int runSheet(cli::Arguments& arguments)
{
    std::string sheetName = arguments.option("sheet").value_or("Sheet1");
    bool csv = arguments.flag("csv");
    bool types = arguments.flag("types");
    bool list = arguments.flag("list");
    auto files = arguments.positionals();
    if (files.size() != 1)
        throw cli::UsageError("give exactly one workbook file");
    workbook::WorkbookReader reader;
    if (list) {
        for (const auto& name : reader.sheetNames(files[0]))
            std::cout << name << "\n";
        return 0;
    }
    auto sheet = reader.readSheet(files[0], sheetName);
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
    "sheet", "sheet FILE [--sheet NAME] [--csv] [--types] [--list]   (a workbook's sheet, one row a line)", runSheet};

}  // namespace
