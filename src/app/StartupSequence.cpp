#include "app/StartupSequence.h"

#include "app/OfficeCodeList.h"
#include "app/ProgramFolder.h"
#include "sql/SqlError.h"
#include "sql/Value.h"
#include "store/RunLock.h"
#include "store/WorkingTables.h"

#include <algorithm>
#include <cctype>

namespace pensora::app {

namespace {

std::string upperCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

std::string missingOfficeCodeListMessage()
{
    return "First download the Nreaga data from VAQ site in CSV format and paste it into " +
           ProgramFolder::path().string() + " folder and re-run the tool";
}

std::string failureDescription(const std::exception& failure)
{
    if (auto* refused = dynamic_cast<const sql::SqlError*>(&failure))
        return refused->message();
    return failure.what();
}

bool isConnectionFailure(const std::exception& failure)
{
    return dynamic_cast<const sql::ConnectionFailed*>(&failure) != nullptr;
}

std::string serverDetailsAdvice(const std::exception& failure)
{
    return isConnectionFailure(failure) ? "Enter correct Servername and Password" : "";
}

StartupSequence::Result StartupSequence::run()
{
    try {
        return runSteps();
    } catch (const std::exception& failure) {
        // One box and one visit to the server details: repeating both after the window closes
        // would only show the same statement again without its description.
        person_.alert(failureDescription(failure) + session_.lastStatement(), FailureTitle);
        // A damaged or read-only program folder, or a refused statement, is not mended there.
        if (isConnectionFailure(failure))
            showServerDetails_();
        session_.closeSettingsStore();
        Result failed;
        failed.failed = true;
        return failed;
    }
}

StartupSequence::Result StartupSequence::runSteps()
{
    auto& settingsStore = session_.openSettingsStore();
    auto record = settingsStore.settings();
    if (!record)
        return {Outcome::HandOver};

    const std::string serverName = sql::trimmed(record->field(store::ServerNameField));
    // The password is kept in the keyring, never in the store. Where no keyring holds it (none
    // answers in a plain desktop session or a kiosk) the operator gives it once per start.
    auto password = session_.keyring().password(serverName);
    if (!password && !askPassword_)
        return {Outcome::HandOver};
    if (!password) {
        password = askPassword_(serverName);
        if (!password) {
            person_.inform("No sa password was given for " + serverName + ": the program ends.", ApplicationTitle);
            return {Outcome::EndProgram};
        }
        password = sql::trimmed(*password);
    }
    auto& server = session_.connect(serverName, *password);

    if (server.query("SELECT name FROM Master.Dbo.sysdatabases where name='nregavaq'")->empty())
        return {Outcome::HandOver};

    session_.values.startupServerName = serverName;
    session_.values.startupPassword = sql::trimmed(*password);

    // Start-up drops State_master: while another run holds the working tables, that would take
    // its records from under it, so a start-up that finds them busy leaves them as they are.
    auto lock = lockWorkingTables(server);
    if (lock) {
        store::WorkingTables::createAtStartup(server);
        store::WorkingTables::migrateStateTemp(server);
        store::WorkingTables::createQorTempWhenMissing(server);
    }
    settingsStore.createTempdatamWhenMissing();

    std::string category;
    {
        auto office = server.query("select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
                                   "post.dcl.poinfo b where a.pocode = b.pocode ");
        if (office->empty()) {
            person_.inform("Information related to Post office not avaialbel in Fundarapost hence exits...",
                           "Info Done");
            return {Outcome::EndProgram};
        }
        category = office->value(size_t{0}).toText();
        session_.values.officeCategory = office->value(size_t{0}).toTrimmedText();
        session_.values.officeName = office->value(size_t{1}).toTrimmedText();
        session_.values.officePincode = office->value(size_t{2}).toTrimmedText();
    }

    if (lock && category == "H" && !loadOfficeCodeListWhenEmpty())
        return {Outcome::EndProgram};
    lock.reset();

    if (!server.query("select poname,COUNT(poname) as cou  from post.dbo.POs group by Poname having "
                      "count(poname) > 1")
             ->empty()) {
        person_.inform("Duplicate Ponames exists. Kindly give the server details once again ", "Info Done");
        return {Outcome::HandOver};
    }

    if (auto ho = server.query("select pocode,poname from post.dbo.pos where pocata = 'H'"); !ho->empty())
        session_.values.hoName = ho->value(size_t{1}).toTrimmedText();

    settingsStore.migrateSettingsColumns();

    if (auto again = settingsStore.settings()) {
        session_.values.serverName = upperCased(again->field(store::ServerNameField));
        session_.values.saPassword = *password;
    } else {
        person_.inform("SQL Information not found. Press any key to continue...", "Info Done");
        showServerDetails_();
    }

    Result completed;
    completed.tablesBusy = tablesBusy_;
    completed.subOfficeMenu = session_.values.officeCategory != "H";
    session_.closeSettingsStore();
    return completed;
}

std::optional<store::RunLock> StartupSequence::lockWorkingTables(sql::Connection& server)
{
    try {
        return std::optional<store::RunLock>(store::RunLock(server, "the start-up"));
    } catch (const store::RunLock::Busy& busy) {
        tablesBusy_ = true;
        person_.busy(busy.what() + std::string(" The start-up has left the working tables as they are."),
                     "Info Done");
        return std::nullopt;
    }
}

bool StartupSequence::loadOfficeCodeListWhenEmpty()
{
    auto& server = session_.server();
    if (!server.query("select * from post.dbo.kivo_data ")->empty())
        return true;
    auto list = ProgramFolder::file(OfficeCodeList::FileName);
    if (!std::filesystem::exists(list)) {
        person_.notice(missingOfficeCodeListMessage(), ApplicationTitle);
        return false;
    }
    OfficeCodeList::load(server, list, &person_);
    return true;
}

}  // namespace pensora::app
