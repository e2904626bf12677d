#pragma once

#include "nodal/NodalRun.h"

#include <iostream>

namespace pensora::cli {

// What a nodal-office run did, as the nodal and finacle commands print it, and their exit code:
// 0 when the sheet was posted, 2 when it was refused or held no row, 3 when another run held the
// working tables, 1 after a failure.
inline int nodalOutcome(const nodal::RunResult& result)
{
    using Outcome = nodal::RunResult::Outcome;
    switch (result.outcome) {
    case Outcome::Done:
        std::cout << result.posted << " rows in State_master, " << result.parts.size() << " part file(s):\n";
        for (const auto& part : result.parts)
            std::cout << "  " << part.string() << "\n";
        if (result.recorded > 0)
            std::cout << result.recorded << " accounts recorded in nregavaq.dbo.finaclemaster.\n";
        std::cout << "What was sent: " << result.manifest.string() << "\n";
        return 0;
    case Outcome::Refused:
        std::cerr << "The sheet was refused; its report: " << result.report->string() << "\n";
        return 2;
    case Outcome::Stopped:
    case Outcome::NoData:
        std::cerr << "No part file was written.\n";
        return 2;
    case Outcome::Busy:
        return 3;
    case Outcome::Failed:
        break;
    }
    return 1;
}

}  // namespace pensora::cli
