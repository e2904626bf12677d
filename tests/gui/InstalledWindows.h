#pragma once

#include "GuiTestApplication.h"
#include "WindowTest.h"
#include "app/Installation.h"
#include "app/Session.h"
#include "gui/WindowRegistry.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"

#include <gtest/gtest.h>

namespace pensora::test {

// Windows opened on an installation of the embedded demo server, its working tables as start-up
// leaves them and the register rebuilt; the operator's answers recorded.
struct InstalledWindows : WithGuiApplication, ::testing::Test {
    Installation installation;
    app::Session session{installation.keyring};
    RecordingOperator person;
    gui::WindowContext context{session, person};

    InstalledWindows()
    {
        auto server = installation.server();
        store::WorkingTables::createAtStartup(*server);
        store::WorkingTables::rebuildRegister(*server);
    }

    void open(QWidget& window) { showActive(window); }
};

}  // namespace pensora::test
