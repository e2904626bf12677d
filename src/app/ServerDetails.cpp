#include "app/ServerDetails.h"

#include "app/OfficeCodeList.h"
#include "app/ProgramFolder.h"
#include "app/StartupSequence.h"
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

ServerDetails::Entries ServerDetails::load()
{
    Entries entries;
    auto record = session_.openSettingsStore().settings();
    if (!record)
        return entries;
    entries.serverName = upperCased(record->field(store::ServerNameField));
    entries.password = session_.passwordFor(record->field(store::ServerNameField)).value_or("");
    return entries;
}

ServerDetails::ConnectResult ServerDetails::connect(const std::string& serverBox, const std::string& passwordBox)
{
    const std::string serverName = sql::trimmed(serverBox);
    const std::string password = sql::trimmed(passwordBox);
    if (serverName.empty()) {
        person_.inform("Enter Corvane server name", FailureTitle);
        return ConnectResult::MissingServerName;
    }
    if (password.empty()) {
        person_.inform("Enter Corvane SA password", FailureTitle);
        return ConnectResult::MissingPassword;
    }
    session_.values.serverName = serverName;
    session_.values.saPassword = password;
    if (onEntriesAccepted)
        onEntriesAccepted();
    try {
        auto& server = session_.connect(serverName, password);
        // Proves that the server answers and that the savings-bank database is there.
        server.query("select pocode, poname from post.dcl.poinfo where pocategory='H'");
        return ConnectResult::Connected;
    } catch (const std::exception& failure) {
        person_.alert(failureDescription(failure) + serverDetailsAdvice(failure), FailureTitle);
        return ConnectResult::Failed;
    }
}

ServerDetails::SaveResult ServerDetails::save(const std::string& serverBox, const std::string& passwordBox)
{
    const std::string serverName = sql::trimmed(serverBox);
    const std::string password = sql::trimmed(passwordBox);
    if (serverName.empty()) {
        person_.inform("Enter server name", FailureTitle);
        return SaveResult::MissingServerName;
    }
    if (password.empty()) {
        person_.inform("Enter SA password", FailureTitle);
        return SaveResult::MissingPassword;
    }
    try {
        return saveSteps(serverName, password);
    } catch (const std::exception& failure) {
        const std::string context = session_.lastStatement() + failureDescription(failure);
        person_.alert(context + serverDetailsAdvice(failure), FailureTitle);
        // Only a refused connection is a wrong name or password: a full disk or a refused
        // statement says its own words alone.
        if (isConnectionFailure(failure))
            person_.inform(context + "Server Name or Password is incorrect.Press any key to Continue...", "Info Done");
        return SaveResult::EndProgram;
    }
}

ServerDetails::SaveResult ServerDetails::saveSteps(const std::string& serverName, const std::string& password)
{
    session_.values.serverName = serverName;
    session_.values.saPassword = password;
    if (onEntriesAccepted)
        onEntriesAccepted();
    auto& server = session_.connect(serverName, password);
    auto lock = store::RunLock::take(server, "Save in the server details", person_);
    if (!lock)
        return SaveResult::Refused;
    store::WorkingTables::createMissingForSave(server);

    auto& settingsStore = session_.openSettingsStore();
    auto office = server.query("select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
                               "post.dcl.poinfo b where a.pocode = b.pocode ");
    // Without the installation's own office the register rebuild below ends the Save.
    if (!office->empty()) {
        const std::string category = office->value(size_t{0}).toText();
        session_.values.officeCategory = office->value(size_t{0}).toTrimmedText();
        session_.values.officeName = office->value(size_t{1}).toTrimmedText();
        session_.values.officePincode = office->value(size_t{2}).toTrimmedText();
        office.reset();
        if (category == "H" && server.query("select * from post.dbo.kivo_data ")->empty()) {
            auto list = ProgramFolder::file(OfficeCodeList::FileName);
            if (!std::filesystem::exists(list)) {
                person_.notice(missingOfficeCodeListMessage(), ApplicationTitle);
                return SaveResult::EndProgram;
            }
            server.execute("truncate table post.dbo.kivo_data");
            OfficeCodeList::load(server, list, &person_);
        }
        if (auto ho = server.query("select pocode,poname from post.dbo.pos where pocata = 'H'"); !ho->empty())
            session_.values.hoName = ho->value(size_t{1}).toTrimmedText();
        settingsStore.addBankColumnsWhenMissing();
    }
    office.reset();

    // A rebuild that fails halfway would leave the register empty and every mapping lost.
    sql::Transaction rebuild(server);
    bool headOfficeFound = store::WorkingTables::rebuildRegister(server).headOfficeFound;
    rebuild.commit();
    if (!headOfficeFound) {
        person_.inform("This tool will work only in HO , hence exits", "Info Done");
        return SaveResult::EndProgram;
    }

    settingsStore.saveServerName(serverName);
    bool kept = session_.keyring().keep(serverName, password);
    person_.inform("Information Saved / Modified Sucessfully", "Info Done");
    if (!kept)
        person_.inform("No desktop keyring answered, so the password was not kept: it will be asked for at the "
                       "next start.",
                       "Info Done");
    return SaveResult::Saved;
}

ServerDetails::ExitResult ServerDetails::exit()
{
    std::string category;
    try {
        auto record = session_.openSettingsStore().settings();
        if (!record)
            return ExitResult::Closed;
        const std::string serverName = sql::trimmed(record->field(store::ServerNameField));
        auto password = session_.passwordFor(serverName);
        if (!password)
            return ExitResult::Closed;
        auto& server = session_.connect(serverName, *password);
        auto office = server.query("SELECT pocategory FROM POST.DCL.DEFAULT_PO_NAME");
        if (office->empty())
            return ExitResult::StayOpen;
        category = office->value(size_t{0}).toText();
        session_.values.officeCategory = office->value(size_t{0}).toTrimmedText();
    } catch (const std::exception& failure) {
        person_.alert(failureDescription(failure) + session_.lastStatement(), FailureTitle);
        return ExitResult::Closed;
    }
    if (category != "H")
        return ExitResult::Closed;
    return reloadOfficeCodeList() ? ExitResult::OpenHoCodeMatching : ExitResult::Closed;
}

bool ServerDetails::reloadOfficeCodeList()
{
    try {
        if (session_.openSettingsStore().hoinfo() &&
            !person_.confirmDestructive("Already Mapping of FundaraPost Code and VAQ Code exists . Do you want to overwrite ?",
                             "Update Trelvo DATA"))
            return false;
        // The list on the server is thrown away only when a new one is there to replace it.
        auto list = ProgramFolder::file(OfficeCodeList::FileName);
        if (!std::filesystem::exists(list)) {
            person_.notice(missingOfficeCodeListMessage(), ApplicationTitle);
            return false;
        }
        auto& server = session_.server();
        auto lock = store::RunLock::take(server, "the office-code list reload", person_);
        if (!lock)
            return false;
        server.execute("delete from post.dbo.kivo_data");
        OfficeCodeList::load(server, list, &person_);
        session_.closeSettingsStore();
        return true;
    } catch (const std::exception& failure) {
        person_.alert(failureDescription(failure) + session_.lastStatement(), FailureTitle);
        return false;
    }
}

}  // namespace pensora::app
