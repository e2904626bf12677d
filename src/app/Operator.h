#pragma once

#include <filesystem>
#include <string>

namespace pensora::app {

// How operations talk to the person: the GUI answers with message boxes and the report viewer,
// the command line with the terminal, tests with a recorder. Operations never open a window.
class Operator {
public:
    virtual ~Operator() = default;

    // An information box (information icon).
    virtual void inform(const std::string& text, const std::string& title) = 0;
    // A box without an icon, titled with the application's own title where the caller says so.
    // Operators without such a box show it as information.
    virtual void notice(const std::string& text, const std::string& title) { inform(text, title); }
    // A run refused because another holds what it needs (the working tables, the server): an
    // information box. The command line also ends such a run as busy.
    virtual void busy(const std::string& text, const std::string& title) { inform(text, title); }
    // A failure box (critical icon).
    virtual void alert(const std::string& text, const std::string& title) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const std::string& text, const std::string& title) = 0;
    // A Yes/No question whose Yes throws work away: a hasty Enter must answer No. Operators
    // without a default answer ask it as any question.
    virtual bool confirmDestructive(const std::string& text, const std::string& title) { return confirm(text, title); }
    // Shows a text report in the report viewer and returns when the viewer closes.
    virtual void showReport(const std::filesystem::path& report) = 0;
    // Long work: step names what is being done, done of total units are finished.
    virtual void progress(const std::string& step, long long done, long long total) = 0;
};

}  // namespace pensora::app
