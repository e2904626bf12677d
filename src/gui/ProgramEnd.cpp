#include "gui/ProgramEnd.h"

#include <QCoreApplication>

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

void ProgramEnd::reset() { endRequested() = false; }

}  // namespace pensora::gui
