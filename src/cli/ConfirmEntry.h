#pragma once

#include "mapping/Matching.h"

#include <iostream>
#include <string>

namespace pensora::cli {

// What the matching windows do with a chosen list entry, without the window: look it up in the
// register, show both texts and confirm. 0 once confirmed, 1 when the register does not know the
// code (the operator has been told), 3 when the answer was No.
template <class Matching>
int confirmEntry(Matching& matching, const std::string& entry)
{
    auto found = matching.lookup(entry);
    if (found.outcome != mapping::Lookup::Outcome::Found)
        return 1;
    std::cout << "KIVO Data:    " << entry << "\nFundara Post: " << found.registerText << "\n";
    return matching.confirm(entry, found.registerText) ? 0 : 3;
}

}  // namespace pensora::cli
