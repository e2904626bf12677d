#pragma once

#include "cli/Command.h"
#include "mapping/Matching.h"

#include <iostream>
#include <string>

namespace pensora::cli {

// What the matching windows do with a chosen list entry, without the window: look it up in the
// register, show both texts and confirm. 0 once confirmed, 2 when the register does not know the
// code (the operator has been told) or the answer was No or the run was refused as busy (which
// the command line ends with 3).
template <class Matching>
int confirmEntry(Matching& matching, const std::string& entry)
{
    auto found = matching.lookup(entry);
    if (found.outcome != mapping::Lookup::Outcome::Found)
        return ExitCode::Refused;
    std::cout << "KIVO Data:    " << entry << "\nFundara Post: " << found.registerText << "\n";
    return matching.confirm(entry, found.registerText) ? ExitCode::Done : ExitCode::Refused;
}

}  // namespace pensora::cli
