#include "gui/ProgramEnd.h"

#include <QCoreApplication>
#include <QTimer>

namespace pensora::gui {

namespace {

bool& endRequested()
{
    static bool requested = false;
    return requested;
}

}  // namespace

void ProgramEnd::request()
{
    endRequested() = true;
    QCoreApplication::exit(0);
}

bool ProgramEnd::requested() { return endRequested(); }

void ProgramEnd::reset()
{
    endRequested() = false;
    // An exit requested while no event loop ran leaves every later exec() returning at once; an
    // application event loop run to its end clears that.
    if (QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

}  // namespace pensora::gui
