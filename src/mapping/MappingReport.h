#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>

namespace pensora::reports {
class ReportFile;
}

namespace pensora::mapping {

// The mapping status report "fundkivo.txt" in the program folder: the list rows confirmed, the
// HO's list rows still open, the offices of the register still unconfirmed, and the offices whose
// database is not on the server. Written anew from the current tables on every run and shown
// through the operator.
class MappingReport {
public:
    static constexpr const char* FileName = "fundkivo.txt";

    MappingReport(sql::Connection& server, app::Operator& person) : server_(server), person_(person) {}

    static std::filesystem::path reportPath();

    // Writes the report and shows it; false when a failure stopped it (the operator has been
    // told, and the file keeps what was written).
    bool run();
    // Writes the report to a file without showing it.
    void write(const std::filesystem::path& file);

private:
    sql::Connection& server_;
    app::Operator& person_;

    std::string listNameOfHeadOffice(const std::string& hoName, const std::string& hoPincode);
    void writeConfirmedRows(reports::ReportFile& report);
    void writeOpenRows(reports::ReportFile& report, const std::string& hoName, const std::string& hoPincode);
    void writeUnconfirmedOffices(reports::ReportFile& report);
    void writeMissingDatabases(reports::ReportFile& report);
};

}  // namespace pensora::mapping
