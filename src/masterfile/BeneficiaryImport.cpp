#include "masterfile/BeneficiaryImport.h"

#include "sql/RowInserter.h"
#include "sql/SqlError.h"
#include "sql/Utf8.h"
#include "sql/Value.h"
#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <optional>

namespace pensora::masterfile {

namespace {

// The columns of State_temp in their order, and the sheet column each layout loads into them.
struct LoadColumn {
    const char* stateTemp;
    const char* mcSheet;
    const char* villageSheet;
    bool numeric = false;
};

constexpr LoadColumn loadColumns[] = {
    {"District", "district", "district"},
    {"dis_code", "district_code", "district_code"},
    {"Block_Name", "ward", "block_name"},
    {"Village_Name", "mc_name", "village_name"},
    {"Vil_Code_MC_code", "mc_code", "village_code"},
    {"Scheme", "scheme", "scheme"},
    {"Scheme_Code", "scheme_code", "scheme_code", true},
    {"Ben_ID", "ben_id", "ben_id", true},
    {"Pensioner_name_english", "pensioner_name_english", "pensioner_name_english"},
    {"F_H_Name_English", "f_h_name_english", "f_h_name_english"},
    {"Gender", "gender", "gender"},
    {"Age_at_the_time_of_Enrolment", "age_at_the_time_of_enrolment", "age_at_the_time_of_enrolment", true},
    {"MONTH_OF_ENR", "month_of_enr", "month_of_enr"},
    {"YEAR_OF_ENR", "year_of_enr", "year_of_enr"},
};
constexpr size_t columnCount = std::size(loadColumns);
constexpr size_t districtColumn = 0, codeColumn = 4, benIdColumn = 7, genderColumn = 10, monthColumn = 12,
                 yearColumn = 13;

const char* const headingRefusal = " is not a xls Field Name hence exits...       ";
const char* const optionMismatch = "excel file data and option you selected is not matching hence exits...";

// One row's insert, its values as parameters: the server converts them as it would literals.
std::string insertStatement()
{
    std::string out = std::string("insert into ") + BeneficiaryImport::StateTemp + " (";
    for (size_t i = 0; i < columnCount; ++i)
        out += (i ? "," : "") + std::string(loadColumns[i].stateTemp);
    out += ") values (";
    for (size_t i = 0; i < columnCount; ++i)
        out += i ? ",?" : "?";
    return out + ")";
}

// A cell as the load binds it: nothing for an empty cell, and for a number column nothing for a
// text of blanks too (a formula whose result is "" gives one), which the server would otherwise
// store as 0: a blank Ben_ID then joins every account without a pension ID.
std::optional<std::string> loadValue(const workbook::Cell& cell, bool numeric)
{
    if (cell.isEmpty())
        return std::nullopt;
    std::string text = cell.toText();
    if (numeric && cell.type() == workbook::CellType::Text && sql::trimmed(text).empty())
        return std::nullopt;
    return text;
}

// LEN() of SQL Server: characters, trailing blanks not counted.
size_t serverLength(const std::string& text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? 0 : sql::utf8Length(std::string_view(text).substr(0, end + 1));
}

// The load statement's filter: "district is null or district <> '' or LEN(gender)<= 10 or
// LEN(month_of_enr) <= 10 or LEN(year_of_enr) <=10 or LEN(code) <= 5". A missing value makes
// its LEN unknown, which is not true; '' equals any text of blanks.
bool passesRowFilter(const std::vector<std::optional<std::string>>& values)
{
    const auto& district = values[districtColumn];
    if (!district || serverLength(*district) > 0)
        return true;
    auto within = [&](size_t column, size_t limit) { return values[column] && serverLength(*values[column]) <= limit; };
    return within(genderColumn, 10) || within(monthColumn, 10) || within(yearColumn, 10) || within(codeColumn, 5);
}

// The columns of the sheet the load reads, in the order of loadColumns. The headings check lets
// a layout's column be left out; the load needs every one of them. The refusal names the columns
// as the server would, then the workbook.
std::vector<size_t> sheetColumns(const workbook::Sheet& sheet, const std::string& kind,
                                 const std::filesystem::path& workbook)
{
    std::vector<size_t> columns(columnCount);
    std::string missing;
    size_t missingCount = 0;
    for (size_t i = 0; i < columnCount; ++i) {
        const char* name = kind == "MC" ? loadColumns[i].mcSheet : loadColumns[i].villageSheet;
        auto found = sheet.columnIgnoringCase(name);
        if (!found) {
            missing += "Invalid column name '" + std::string(name) + "'. ";
            ++missingCount;
        }
        columns[i] = found.value_or(0);
    }
    if (missingCount > 0)
        throw ColumnsMissing(missing + BeneficiaryImport::SheetName + " of the workbook " + workbook.string() +
                                 " has no such column" + (missingCount > 1 ? "s. " : ". "),
                             insertStatement());
    return columns;
}

using ColumnWidths = std::vector<std::pair<std::string, size_t>>;

// The widths of State_temp's text columns as the server holds them (they differ with the way the
// table was made).
ColumnWidths stateTempWidths(sql::Connection& server)
{
    ColumnWidths widths;
    auto columns = server.query("select column_name, character_maximum_length from post.INFORMATION_SCHEMA.COLUMNS "
                                "where table_name = 'State_temp' and table_schema = 'dbo'");
    for (; !columns->atEnd(); columns->next())
        if (auto width = columns->value(size_t{1}).toInteger())
            widths.emplace_back(columns->value(size_t{0}).toTrimmedText(), static_cast<size_t>(*width));
    return widths;
}

// The column's width, its name matched as the server matches names.
std::optional<size_t> widthOf(const ColumnWidths& widths, std::string_view column)
{
    for (const auto& [name, width] : widths)
        if (workbook::equalIgnoringCase(name, column))
            return width;
    return std::nullopt;
}

// A literal of more than 60 characters cut to its first 40 and its length.
std::string shortenedLiteral(std::string_view literal)
{
    constexpr size_t longest = 60, kept = 40;
    size_t characters = sql::utf8Length(literal);
    if (characters <= longest)
        return std::string(literal);
    size_t cut = kept;
    while (cut > 0 && (static_cast<unsigned char>(literal[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character's bytes
    return std::string(literal.substr(0, cut)) + "... (" + std::to_string(characters) + " characters)";
}

// The statement with its long literals shortened, for a message.
std::string shortenedLiterals(std::string_view statement)
{
    std::string out;
    size_t at = 0;
    for (size_t open; (open = statement.find('\'', at)) != std::string_view::npos;) {
        size_t close = open + 1;
        // '' inside a literal is one quote.
        while ((close = statement.find('\'', close)) != std::string_view::npos && close + 1 < statement.size() &&
               statement[close + 1] == '\'')
            close += 2;
        out.append(statement.substr(at, open + 1 - at));
        if (close == std::string_view::npos) {
            out.append(shortenedLiteral(statement.substr(open + 1)));
            return out;
        }
        out.append(shortenedLiteral(statement.substr(open + 1, close - open - 1))).append(1, '\'');
        at = close + 1;
    }
    out.append(statement.substr(at));
    return out;
}

}  // namespace

const std::vector<std::string>& BeneficiaryImport::mcHeadings()
{
    static const std::vector<std::string> headings{
        "District", "District_Code", "ward", "MC_Name", "MC_CODE", "scheme", "Scheme_Code", "Ben_ID",
        "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment", "MONTH_OF_ENR",
        "YEAR_OF_ENR"};
    return headings;
}

const std::vector<std::string>& BeneficiaryImport::villageHeadings()
{
    static const std::vector<std::string> headings{
        "District", "District_Code", "Block_Name", "Village_Name", "Village_Code", "scheme", "Scheme_Code", "Ben_ID",
        "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment", "MONTH_OF_ENR",
        "YEAR_OF_ENR"};
    return headings;
}

std::string BeneficiaryImport::sheetFailureMessage(const workbook::WorkbookError& error)
{
    // Only a missing sheet is a matter of the sheet's name: a file that is no workbook, or one
    // that cannot be opened or read, is told by its own reason alone.
    if (error.kind() != workbook::WorkbookError::Kind::NoSuchSheet)
        return error.what();
    return std::string(error.what()) + "Excel sheet name is not with Sheet1 . Hence exits....";
}

std::string BeneficiaryImport::emptyMessage(const std::filesystem::path& workbook)
{
    return "The workbook " + workbook.string() + " is empty: its sheet " + SheetName +
           " holds no beneficiary rows. Hence exits...";
}

BeneficiaryImportResult BeneficiaryImport::run(const std::filesystem::path& workbook, LayoutOption option)
{
    return run(workbook::WorkbookReader().readSheet(workbook, SheetName), option, workbook);
}

BeneficiaryImportResult BeneficiaryImport::run(const workbook::Sheet& sheet, LayoutOption option,
                                               const std::filesystem::path& workbook)
{
    BeneficiaryImportResult result = check(sheet, option, workbook);
    if (result.outcome == BeneficiaryImportResult::Outcome::Loaded)
        load(sheet, sheetColumns(sheet, result.kind, workbook), result);
    return result;
}

BeneficiaryImportResult BeneficiaryImport::check(const workbook::Sheet& sheet, LayoutOption option,
                                                 const std::filesystem::path& workbook)
{
    BeneficiaryImportResult result;
    auto empty = [&] {
        person_.inform(emptyMessage(workbook), "Info Done");
        result.outcome = BeneficiaryImportResult::Outcome::Empty;
        return result;
    };
    // A sheet without headings has no layout to mismatch: the sheet itself is what is wrong.
    if (sheet.headings.empty())
        return empty();
    if (!headingsAccepted(sheet, result.kind)) {
        result.outcome = BeneficiaryImportResult::Outcome::HeadingRefused;
        return result;
    }
    if (result.kind != (option == LayoutOption::MC ? "MC" : "Vill")) {
        person_.inform(optionMismatch, "Info Done");
        result.outcome = BeneficiaryImportResult::Outcome::OptionMismatch;
        return result;
    }
    if (sheet.rows.empty())
        return empty();
    sheetColumns(sheet, result.kind, workbook);
    return result;
}

// Walks the headings in order: "ward" makes the kind MC, "Block_Name" makes it Vill (the later
// one wins), and the first heading of neither layout ends the walk with its message.
bool BeneficiaryImport::headingsAccepted(const workbook::Sheet& sheet, std::string& kind)
{
    auto listed = [](const std::vector<std::string>& list, const std::string& heading) {
        return std::find(list.begin(), list.end(), heading) != list.end();
    };
    for (const auto& heading : sheet.headings) {
        if (heading == "ward")
            kind = "MC";
        if (heading == "Block_Name")
            kind = "Vill";
        if (!listed(mcHeadings(), heading) && !listed(villageHeadings(), heading)) {
            person_.inform(sql::trimmed(heading) + headingRefusal, "Data transfer");
            return false;
        }
    }
    return true;
}

void BeneficiaryImport::load(const workbook::Sheet& sheet, const std::vector<size_t>& sheetColumns,
                             BeneficiaryImportResult& result)
{
    const long long total = static_cast<long long>(sheet.rows.size());
    long long loaded = 0, done = 0;
    std::vector<std::optional<std::string>> values(columnCount);
    std::vector<size_t> loadedRowNumbers;
    sql::Transaction transaction(server_);
    sql::RowInserter insert(server_, insertStatement(), true);
    try {
        for (const auto& row : sheet.rows) {
            const size_t rowNumber = static_cast<size_t>(done) + 2;
            for (size_t i = 0; i < columnCount; ++i)
                values[i] = loadValue(row[sheetColumns[i]], loadColumns[i].numeric);
            if (passesRowFilter(values)) {
                if (!values[benIdColumn])
                    result.rowsWithoutBenId.push_back(rowNumber);
                std::vector<sql::Value> bound(columnCount);
                for (size_t i = 0; i < columnCount; ++i)
                    if (values[i])
                        bound[i] = sql::Value(std::move(*values[i]));
                loadedRowNumbers.push_back(rowNumber);
                insert.add(std::move(bound));
                ++loaded;
            } else {
                result.rowsFiltered.push_back(rowNumber);
            }
            if (++done % 1000 == 0 || done == total)
                person_.progress("Loading the beneficiary workbook into State_temp", done, total);
        }
        insert.finish();
    } catch (const sql::RowRefused& refused) {
        // Rows go to the server a thousand at a time; the refusal still names its own row.
        throw rowRefusal(refused, loadedRowNumbers.at(refused.row()), sheet, sheetColumns);
    }
    transaction.commit();
    result.rowsLoaded = loaded;
}

// A value longer than its column of State_temp is named by its row and column, and the statement
// shown with the refusal gives only the start of long values: one cell of 40,000 characters
// would otherwise make a message of 40,000 characters.
sql::SqlError BeneficiaryImport::rowRefusal(const sql::RowRefused& refused, size_t rowNumber,
                                            const workbook::Sheet& sheet, const std::vector<size_t>& sheetColumns)
{
    std::string message = "Row " + std::to_string(rowNumber) + " of the workbook: " + refused.message();
    const auto& row = sheet.rows.at(rowNumber - 2);
    try {
        auto widths = stateTempWidths(server_);
        for (size_t i = 0; i < columnCount; ++i) {
            auto value = loadValue(row[sheetColumns[i]], loadColumns[i].numeric);
            auto width = widthOf(widths, loadColumns[i].stateTemp);
            size_t length = value ? serverLength(*value) : 0;
            if (width && length > *width) {
                message += " Its column " + workbook::columnLetters(sheetColumns[i]) + " (" +
                           sheet.headings.at(sheetColumns[i]) + ") holds " + std::to_string(length) +
                           " characters; State_temp takes at most " + std::to_string(*width) + " there.";
                break;
            }
        }
    } catch (const sql::SqlError&) {
        // Without the widths the refusal still names its row.
    }
    return sql::SqlError(message, shortenedLiterals(refused.statement()));
}

}  // namespace pensora::masterfile
