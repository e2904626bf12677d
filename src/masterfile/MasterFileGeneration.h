#pragma once

#include "app/Operator.h"
#include "masterfile/BeneficiaryImport.h"
#include "store/SettingsStore.h"
#include "store/TrackedConnection.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pensora::masterfile {

struct RunStatements;

// What the window learns when it opens, before the operator may do anything.
struct GenerationReadiness {
    // The settings store lacks the IFSC code or the HO's bank account: "First Update the Bank
    // details and use this option..." has been shown and the window closes on activation.
    bool bankDetailsMissing = false;
    // 1: a mapping is unconfirmed or an office database is missing (its message has been shown;
    // Generate and Browse stay disabled and the window closes when the From picker takes the
    // focus); 2: all is well.
    int checkState = 1;
    // The bank details the settings store gave, for IFSC_Txt and Ac_txt.
    std::string ifscCode;
    std::string bankAccount;
    // The HO's name and pincode from post.dcl.poinfo (the window puts the name into the shared
    // HO name).
    std::string hoName;
    std::string hoPincode;
};

// One press of Generate, with what the window holds at that moment.
struct GenerationRequest {
    std::string workbookPath;  // the text of TxtFilePath1
    LayoutOption option = LayoutOption::MC;
    std::string ifscCode;     // the text of IFSC_Txt
    std::string bankAccount;  // the text of Ac_txt
};

struct GenerationOutcome {
    enum class Kind {
        Completed,        // parts and both difference reports written; the window resets
        StoppedByCheck,   // a pension-ID check found something; its message and report were shown
        StoppedByRule,    // the assembled records would double or falsify a beneficiary; no part written
        PathRefused,      // no workbook path, or not an .xls/.xlsx one: focus to CmdBrowse1
        WorkbookRefused,  // the workbook could not be read, or its headings, layout or columns did not fit;
                          // its message was shown
        Failed,           // the failure handler's messages were shown
        Busy,             // another generation or refill holds the working tables
        Refused,          // the office name or the bank values cannot be used; told at the run's start
        Declined,         // the earlier run's part files were kept: no part written
    };
    Kind kind = Kind::Failed;
    std::vector<std::filesystem::path> parts;
    // Written on every completed run, listing something or not.
    std::filesystem::path missingInStateData;
    std::filesystem::path missingInFundarapost;
    // Beside the parts: what was sent, and the names cut to their column when any were.
    std::filesystem::path manifest;
    std::optional<std::filesystem::path> namesCut;
    // The report a check or the pension-ID rule wrote when it stopped the run.
    std::filesystem::path checkReport;
    long long records = 0;
};

// The installation's own office, which names the part files (the shared office name and pincode).
struct OwnOffice {
    std::string name;
    std::string pincode;
};

// The SSP master file: the pension-ID checks of the savings-bank data, the accounts of every open
// and confirmed office collected into QOR_TEMP, the state's workbook loaded into State_temp, both
// joined into State_master, which is written as XML part files, and the two difference reports.
// Every step reports itself through Operator::progress (the step, and the office or part).
//
// Files go to the program folder: the part files, the check reports, the difference reports,
// "qry_qortemp.txt", "qry1.txt", "qry.txt", and after a failure "errorqry.txt" and
// "errorqry1.txt".
class MasterFileGeneration {
public:
    // Opens a fresh connection to the server the settings record names; the generation keeps the
    // reference for as long as it uses that connection.
    using ServerOpener = std::function<store::TrackedConnection&()>;

    MasterFileGeneration(ServerOpener openServer, store::SettingsStore& settings, OwnOffice office,
                         app::Operator& person);

    // The window's load: bank details, HO name and pincode, the mapping checks and the office
    // databases, with their messages. A failure is reported and leaves check state 1.
    GenerationReadiness load();

    // One run, on a fresh connection from the settings record, which holds the run lock from
    // before the first check that writes a report to the end; a run that finds the lock taken is
    // Busy and changes nothing, its tables and files included.
    GenerationOutcome run(const GenerationRequest& request);

private:
    ServerOpener openServer_;
    store::SettingsStore& settings_;
    OwnOffice office_;
    app::Operator& person_;

    GenerationOutcome::Kind runSteps(const GenerationRequest& request, RunStatements& statements,
                                     GenerationOutcome& outcome);
    BeneficiaryImportResult importWorkbook(store::TrackedConnection& server, const workbook::Sheet& sheet,
                                           const std::filesystem::path& workbook, LayoutOption option,
                                           RunStatements& statements);
    void reportFailure(const std::exception& failure, const RunStatements& statements);
};

}  // namespace pensora::masterfile
