#pragma once

#include "app/Operator.h"
#include "masterfile/XmlPartWriter.h"

namespace pensora::masterfile {

// Part files of an earlier run of the same stem and date, and their leftover temporary files. A
// run with fewer parts than the earlier one would leave its higher parts beside the new ones, and
// the nodal file and the Finacle import name their parts alike: the head office would send both.
// Before the first part is written the person is asked to replace them (No is the default and
// stops the run); on Yes every one of them goes, so the folder holds exactly this run's parts.
class EarlierParts {
public:
    static constexpr const char* Title = "Export NIC Data";

    // True when nothing of the stem is in the folder, or all of it was removed on Yes.
    static bool clear(const PartFileNames& names, app::Operator& person);
};

}  // namespace pensora::masterfile
