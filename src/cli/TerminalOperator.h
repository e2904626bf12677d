#pragma once

#include "app/Operator.h"
#include "cli/ProgressLine.h"

namespace pensora::cli {

// The operator of the command line: messages to standard output, failures to standard error,
// questions answered by --yes, asked on the terminal when there is one, refused otherwise.
class TerminalOperator : public app::Operator {
public:
    explicit TerminalOperator(bool assumeYes) : assumeYes_(assumeYes) {}

    void inform(const std::string& text, const std::string& title) override;
    void busy(const std::string& text, const std::string& title) override;
    void alert(const std::string& text, const std::string& title) override;
    bool confirm(const std::string& text, const std::string& title) override;
    void showReport(const std::filesystem::path& report) override;
    void progress(const std::string& step, long long done, long long total) override;

    // Whether a run of this process was refused as busy: the command then ends with exit code 3,
    // whatever the operation made of the refusal.
    static bool busyTold() { return busyTold_; }
    // Whether a question found no terminal to ask on: the run was refused for want of --yes,
    // whatever the operation made of it.
    static bool questionUnanswered() { return unanswered_; }

    // When set, showReport prints the report's text instead of its path.
    void setShowReports(bool show) { showReports_ = show; }

private:
    bool assumeYes_;
    bool showReports_ = false;
    ProgressLine progress_;
    static inline bool busyTold_ = false;
    static inline bool unanswered_ = false;
};

}  // namespace pensora::cli
