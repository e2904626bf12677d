#pragma once

#include "store/SettingsStore.h"
#include "workbook/Sheet.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pensora::nodal {

// The eight columns a nodal or Finacle sheet may carry, in the order of tempdatam.
enum Column : size_t { BenUniqueId, BenAcno, OpeningDate, Aadhaar, Mode, FundaraCode, HolderName, Solid, ColumnCount };

// The headings of the columns, spelt exactly as a sheet must spell them.
const std::array<const char*, ColumnCount>& headings();

// One row of the sheet as it stands in tempdata1: each column's value, nothing where the sheet
// has no value (or no such column).
struct SheetRow {
    std::array<std::optional<std::string>, ColumnCount> values;

    const std::optional<std::string>& operator[](Column column) const { return values[column]; }
    // The value trimmed of surrounding blanks; "" when there is none.
    std::string trimmed(Column column) const;
};

// A repeated account number of the sheet and how often it stands there.
struct RepeatedAccount {
    std::string account;
    long long count = 0;
};

// The run tables of the settings store: tempdata1, the sheet of the run being checked, made
// again by every run; tempdatam, the copy of the last sheet that passed every check.
class RunTables {
public:
    explicit RunTables(store::SettingsStore& store) : store_(store) {}

    // tempdata1 dropped and made again with the sheet's headings as its columns, one row per sheet
    // row. Date cells are kept as dd/mm/yyyy, other cells as their text, empty cells as NULL.
    void copySheet(const workbook::Sheet& sheet);
    // Drops the rows that have none of these columns (the sheet's empty rows).
    void dropRowsWithout(const std::vector<Column>& columns);
    // Every row of tempdata1, in sheet order.
    std::vector<SheetRow> rows() const;
    // The account numbers standing more than once (compared trimmed and without regard to case).
    std::vector<RepeatedAccount> repeatedAccounts() const;
    // The different pairs of office code and SOL identifier (trimmed), in code order.
    std::vector<std::pair<std::string, std::string>> codeSolidPairs() const;
    // tempdatam emptied and given tempdata1's rows, column by column name.
    void keepPassedSheet();

private:
    store::SettingsStore& store_;
};

}  // namespace pensora::nodal
