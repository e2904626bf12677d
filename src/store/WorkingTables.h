#pragma once

#include "sql/Connection.h"

#include <string>
#include <string_view>

namespace pensora::store {

// The program's own tables in post.dbo: State_master, State_temp, kivo_data, POs (the register
// of post offices) and QOR_TEMP. Two routines create them: start-up, which also drops and
// re-creates State_master and widens an older State_temp, and Save, which only fills gaps.
namespace WorkingTables {

// True when post.dbo holds a base table of this name.
bool exists(sql::Connection& server, std::string_view tableName);

// The creation statements, exactly as sent.
std::string createStateMasterAtStartup();
std::string createStateMasterForSave();
std::string createStateTempAtStartup();
std::string createStateTempForSave();
std::string createKivoData();
std::string createPos();
std::string createQorTemp();

// Start-up: State_master dropped when present and created; State_temp, kivo_data and POs
// created when missing.
void createAtStartup(sql::Connection& server);
// Start-up: a State_temp whose Gender is char (made by Save) gets Gender, MONTH_OF_ENR and
// YEAR_OF_ENR widened, and State_master its Gender.
void migrateStateTemp(sql::Connection& server);
// Start-up: QOR_TEMP created when missing.
void createQorTempWhenMissing(sql::Connection& server);
// Save: State_master, State_temp, kivo_data and POs created with their Save definitions when
// missing; nothing dropped or altered.
void createMissingForSave(sql::Connection& server);

// What the register rebuild found of the installation's own office.
struct RegisterRebuild {
    bool headOfficeFound = false;
    std::string hoName;
    std::string hoPincode;
};

// Empties POs and fills it again: the installation's own office (database "post") and every SO
// of post.dcl.sodb_name, then marks with ob which of their databases exist on the server. When
// the installation's own office is not in poinfo the register stays empty.
RegisterRebuild rebuildRegister(sql::Connection& server);
// Marks every office of POs with ob = 1 when its database exists on the server, else ob = 0.
void markAvailableDatabases(sql::Connection& server);

}  // namespace WorkingTables

}  // namespace pensora::store
