#include "reports/ReportFile.h"

namespace pensora::reports {

ReportFile::ReportFile(std::filesystem::path path) : path_(std::move(path))
{
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_)
        throw ReportFileError("The report file " + path_.string() + " cannot be created.");
}

void ReportFile::line(std::string_view text)
{
    out_ << text << "\r\n";
    ++lines_;
    check();
}

void ReportFile::close()
{
    if (!out_.is_open())
        return;
    out_.close();
    check();
}

void ReportFile::check()
{
    if (out_.fail())
        throw ReportFileError("The report file " + path_.string() + " cannot be written.");
}

}  // namespace pensora::reports
