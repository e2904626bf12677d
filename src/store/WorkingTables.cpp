#include "store/WorkingTables.h"

#include "sql/SqlText.h"
#include "sql/Value.h"

#include <vector>

namespace pensora::store::WorkingTables {

namespace {

struct ColumnDefinition {
    const char* name;
    const char* type;
    int length = 0;  // 0 for a type without a length
    bool notNull = false;
};

// SQL Server's scripted style: the columns in groups of three, each group opened by a blank.
std::string createStatement(const char* table, const std::vector<ColumnDefinition>& columns,
                            const std::string& key = {})
{
    std::string text = std::string("CREATE TABLE post.[dbo].[") + table + "](";
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& column = columns[i];
        if (i % 3 == 0)
            text += " ";
        text += std::string("[") + column.name + "] [" + column.type + "]";
        if (column.length > 0)
            text += "(" + std::to_string(column.length) + ")";
        text += column.notNull ? " NOT NULL" : " NULL";
        if (i + 1 < columns.size())
            text += ",";
    }
    if (!key.empty())
        text += "," + key;
    return text + ") ON [PRIMARY]";
}

std::vector<ColumnDefinition> stateMasterColumns(bool forSave)
{
    const bool n = forSave;  // the Save definition makes these NOT NULL
    return {
        {"ben_unique_id", "int", 0, n},
        {"dis_code", "char", 2, n},
        {"Vil_Code_MC_code", "char", 5, n},
        {"Pensioner_name_hindi", "nvarchar", 50},
        {"Gender", forSave ? "char" : "varchar", forSave ? 1 : 10, n},
        {"F_H_name_hindi", "nvarchar", 50},
        {"Pension_code", "tinyint"},
        {"Pensioner_Name_Eng", "varchar", 50, n},
        {"F_H_Name_Eng", "varchar", 50},
        {"AC_opened_at_Bank_or_PO", "char", 1, n},
        {"Code_of_Bank_or_PO", "char", forSave ? 4 : 20},
        {"Ben_ACNO", "varchar", 20, n},
        {"IFSC_code", "char", forSave ? 11 : 13, n},
        {"AC_Opened_Date", "datetime", 0, n},
        {"Aadhar_No", "char", 12, n},
        {"Mode_of_Disbursement", "varchar", 20, n},
        {"Head_PO_Bank_ACNO", "nchar", forSave ? 10 : 20, n},
        {"VAQ_code", forSave ? "char" : "varchar", forSave ? 5 : 6, n},
        {"Fundara_Code", "varchar", 15, n},
        {"Correct_Pensioner_Name_Eng_if_applicable", "nvarchar", 50},
        {"Correct_F_H_Name_Eng_if_applicable", "nvarchar", 50},
        {"BPL", "char", 1},
        {"BPL_card_Number", "varchar", 20},
        {"Religion", "varchar", 20},
        {"category", "char", 2},
        {"ho_code", "char", 10, n},
        {"ho_name", "char", 20, n},
        {"so_code", "char", 10, n},
        {"so_name", "char", 20, n},
        {"CreatedDate", "datetime", 0, n},
    };
}

std::vector<ColumnDefinition> stateTempColumns(bool forSave)
{
    return {
        {"District", "nvarchar", 50},
        {"dis_code", "char", 2},
        {"Block_Name", "nvarchar", 50},
        {"Village_Name", "nvarchar", 50},
        {"Vil_Code_MC_code", "char", 5},
        {"Scheme", "nvarchar", 50},
        {"Scheme_Code", "tinyint"},
        {"Ben_ID", "int"},
        {"Pensioner_name_english", "varchar", 50},
        {"F_H_Name_English", "varchar", 50},
        {"Gender", forSave ? "char" : "varchar", forSave ? 1 : 10},
        {"Age_at_the_time_of_Enrolment", "int"},
        {"MONTH_OF_ENR", "varchar", forSave ? 4 : 10},
        {"YEAR_OF_ENR", "varchar", forSave ? 4 : 10},
    };
}

void createWhenMissing(sql::Connection& server, std::string_view checkName, const std::string& create)
{
    if (!exists(server, checkName))
        server.execute(create);
}

}  // namespace

bool exists(sql::Connection& server, std::string_view tableName)
{
    auto found = server.query("SELECT  1 From post.INFORMATION_SCHEMA.Tables  WHERE TABLE_TYPE='BASE TABLE'  "
                              "AND TABLE_NAME='" +
                              sql::quoted(tableName) + "' and table_schema = 'dbo'");
    return !found->empty();
}

std::string createStateMasterAtStartup() { return createStatement("State_master", stateMasterColumns(false)); }

std::string createStateMasterForSave()
{
    return createStatement("State_master", stateMasterColumns(true),
                           " CONSTRAINT [PK_State_master] PRIMARY KEY CLUSTERED"
                           " ([Ben_ACNO] ASC,[Fundara_Code] ASC,[CreatedDate] ASC)");
}

std::string createStateTempAtStartup() { return createStatement("State_temp", stateTempColumns(false)); }
std::string createStateTempForSave() { return createStatement("State_temp", stateTempColumns(true)); }

std::string createKivoData()
{
    return createStatement("kivo_data", {{"HoName", "varchar", 35},
                                         {"OfficeName", "varchar", 35},
                                         {"Pincode", "varchar", 6},
                                         {"vaqcode", "varchar", 6},
                                         {"FundaraCode", "varchar", 20},
                                         {"Arrow", "int"}});
}

std::string createPos()
{
    return createStatement("POs", {{"PoCode", "varchar", 20},
                                   {"Poname", "varchar", 30},
                                   {"dbname", "varchar", 50},
                                   {"pocata", "char", 1},
                                   {"transit_days", "int"},
                                   {"ob", "int"},
                                   {"Allow", "int"},
                                   {"socode", "varchar", 6},
                                   {"hocode", "varchar", 6},
                                   {"HoName", "varchar", 30}});
}

std::string createQorTemp()
{
    return createStatement("QOR_TEMP", {{"ACCTNO", "varchar", 20},
                                        {"name", "varchar", 30},
                                        {"pocode", "varchar", 15},
                                        {"OPENDATE", "datetime"},
                                        {"actype", "varchar", 3},
                                        {"jobcardno", "varchar", 12},
                                        {"aadharid", "char", 12}});
}

void createAtStartup(sql::Connection& server)
{
    if (exists(server, "state_master"))
        server.execute("drop table post.dbo.state_master");
    server.execute(createStateMasterAtStartup());
    createWhenMissing(server, "state_temp", createStateTempAtStartup());
    createWhenMissing(server, "kivo_data", createKivoData());
    createWhenMissing(server, "POs", createPos());
}

void migrateStateTemp(sql::Connection& server)
{
    bool charGender = !server
                           .query(" select 1 from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME ='state_temp' "
                                  "and COLUMN_NAME = 'Gender' and DATA_TYPE = 'char' ")
                           ->empty();
    if (!charGender)
        return;
    server.execute("ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [gender] [varchar](10)  NULL");
    server.execute("ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [month_of_enr] [varchar](10)  NULL");
    server.execute("ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [year_of_enr] [varchar](10)  NULL");
    server.execute("ALTER TABLE [post].[dbo].[state_master] ALTER COLUMN [gender] [varchar](10)  NULL");
}

void createQorTempWhenMissing(sql::Connection& server) { createWhenMissing(server, "QOR_TEMP", createQorTemp()); }

void createMissingForSave(sql::Connection& server)
{
    createWhenMissing(server, "state_master", createStateMasterForSave());
    createWhenMissing(server, "state_temp", createStateTempForSave());
    createWhenMissing(server, "kivo_data", createKivoData());
    createWhenMissing(server, "POs", createPos());
}

RegisterRebuild rebuildRegister(sql::Connection& server)
{
    server.execute("truncate table post.dbo.pos");
    auto headOffice = server.query("select a.poname,b.pincode from post.dcl.default_po_name a, post.dcl.poinfo b "
                                   "where a.pocode = b.pocode ");
    RegisterRebuild result;
    if (headOffice->empty())
        return result;
    result.headOfficeFound = true;
    result.hoName = headOffice->value(size_t{0}).toTrimmedText();
    result.hoPincode = headOffice->value(size_t{1}).toTrimmedText();
    headOffice.reset();

    const std::string hoValues = "'" + sql::quoted(result.hoPincode) + "','" + sql::quoted(result.hoName) + "'";
    server.execute("insert into post.dbo.pos select a.pocode,a.poname,'post',a.pocategory,0,0,0,a.pincode," +
                   hoValues + " from post.dcl.poinfo a, post.dcl.default_po_name  b where a.pocode=b.pocode");
    server.execute("insert into post.dbo.pos select a.pocode,a.poname,b.dbname,a.pocategory,0,0,0,a.pincode," +
                   hoValues + " from post.dcl.poinfo a, post.dcl.sodb_name b where a.pocode=b.pocode");
    markAvailableDatabases(server);
    return result;
}

void markAvailableDatabases(sql::Connection& server)
{
    std::vector<std::string> databases;
    for (auto offices = server.query("select dbname,ob from post.dbo.POS"); !offices->atEnd(); offices->next())
        databases.push_back(offices->value(size_t{0}).toTrimmedText());
    // Each name is looked up as the register holds it: one no server has gets ob = 0.
    for (const auto& name : databases) {
        bool present = !server.query("SELECT * FROM sysdatabases WHERE name = '" + sql::quoted(name) + "' ")->empty();
        server.execute(std::string("update post.dbo.pos set ob = ") + (present ? "1" : "0") +
                       " where dbname = '" + sql::quoted(name) + "'");
    }
}

}  // namespace pensora::store::WorkingTables
