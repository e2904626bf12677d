#include "masterfile/MasterFileGeneration.h"

#include "app/ProgramFolder.h"
#include "app/StartupSequence.h"
#include "masterfile/EarlierParts.h"
#include "masterfile/LocalTime.h"
#include "masterfile/Manifest.h"
#include "masterfile/NamesCut.h"
#include "masterfile/PensionIdChecks.h"
#include "masterfile/PensionIdRule.h"
#include "masterfile/XmlPartWriter.h"
#include "reports/ReportFile.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "store/BankDetails.h"
#include "store/RunLock.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <map>
#include <stdexcept>

namespace pensora::masterfile {

namespace {

using Kind = GenerationOutcome::Kind;

const char* const infoTitle = "Info Done";
const char* const pathTitle = "Data transfer";

// A statement file of the program folder holding one statement, replaced when present.
void writeStatementFile(const std::string& name, const std::string& statement)
{
    reports::ReportFile file(app::ProgramFolder::file(name));
    file.line(statement);
    file.close();
}

// A State_master value that cannot be written as XML, found before the first part is written.
struct NullValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The columns of State_master that the part files hold, in table order.
constexpr const char* masterColumns[] = {
    "ben_unique_id", "dis_code", "Vil_Code_MC_code", "Pensioner_name_hindi", "Gender", "F_H_name_hindi",
    "Pension_code", "Pensioner_Name_Eng", "F_H_Name_Eng", "AC_opened_at_Bank_or_PO", "Code_of_Bank_or_PO",
    "Ben_ACNO", "IFSC_code", "AC_Opened_Date", "Aadhar_No", "Mode_of_Disbursement", "Head_PO_Bank_ACNO",
    "VAQ_code", "Fundara_Code", "Correct_Pensioner_Name_Eng_if_applicable", "Correct_F_H_Name_Eng_if_applicable",
    "BPL", "BPL_card_Number", "Religion", "category", "ho_code", "ho_name", "so_code", "so_name"};

bool acceptedPath(const std::string& path)
{
    auto lastTrimmed = [&](size_t count) { return sql::trimmed(path.size() < count ? path : path.substr(path.size() - count)); };
    return workbook::equalIgnoringCase(lastTrimmed(4), "xlsx") || workbook::equalIgnoringCase(lastTrimmed(3), "xls");
}

std::string mappingMessage(bool unmatchedVaq, bool unmatchedOffices)
{
    if (unmatchedVaq && unmatchedOffices)
        return "For  both  KIVO VAQ Codes and  FundaraPost Codes  Matching not completed. See Fundarapost-Kivo Mapping "
               "report for detail...";
    if (unmatchedOffices)
        return "For some fundarapost Codes KIVO VAQ codes are Not Matched. See Fundarapost-Kivo Mapping report for "
               "detail...";
    return "For some KIVO VAQ Codes FundaraPost Codes are not Matched. See Fundarapost-Kivo Mapping report for "
           "detail...";
}

// The steps of one run on one connection; the statements in progress are kept for the failure
// handler.
class GenerationRun {
public:
    GenerationRun(store::TrackedConnection& server, app::Operator& person, RunStatements& statements)
        : server_(server), person_(person), statements_(statements), checks_(server, person, statements)
    {
    }

    PensionIdChecks& checks() { return checks_; }

    void execute(const std::string& statement)
    {
        statements_.current = statement;
        server_.execute(statement);
    }

    void collectAccounts()
    {
        reports::ReportFile file(app::ProgramFolder::file("qry_qortemp.txt"));
        collected_ = checks_.registeredOffices("select pocode,dbname from post.dbo.POs where ob  = 1 and allow = 1 ");
        const auto& offices = collected_;
        // A run killed or failed between two offices must not leave the accounts of some of them.
        sql::Transaction transaction(server_);
        long long done = 0;
        for (const auto& office : offices) {
            person_.progress("Collecting the H1/H2 accounts of " + office.database, ++done,
                             static_cast<long long>(offices.size()));
            const std::string& db = office.database;
            // QOR_TEMP keeps 30 characters of a holder's name: a longer name is cut here rather
            // than failing the whole collection on a real server.
            std::string statement =
                "insert into post.dbo.qor_temp  select a.acctno AS acctno,name1,pocode,opendate ,actype,"
                "isnull(Jobcardno,'') as jobcardno ,aadharid from (select acctno,substring(name1,1,30) as name1,pocode,"
                "opendate,actype,ISNULL(aadharid,'') as aadharid  from " + db + ".dcl.indexreg" +
                " where actype in ('H1','H2')) a left outer join " + db +
                ".dcl.nregs_jobcard_acctno b on a.acctno = b.acctno";
            file.line(statement);
            execute(statement);
        }
        transaction.commit();
        file.close();
    }

    // State_master's ho_name and so_name are char(20): office names run to 30 characters and are
    // cut to the column's width, so that a long office name cannot fail the insert.
    static std::string masterInsert(const std::string& ifsc, const std::string& account)
    {
        return " insert into post.dbo.state_master "
               " (ben_unique_id,dis_code,vil_code_mc_code,Pensioner_name_hindi,gender,F_H_name_hindi,Pension_code,"
               "Pensioner_Name_Eng,"
               " F_H_Name_Eng,AC_opened_at_Bank_or_PO,Code_of_Bank_or_PO,Ben_ACNO,IFSC_code,AC_Opened_Date,Aadhar_No,"
               " Mode_of_Disbursement,Head_PO_Bank_ACNO,VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,"
               " Correct_F_H_Name_Eng_if_applicable,BPL,BPL_card_Number,Religion,category,ho_code,ho_name,so_code,so_"
               "name)"
               " select isnull(ben_id,'') as ben_id, isnull(dis_code,'') as dis_code,isnull(vil_code_mc_code,'') as "
               "vil_code_mc_code,'' as Pensioner_name_hindi,isnull(gender,'') as gender,'' as F_H_name_hindi,"
               " '' as Pension_code, isnull(pensioner_name_english,'') as  Pensioner_Name_Eng,isnull(F_h_name_English,'') "
               "as  F_H_Name_Eng,'P' as AC_opened_at_Bank_or_PO,"
               " '' as Code_of_Bank_or_PO, acctno as Ben_ACNO,'" + sql::quoted(ifsc) +
               "' as IFSC_code, opendate as AC_Opened_Date,"
               " isnull(aadharid,'') as Aadhar_No,(case when actype = 'H1' then '4' else '5' end) as "
               "Mode_of_Disbursement,"
               " '" + sql::quoted(account) + "' as Head_PO_Bank_ACNO, vaqcode as VAQ_code, a.pocode as Fundara_Code,"
               " isnull(name,'') as Correct_Pensioner_Name_Eng_if_applicable,'' as Correct_F_H_Name_Eng_if_applicable, "
               "'' as BPL,"
               " '' as BPL_card_Number,'' as Religion,'' as category,hocode as ho_code , substring(honame,1,20) as "
               "ho_name, socode as so_code,"
               " substring(Poname,1,20) as so_name  from"
               " (select * from"
               " (select ben_id,dis_code,vil_code_mc_code,pensioner_name_english,F_h_name_English,gender from "
               "post.dbo.State_temp ) a inner join"
               " ( select * from post.dbo.qor_temp )  b ON"
               " a.ben_id = b.jobcardno) a inner join"
               " (select PoCode,Poname,socode,hocode,b.HoName as honame,vaqcode   from post.dbo.kivo_data a, "
               "post.dbo.pos b where a.fundaracode = b.pocode"
               "   ) b on a.pocode = b.PoCode ";
    }

    // A null in a written column cannot become XML text. Looked for in one query before the
    // first part is written, so that a run stops with no part file at all rather than a partial
    // master file.
    void refuseNullValues()
    {
        std::string firstNull = "(case", anyNull;
        for (const char* column : masterColumns) {
            firstNull += std::string(" when ") + column + " is null then '" + column + "'";
            anyNull += std::string(anyNull.empty() ? "" : " or ") + column + " is null";
        }
        statements_.current = "select Ben_ACNO, Fundara_Code, " + firstNull + " end) as null_column from "
                              "post.dbo.state_master where " + anyNull;
        auto rows = server_.query(statements_.current);
        if (rows->empty())
            return;
        throw NullValue("The account " + rows->value(size_t{0}).toTrimmedText() + " of office " +
                        rows->value(size_t{1}).toTrimmedText() + " has no value in the column " +
                        rows->value(size_t{2}).toText() + " of the master file: ");
    }

    // The names cut, the earlier run's files, the parts and the manifest. False when the person
    // kept the earlier run's files: nothing is written then.
    bool writeParts(PartFileNames& names, Manifest& manifest, GenerationOutcome& outcome)
    {
        auto cut = NamesCut::inMasterFile(server_, collected_);
        names.date = localTime("%d%m%Y");
        if (!EarlierParts::clear(names, person_))
            return false;
        if (!cut.empty()) {
            NamesCut::writeReport(names.namesCut(), cut);
            manifest.namesCut = static_cast<long long>(cut.size());
            manifest.namesCutReport = outcome.namesCut = names.namesCut();
        }
        statements_.current = "select * from post.dbo.state_master";
        writeStatementFile("qry.txt", statements_.current);
        auto rows = server_.query(statements_.current);
        XmlPartWriter writer(XmlPartWriter::masterLayout(), names, person_);
        outcome.parts = writer.write(*rows);
        outcome.records = writer.recordsWritten();
        rows.reset();
        for (size_t i = 0; i < outcome.parts.size(); ++i)
            manifest.parts.emplace_back(outcome.parts[i], writer.recordsPerPart()[i]);
        manifest.recordsPerOffice = Manifest::officesOf(server_);
        outcome.manifest = names.manifest();
        manifest.write(outcome.manifest);
        return true;
    }

private:
    store::TrackedConnection& server_;
    app::Operator& person_;
    RunStatements& statements_;
    PensionIdChecks checks_;
    std::vector<RegisteredOffice> collected_;  // the offices whose accounts were collected
};

// The workbook rows that give no record, in row order, each with its reason.
std::vector<std::string> rowsRefused(const BeneficiaryImportResult& imported)
{
    std::map<size_t, std::string> rows;
    for (size_t row : imported.rowsWithoutBenId)
        rows[row] = "no Ben_ID";
    for (size_t row : imported.rowsFiltered)
        rows[row] = "left out by the load's row filter";
    std::vector<std::string> out;
    for (const auto& [row, reason] : rows)
        out.push_back("row " + std::to_string(row) + ": " + reason);
    return out;
}

}  // namespace

MasterFileGeneration::MasterFileGeneration(ServerOpener openServer, store::SettingsStore& settings, OwnOffice office,
                                           app::Operator& person)
    : openServer_(std::move(openServer)), settings_(settings), office_(std::move(office)), person_(person)
{
}

GenerationReadiness MasterFileGeneration::load()
{
    GenerationReadiness readiness;
    auto details = store::BankDetails::load(settings_);
    if (details) {
        readiness.ifscCode = details->ifscCode;
        readiness.bankAccount = details->bankAccount;
    }
    if (!details || sql::trimmed(details->ifscCode).empty() || sql::trimmed(details->bankAccount).empty()) {
        person_.inform("First Update the Bank details and use this option...", infoTitle);
        readiness.bankDetailsMissing = true;
    }
    try {
        auto& server = openServer_();
        if (auto ho = server.query("select poname,pincode  from post.dcl.poinfo where pocategory = 'H'"); !ho->empty()) {
            readiness.hoName = ho->value(size_t{0}).toTrimmedText();
            readiness.hoPincode = ho->value(size_t{1}).toTrimmedText();
        }
        bool unmatchedVaq = !server
                                 .query("select officename,pincode,vaqcode from post.dbo.kivo_data where arrow = 0 and "
                                        "honame = '" + sql::quoted(readiness.hoName) + "' and pincode = '" +
                                        sql::quoted(readiness.hoPincode) + "' ")
                                 ->empty();
        bool unmatchedOffices = !server.query("select poname,pocode,dbname from post.dbo.pos where allow = 0 ")->empty();
        if (unmatchedVaq || unmatchedOffices) {
            person_.inform(mappingMessage(unmatchedVaq, unmatchedOffices), infoTitle);
            return readiness;
        }
        std::vector<std::string> databases;
        for (auto offices = server.query("select poname,pocode,dbname from post.dbo.pos "); !offices->atEnd();
             offices->next())
            databases.push_back(offices->value(size_t{2}).toTrimmedText());
        for (const auto& database : databases)
            if (server.query("SELECT name FROM Master.Dbo.sysdatabases where name='" + sql::quoted(database) + "'")
                    ->empty()) {
                person_.inform("Database details available in fundarapost but physical database not found in MQL "
                               "Server. See Fundarapost-Kivo Mapping report for detail...",
                               infoTitle);
                return readiness;
            }
        readiness.checkState = 2;
    } catch (const std::exception& failure) {
        person_.alert(app::failureDescription(failure), app::FailureTitle);
    }
    return readiness;
}

GenerationOutcome MasterFileGeneration::run(const GenerationRequest& request)
{
    GenerationOutcome outcome;
    RunStatements statements;
    try {
        outcome.kind = runSteps(request, statements, outcome);
    } catch (const workbook::WorkbookError& failure) {
        person_.alert(BeneficiaryImport::sheetFailureMessage(failure), app::FailureTitle);
        outcome.kind = Kind::WorkbookRefused;
    } catch (const ColumnsMissing& failure) {
        statements.current = failure.statement();
        reportFailure(failure, statements);
        outcome.kind = Kind::WorkbookRefused;
    } catch (const std::exception& failure) {
        reportFailure(failure, statements);
        outcome.kind = Kind::Failed;
    }
    return outcome;
}

// The handler of a run: the statements in progress go to errorqry.txt and errorqry1.txt, then two
// messages name the failure with each. Whatever was done stays done.
void MasterFileGeneration::reportFailure(const std::exception& failure, const RunStatements& statements)
{
    std::string description = app::failureDescription(failure);
    try {
        if (statements.second.size() > 5)
            writeStatementFile("errorqry1.txt", statements.second);
        if (statements.current.size() > 5)
            writeStatementFile("errorqry.txt", statements.current);
    } catch (const std::exception& unwritten) {
        person_.alert(app::failureDescription(unwritten), app::FailureTitle);
    }
    const std::string advice = app::serverDetailsAdvice(failure);
    person_.alert(description + statements.current + advice, app::FailureTitle);
    person_.alert(description + statements.second + advice, app::FailureTitle);
}

// A load the server refuses names the row statement it refused, as the run's current statement.
BeneficiaryImportResult MasterFileGeneration::importWorkbook(store::TrackedConnection& server,
                                                             const workbook::Sheet& sheet,
                                                             const std::filesystem::path& workbook,
                                                             LayoutOption option, RunStatements& statements)
{
    server.forgetLastStatement();
    try {
        return BeneficiaryImport(server, person_).run(sheet, option, workbook);
    } catch (const sql::SqlError& refused) {
        // A refused row carries its insert, its long values shortened for the message.
        statements.current = refused.statement().empty() ? server.lastStatement() : refused.statement();
        throw;
    }
}

GenerationOutcome::Kind MasterFileGeneration::runSteps(const GenerationRequest& request, RunStatements& statements,
                                                      GenerationOutcome& outcome)
{
    PartFileNames names{app::ProgramFolder::path(), office_.name, office_.pincode, "", ""};
    if (auto refusal = names.refusal()) {
        person_.inform(*refusal, infoTitle);
        return Kind::Refused;
    }
    // Longer values would fail the run at its very end, when State_master refuses them.
    if (auto refusal = store::BankDetails{request.ifscCode, request.bankAccount, "", ""}.trimmed().tooLong()) {
        person_.inform(*refusal, infoTitle);
        return Kind::Refused;
    }
    // The checks write their reports and the workbook is read before anything is emptied, all
    // under the lock: a run refused as busy leaves the files and tables of the run that holds it.
    auto& server = openServer_();
    auto lock = store::RunLock::take(server, "the SSP master file generation", person_);
    if (!lock)
        return Kind::Busy;
    reports::removeLeftoverTemporaries(app::ProgramFolder::path(), {"Missing_in_StateData_", "Missing_in_Fundarapost_"});
    {
        PensionIdChecks checks(server, person_, statements);
        person_.progress("Checking the pension IDs", 0, 0);
        if (!checks.nonNumericIds() || !checks.accountsWithSeveralIds() || !checks.idsOnSeveralAccounts()) {
            outcome.checkReport = checks.lastReport();
            return Kind::StoppedByCheck;
        }
    }
    person_.progress("Processing Please wait...", 0, 0);
    std::string path = sql::trimmed(request.workbookPath);
    if (path.empty() || !acceptedPath(path)) {
        person_.inform(path.empty() ? "Please select the Excel file...       " : "Please select Excel file...       ",
                       pathTitle);
        return Kind::PathRefused;
    }

    person_.progress("Loading the beneficiary workbook", 0, 0);
    statements.current = "Sheet1$";
    auto workbook = workbook::WorkbookReader().readSheet(path, BeneficiaryImport::SheetName);
    statements = {};
    if (BeneficiaryImport(server, person_).check(workbook, request.option, path).outcome !=
        BeneficiaryImportResult::Outcome::Loaded)
        return Kind::WorkbookRefused;

    GenerationRun run(server, person_, statements);
    auto offices = run.checks().registeredOffices("select pocode,dbname from post.dbo.POs ");
    run.execute("truncate table post.dbo.qor_temp");
    person_.progress("Checking the length of the pension IDs", 0, 0);
    if (!run.checks().idsLongerThanNine(offices)) {
        outcome.checkReport = run.checks().lastReport();
        return Kind::StoppedByCheck;
    }
    run.collectAccounts();
    run.execute("truncate table post.dbo.state_temp");
    run.execute("truncate table post.dbo.state_master");

    auto imported = importWorkbook(server, workbook, path, request.option, statements);
    if (imported.outcome != BeneficiaryImportResult::Outcome::Loaded)
        return Kind::WorkbookRefused;

    run.execute("truncate table post.dbo.state_master");
    statements.second = GenerationRun::masterInsert(sql::trimmed(request.ifscCode), sql::trimmed(request.bankAccount));
    writeStatementFile("qry1.txt", statements.second);
    person_.progress("Joining the workbook with the accounts", 0, 0);
    server.execute(statements.second);
    statements.current = PensionIdRule::Query;
    if (auto report = PensionIdRule::refuse(server, app::ProgramFolder::path(), person_)) {
        outcome.checkReport = *report;
        return Kind::StoppedByRule;
    }
    run.refuseNullValues();

    names.kind = imported.kind;
    Manifest manifest{office_.name, office_.pincode, path, {}, {}, 0, std::nullopt, rowsRefused(imported)};
    if (!run.writeParts(names, manifest, outcome))
        return Kind::Declined;

    std::string stamp = localTime("%Y%m%d%H%M%S");
    person_.progress("Writing the difference reports", 0, 0);
    outcome.missingInStateData = run.checks().accountsMissingInStateData(stamp);
    outcome.missingInFundarapost = run.checks().beneficiariesMissingInFundarapost(stamp);
    person_.inform(sentMessage(manifest, outcome.manifest), infoTitle);
    return Kind::Completed;
}

}  // namespace pensora::masterfile
