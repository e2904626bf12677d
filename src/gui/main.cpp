#include "app/EnvironmentKeyring.h"
#include "app/Session.h"
#include "gui/EnterKey.h"
#include "gui/GuiOperator.h"
#include "gui/ProgramEnd.h"
#include "gui/SBMain.h"
#include "gui/WindowRegistry.h"

#include <QApplication>

using namespace pensora;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pensora");
    gui::EnterKey::installEverywhere();

    // The desktop keyring keeps the password; PENSORA_SA_PASSWORD stands in for it where there is
    // no desktop session (a demo under xvfb, a kiosk).
    app::EnvironmentKeyring keyring;
    app::Session session(keyring);
    gui::GuiOperator person;
    gui::WindowContext context{session, person};

    gui::SBMain mainWindow(context);
    person.setParentWidget(&mainWindow);
    auto result = mainWindow.start();
    if (gui::ProgramEnd::requested())
        return 0;
    switch (result.outcome) {
    case app::StartupSequence::Outcome::ShowMainWindow:
        mainWindow.show();
        return QApplication::exec();
    case app::StartupSequence::Outcome::HandOver:
        // The server-details window is the whole run: the program ends when it closes.
        person.setParentWidget(nullptr);
        gui::openWindow("ServerDet", context, nullptr);
        return 0;
    case app::StartupSequence::Outcome::EndProgram:
        return 0;
    }
    return 0;
}
