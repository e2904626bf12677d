#include "nodal/FinacleImport.h"

#include "app/StartupSequence.h"
#include "nodal/RowRules.h"
#include "nodal/NodalFile.h"
#include "sql/PreparedStatement.h"
#include "sql/RowInserter.h"
#include "sql/SqlText.h"

namespace pensora::nodal {

namespace {

std::string value(const SheetRow& row, Column column) { return "'" + sql::quoted(row.trimmed(column)) + "'"; }

}  // namespace

std::optional<store::BankDetails> FinacleImport::bankDetails(const store::SettingsStore& store)
{
    auto details = store::BankDetails::load(store);
    if (!details)
        return std::nullopt;
    store::BankDetails bank = details->trimmed();
    if (bank.ifscCode.empty() || bank.bankAccount.empty())
        return std::nullopt;
    return bank;
}

bool FinacleImport::invalid(const SheetRow& row)
{
    using namespace RowRules;
    return !present(row[BenAcno]) || length(row.trimmed(BenAcno)) != 10 || !present(row[Solid]) ||
           !present(row[FundaraCode]) || !isPaymentMode(row.trimmed(Mode)) ||
           !isWholeNumber(row.trimmed(BenUniqueId)) || !present(row[Aadhaar]) ||
           !sheetDate(row.trimmed(OpeningDate));
}

std::string FinacleImport::rowStatement(const SheetRow& row) const { return rowsStatement({&row, 1}); }

std::string FinacleImport::rowsStatement(std::span<const SheetRow> rows) const
{
    std::string statement =
        std::string(" insert into post.dbo.state_master ") +
        " (ben_unique_id,Ben_ACNO,IFSC_code,AC_Opened_Date,Aadhar_No, Mode_of_Disbursement,Head_PO_Bank_ACNO,     "
        "    VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,ho_code,ho_name,so_code,so_name)" +
        "   select ben_unique_id,Ben_ACNO,'" + sql::quoted(bank_.ifscCode) +
        "', AC_Opening_Date,Aadhar_No,Mode_of_Disbursement,'" + sql::quoted(bank_.bankAccount) +
        "',vaqcode, Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,hocode,HoName,socode ,Poname  from" + "  (";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SheetRow& row = rows[i];
        const std::string date = RowRules::serverDate(*RowRules::sheetDate(row.trimmed(OpeningDate)));
        statement += std::string(i ? " union all " : "") + "select " + value(row, BenUniqueId) + " as ben_unique_id," +
                     value(row, BenAcno) + " as Ben_ACNO,'" + date + "' as AC_Opening_Date," + value(row, Aadhaar) +
                     " as Aadhar_No," + value(row, Mode) + " as Mode_of_Disbursement," + value(row, FundaraCode) +
                     " as Fundara_Code," + value(row, HolderName) + " as Correct_Pensioner_Name_Eng_if_applicable," +
                     value(row, Solid) + " as SOLID";
    }
    return statement +
           ") a , (select PoCode,Poname,socode,hocode,b.HoName as honame,vaqcode   from post.dbo.kivo_data "
           "a, post.dbo.pos b where a.fundaracode = b.pocode) b where a.fundara_code collate database_default = "
           "b.PoCode collate database_default ";
}

namespace {

constexpr const char* MappingInsert =
    "insert into nregavaq.dbo.finaclemaster values (?,?,?,'123456789','SBGEN','SBBAS',?,?)";

}  // namespace

std::vector<sql::Value> FinacleImport::mappingValues(const SheetRow& row)
{
    const std::string account = row.trimmed(BenAcno), sol = row.trimmed(Solid);
    return {account, sol + "SB" + account, account, sol, row[HolderName].value_or("")};
}

std::string FinacleImport::mappingStatement(const SheetRow& row)
{
    return sql::withLiterals(MappingInsert, mappingValues(row));
}

const std::vector<masterfile::XmlElement>& FinacleImport::layout()
{
    static const std::vector<masterfile::XmlElement> elements = [] {
        auto list = NodalFile::layout();
        for (auto& element : list)
            element.trimmed = element.name == "IFSC_code" || element.name == "Head_PO_Bank_ACNO";
        return list;
    }();
    return elements;
}

void FinacleImport::removeIncompleteMappings()
{
    steps_.execute("delete from nregavaq.dbo.finaclemaster where (kx_account_number = '' or f_kx_account_number = '' "
                   "or Finacle_account_number = '')");
}

std::optional<RunResult> FinacleImport::refuseUnknownOffices()
{
    std::vector<std::pair<std::string, std::string>> unknown;
    for (const auto& [code, sol] : steps_.tables().codeSolidPairs()) {
        bool served = !steps_.query("select Pocode,POName,sol_id from nregavaq.dbo.Poinfo where Status = 'Y' and "
                                    "pocode = '" + sql::quoted(code) + "'  and sol_id = '" + sql::quoted(sol) + "'")
                           ->empty();
        // A code without an office-code list entry and register row would be recorded as migrated
        // but never posted, and so never sent.
        bool registered = served && !steps_.query("select b.PoCode from post.dbo.kivo_data a, post.dbo.pos b where "
                                                  "a.fundaracode = b.pocode and b.pocode = '" + sql::quoted(code) + "'")
                                         ->empty();
        if (!served || !registered)
            unknown.emplace_back(code, sol);
    }
    if (unknown.empty())
        return std::nullopt;
    return steps_.refuse(steps_.reports().unknownOffices(unknown), UnknownOffices);
}

std::optional<RunResult> FinacleImport::check(std::vector<SheetRow>& rows)
{
    RunTables& tables = steps_.tables();
    steps_.execute("delete nregavaq.dbo.Finaclemaster where KX_Account_Number is null or KX_Account_Number = '' or "
                   "Finacle_Account_Number is null or Finacle_Account_Number = ''");
    tables.dropRowsWithout({BenUniqueId, BenAcno, FundaraCode, Solid});
    rows = tables.rows();
    if (auto refused = steps_.refuseInvalidRows(rows, invalid, true))
        return refused;
    if (auto refused = refuseUnknownOffices())
        return refused;
    return steps_.refuseRepeatedOrMigrated(rows);
}

long long FinacleImport::record(const std::vector<SheetRow>& rows)
{
    // All accounts or none: a failure halfway must not leave some recorded as migrated.
    sql::Transaction transaction(steps_.server());
    sql::RowInserter insert(steps_.server(), MappingInsert);
    try {
        for (const auto& row : rows)
            insert.add(mappingValues(row));
        insert.finish();
    } catch (const sql::RowRefused& refused) {
        steps_.remember(refused.statement());
        throw;
    }
    transaction.commit();
    return static_cast<long long>(rows.size());
}

RunResult FinacleImport::run(const std::string& workbookPath)
{
    return steps_.run(workbookPath,
                      {"the Finacle import",
                       {BenUniqueId, BenAcno, OpeningDate, Aadhaar, Mode, FundaraCode, HolderName, Solid},
                       [this] { removeIncompleteMappings(); },
                       [this](std::vector<SheetRow>& rows) { return check(rows); },
                       [this](std::span<const SheetRow> rows) { return rowsStatement(rows); },
                       // A select a row: SQL Server compiles a few hundred joined by UNION ALL quickly.
                       250,
                       layout(),
                       [this](const std::vector<SheetRow>& rows, RunResult& result) {
                           result.recorded = record(rows);
                           steps_.person().inform(Imported, app::ApplicationTitle);
                       }});
}

}  // namespace pensora::nodal
