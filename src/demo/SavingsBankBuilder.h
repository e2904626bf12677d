#pragma once

#include "demo/SavingsBank.h"
#include "sql/Connection.h"

#include <functional>

namespace pensora::demo {

// Writes a savings bank onto a server through plain T-SQL, as a Fundara Post installation would
// hold it: database post (dcl.poinfo, dcl.default_po_name, dcl.sodb_name and the head office's
// dcl.indexreg and dcl.nregs_jobcard_acctno), one database per sub office with its own two
// account tables, and database nregavaq (dbo.finaclemaster, dbo.Poinfo). The server must not
// hold a database post yet.
class SavingsBankBuilder {
public:
    // Called after each office's accounts are written: offices done, offices in all.
    using Progress = std::function<void(long long done, long long total)>;

    explicit SavingsBankBuilder(sql::Connection& server);

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // Rows per INSERT ... VALUES statement (SQL Server takes at most 1000; the embedded server is
    // quickest at about 100).
    void setRowsPerInsert(int rows) { rowsPerInsert_ = rows; }

    void build(const SavingsBank& bank);

    // The statements that create each table, in SQL Server's bracketed style.
    static std::string createIndexreg(const std::string& database);
    static std::string createJobcards(const std::string& database);

private:
    void createDatabase(const std::string& name);
    void writeOfficeTables(const SavingsBank& bank);
    void writeAccounts(const Office& office);
    void writeNodalDatabase(const SavingsBank& bank);
    // Inserts rows (each the text of one parenthesised VALUES row) in batches, in one transaction.
    void insertRows(const std::string& intoClause, const std::vector<std::string>& rows);

    sql::Connection& server_;
    Progress progress_;
    int rowsPerInsert_ = 100;
};

// Generates a bank from the options and writes it onto the server; returns what it wrote.
SavingsBank buildSavingsBank(sql::Connection& server, const DemoOptions& options);

}  // namespace pensora::demo
