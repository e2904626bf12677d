#pragma once

#include "app/Operator.h"
#include "app/Session.h"

#include <functional>
#include <string>

namespace pensora::app {

// The operations of the server-details window: test the entries (Connect), keep them and prepare
// the server (Save), and leave (Exit), reloading the office-code list at a head office. The
// window holds only the enabling and focus rules around them.
class ServerDetails {
public:
    ServerDetails(Session& session, Operator& person) : session_(session), person_(person) {}

    struct Entries {
        std::string serverName;
        std::string password;
    };
    // What the boxes show when the window opens: the stored server name upper-cased and the
    // password the keyring keeps for it, else the one given at this start (empty where neither).
    Entries load();

    enum class ConnectResult { MissingServerName, MissingPassword, Connected, Failed };
    ConnectResult connect(const std::string& serverBox, const std::string& passwordBox);

    // Refused: another run holds the working tables; the operator has been told, nothing changed.
    enum class SaveResult { MissingServerName, MissingPassword, Saved, Refused, EndProgram };
    SaveResult save(const std::string& serverBox, const std::string& passwordBox);

    enum class ExitResult {
        StayOpen,           // the installation's own office is not known: the window stays
        Closed,             // the window closes and nothing follows
        OpenHoCodeMatching  // the office-code list was reloaded: HO code matching comes next
    };
    ExitResult exit();

    // Called by Connect and Save once both boxes hold text, before the server is reached: the
    // window shows that it is working.
    std::function<void()> onEntriesAccepted;

private:
    Session& session_;
    Operator& person_;

    SaveResult saveSteps(const std::string& serverName, const std::string& password);
    bool reloadOfficeCodeList();
};

}  // namespace pensora::app
