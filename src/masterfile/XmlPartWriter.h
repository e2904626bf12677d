#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <optional>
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
    // "ddmmyyyy"; empty for today's date, taken whenever a name is made. A run fixes it once, so
    // that the files it looks for before writing are those it then writes.
    std::string date = {};

    // office + "_" + pincode + "_" + kind + "_" + ddmmyyyy: what every file of the run begins with.
    std::string stem() const;
    std::filesystem::path forPart(int part) const;
    // stem + "_manifest.txt": the account of what the run sent.
    std::filesystem::path manifest() const;
    // stem + "_names_cut.txt": the names a run cut to their column.
    std::filesystem::path namesCut() const;
    // Why the office name or pincode cannot name a file of the program folder (a path
    // separator, "..", or a character a file name cannot hold, Windows' included, as the files
    // travel), naming the office; nothing when they can.
    std::optional<std::string> refusal() const;
    // The part files of this stem in the folder (stem + "_" + number + ".xml"), the manifest, and
    // the leftover temporary files of either, in name order.
    std::vector<std::filesystem::path> present() const;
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
    // The records the last write() put into part files, in all and part by part.
    long long recordsWritten() const { return records_; }
    const std::vector<long long>& recordsPerPart() const { return perPart_; }

private:
    std::vector<XmlElement> layout_;
    PartFileNames names_;
    app::Operator& person_;
    long long records_ = 0;
    std::vector<long long> perPart_;
};

}  // namespace pensora::masterfile
