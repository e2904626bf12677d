#include "nodal/NodalFile.h"

#include "nodal/RowRules.h"
#include "sql/SqlText.h"
#include "sql/Utf8.h"

namespace pensora::nodal {

namespace {

std::string value(const SheetRow& row, Column column) { return "'" + sql::quoted(row.trimmed(column)) + "'"; }

}  // namespace

bool NodalFile::invalid(const SheetRow& row)
{
    using namespace RowRules;
    const std::string account = row.trimmed(BenAcno), solid = row.trimmed(Solid);
    return !present(row[BenAcno]) || length(account) != 10 || !isWholeNumber(account) || !present(row[Solid]) ||
           length(solid) != 8 || !isWholeNumber(solid) || !isPaymentMode(row.trimmed(Mode)) ||
           !isWholeNumber(row.trimmed(BenUniqueId)) || !present(row[Aadhaar]) ||
           !sheetDate(row.trimmed(OpeningDate));
}

std::string NodalFile::rowStatement(const SheetRow& row) { return rowsStatement({&row, 1}); }

std::string NodalFile::rowsStatement(std::span<const SheetRow> rows)
{
    std::string statement = std::string(" insert into post.dbo.state_master ") +
                            " (   ben_unique_id,             Ben_ACNO,               IFSC_code,        AC_Opened_Date,                "
                            "                Aadhar_No,       Mode_of_Disbursement, Head_PO_Bank_ACNO, "
                            "VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,ho_code,ho_name,      so_code,              "
                            "so_name)" +
                            " values  ";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SheetRow& row = rows[i];
        const std::string solid = row.trimmed(Solid);
        const std::string date = RowRules::serverDate(*RowRules::sheetDate(row.trimmed(OpeningDate)));
        const std::string name = sql::trimmed(RowRules::stripSpecialCharacters(row.trimmed(HolderName)));
        statement += std::string(i ? "," : "") + "(" + value(row, BenUniqueId) + "," + value(row, BenAcno) + ",'" +
                     IfscCode + "','" + date + "'," + value(row, Aadhaar) + "," + value(row, Mode) + ",'" +
                     HeadOfficeAccount + "','" + VaqCode + "'," + value(row, Solid) + ",'" + sql::quoted(name) +
                     "','" + HeadOfficeCode + "','" + OfficeName + "','" +
                     sql::quoted(solid.substr(0, sql::utf8Offset(solid, 6))) + "','" + OfficeName + "') ";
    }
    return statement;
}

const std::vector<masterfile::XmlElement>& NodalFile::layout()
{
    static const std::vector<masterfile::XmlElement> elements{
        {"ben_unique_id", 0, false},
        {"Ben_ACNO", 11, false},
        {"IFSC_code", 12, true},
        {"AC_Opening_Date", 13, false},
        {"Aadhar_No", 14, false},
        {"Mode_of_Disbursement", 15, false},
        {"Head_PO_Bank_ACNO", 16, true},
        {"VAQ_code", 17, false},
        {"Fundara_Code", 18, false},
        {"Correct_Pensioner_Name_Eng_if_applicable", 19, false},
        {"ho_code", 25, true},
        {"ho_name", 26, true},
        {"so_code", 27, true},
        {"so_name", 28, true},
    };
    return elements;
}

std::optional<RunResult> NodalFile::check(std::vector<SheetRow>& rows)
{
    RunTables& tables = steps_.tables();
    tables.dropRowsWithout({BenUniqueId, BenAcno, Solid});
    rows = tables.rows();
    if (auto refused = steps_.refuseInvalidRows(rows, invalid, false))
        return refused;
    return steps_.refuseRepeatedOrMigrated(rows);
}

RunResult NodalFile::run(const std::string& workbookPath)
{
    return steps_.run(workbookPath, {"the nodal-office file",
                                     {BenUniqueId, BenAcno, OpeningDate, Aadhaar, Mode, HolderName, Solid},
                                     {},
                                     [this](std::vector<SheetRow>& rows) { return check(rows); },
                                     rowsStatement,
                                     1000,
                                     layout(),
                                     {}});
}

}  // namespace pensora::nodal
