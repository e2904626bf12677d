#include "cli/MappingReportCommand.h"

#include "app/ServerConnection.h"
#include "mapping/MappingReport.h"
#include "store/TrackedConnection.h"

namespace pensora::cli {

int runMappingReport(TerminalOperator& person)
{
    store::TrackedConnection server(app::openConfiguredServer());
    return mapping::MappingReport(server, person).run() ? 0 : 1;
}

}  // namespace pensora::cli
