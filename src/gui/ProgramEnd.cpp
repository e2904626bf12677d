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
    // QCoreApplication::exit() also makes every later modal loop return at once until the
    // application's own loop has run again; a short run of it clears that.
    if (QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

}  // namespace pensora::gui
