#pragma once

#include "sql/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pensora::demo {

// One savings account of an office database: a row of dcl.indexreg and its rows of
// dcl.nregs_jobcard_acctno.
struct Account {
    std::string acctno;
    std::string name;      // name1
    std::string actype;    // "NS" (Nrega), "H1" (SSP Window), "H2" (SSP Door Step), "SB" (plain savings)
    std::string acstatus;  // "o", "ti", "f", "s", "p" (live) or "c" (closed)
    sql::DateTime opendate;
    std::string addr1;
    std::string addr2;
    std::optional<std::string> aadhaar;  // aadharid, 12 digits; NULL when absent
    // One row of nregs_jobcard_acctno each: usually one, none for an account without a jobcard,
    // two for an account number repeated in the jobcard table.
    std::vector<std::string> jobcards;

    bool live() const;
    bool ssp() const { return actype == "H1" || actype == "H2"; }
};

// An office of the HO: a row of post.dcl.poinfo, of post.dcl.sodb_name for an SO, its line in
// the office-code list, and the accounts of its database.
struct Office {
    std::string code;      // pocode: the Fundara Post office code
    std::string name;      // poname
    std::string pincode;   // six digits
    char category = 'S';   // pocategory: 'H' for the head office
    std::string dbname;    // "post" for the head office, else its entry in sodb_name
    std::string vaqcode;   // the VAQ money-order office code in the office-code list
    // The code that the office-code list proposes; the same as code unless a scenario differs.
    std::string listedFundaraCode;
    bool listed = true;            // has a line in the office-code list
    bool databaseMissing = false;  // named in sodb_name, but no such database on the server
    std::vector<Account> accounts;

    bool headOffice() const { return category == 'H'; }
};

// A row of nregavaq.dbo.Poinfo: an office known to the nodal office, with its Finacle SOL.
struct NodalOffice {
    std::string pocode;
    std::string poname;
    std::string solId;
    std::string status;  // "Y" for an office the nodal office serves
};

// A row of nregavaq.dbo.finaclemaster: a savings account already migrated to Finacle.
struct FinacleAccount {
    std::string kxAccountNumber;
    std::string fKxAccountNumber;  // SOL + "SB" + account number
    std::string finacleAccountNumber;
    std::string cifId;
    std::string schemeCode;  // "SBGEN"
    std::string schemeType;  // "SBBAS"
    std::string solId;
    std::string name;
};

// Everything a savings-bank server holds for the program, and what the builder writes.
struct SavingsBank {
    std::string headOfficeDistrict;  // the district of the state's beneficiary lists
    std::string districtCode;        // two digits

    // offices[0] is the head office; the others are its SOs.
    std::vector<Office> offices;
    // The pocode in post.dcl.default_po_name: the office where the program is installed.
    std::string installationCode;

    std::vector<NodalOffice> nodalOffices;
    std::vector<FinacleAccount> finacleAccounts;

    const Office& headOffice() const;
    std::string headOfficeName() const;
    const Office& installation() const;
    const Office* findOffice(const std::string& code) const;
    size_t accountCount() const;
    // Every (account, office) pair whose account is H1/H2, live, and has exactly one jobcard:
    // the accounts whose pension IDs a state beneficiary list can match.
    struct Pensioner {
        const Account* account;
        const Office* office;
    };
    std::vector<Pensioner> pensioners() const;
};

// Sizes and seed of generated data. The same options always give the same data.
struct DemoOptions {
    int offices = 10;         // the head office and offices - 1 sub offices (at least 1)
    int accounts = 5000;      // accounts over all offices
    int beneficiaries = -1;   // rows of the beneficiary workbook; -1: about as many as the pensioners
    std::uint64_t seed = 2026;
};

}  // namespace pensora::demo
