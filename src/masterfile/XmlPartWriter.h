#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::masterfile {

// One element of a record: its name and the result-set column whose value it holds.
struct XmlElement {
    std::string name;
    size_t column = 0;
    bool trimmed = false;  // the value's surrounding blanks removed (the nodal files trim some)
};

// Where part N of a run goes: folder / office + "_" + pincode + "_" + kind + "_" + ddmmyyyy + "_" + N + ".xml".
// The nodal files leave the kind empty, which gives two underscores in a row.
struct PartFileNames {
    std::filesystem::path folder;
    std::string officeName;  // trimmed when the name is made
    std::string pincode;     // trimmed when the name is made
    std::string kind;        // "MC", "Vill" or ""
    std::filesystem::path forPart(int part) const;  // the date stamp is today's, taken when called
};

// Writes the records of a result set as XML part files of at most RecordsPerPart records: the
// declaration, then NewDataSet with one Table per record, as one line ended by CR LF. Rows are
// taken as they stream from the server and each record is written as it comes, so memory holds no
// part. A part goes to a temporary name and is renamed when complete: a failure
// leaves the parts written before it and nothing half-written. After each part the operator is
// told part number + " part of xml file created in the " + path + "..." ("Export NIC Data").
// The last part is always written, so a count that is a multiple of 3001 (zero included) ends
// with a part whose NewDataSet is empty.
//
// A null value cannot be written: it throws (callers look for nulls before the first part).
class XmlPartWriter {
public:
    static constexpr long long RecordsPerPart = 3001;
    static constexpr const char* MessageTitle = "Export NIC Data";

    XmlPartWriter(std::vector<XmlElement> layout, PartFileNames names, app::Operator& person);

    // The 29 elements of the master file, columns 0 to 28 of State_master.
    static const std::vector<XmlElement>& masterLayout();

    // Writes every row and returns the part files, in order.
    std::vector<std::filesystem::path> write(sql::ResultSet& rows);
    // The records the last write() put into part files.
    long long recordsWritten() const { return records_; }

private:
    std::vector<XmlElement> layout_;
    PartFileNames names_;
    app::Operator& person_;
    long long records_ = 0;
};

}  // namespace pensora::masterfile
