#include "mapping/Failure.h"

#include "app/StartupSequence.h"
#include "store/TrackedConnection.h"

namespace pensora::mapping {

void reportFailure(app::Operator& person, const std::exception& failure, sql::Connection& server,
                   const std::string& afterwards)
{
    std::string text = app::failureDescription(failure);
    if (auto* tracked = dynamic_cast<store::TrackedConnection*>(&server))
        text += tracked->lastStatement();
    if (!afterwards.empty())
        text += "\n" + afterwards;
    person.alert(text, app::FailureTitle);
}

}  // namespace pensora::mapping
