#pragma once

#include "app/Operator.h"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace pensora::test {

// The operator of the tests: answers questions from a script (Yes when the script runs dry
// unless told otherwise) and keeps every message, so a test can assert exact texts and titles.
class RecordingOperator : public app::Operator {
public:
    struct Message {
        std::string kind;  // "inform", "alert", "confirm", "report"
        std::string text;
        std::string title;
        friend bool operator==(const Message&, const Message&) = default;
    };

    void answer(bool yes) { answers_.push_back(yes); }
    void setDefaultAnswer(bool yes) { defaultAnswer_ = yes; }

    void inform(const std::string& text, const std::string& title) override
    {
        messages.push_back({"inform", text, title});
    }
    void alert(const std::string& text, const std::string& title) override
    {
        messages.push_back({"alert", text, title});
    }
    bool confirm(const std::string& text, const std::string& title) override
    {
        messages.push_back({"confirm", text, title});
        if (answers_.empty())
            return defaultAnswer_;
        bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    }
    void showReport(const std::filesystem::path& report) override
    {
        messages.push_back({"report", report.string(), {}});
        reports.push_back(report);
    }
    void progress(const std::string&, long long, long long) override { ++progressCalls; }

    std::vector<Message> messages;
    std::vector<std::filesystem::path> reports;
    int progressCalls = 0;

private:
    std::deque<bool> answers_;
    bool defaultAnswer_ = true;
};

inline void PrintTo(const RecordingOperator::Message& m, std::ostream* out)
{
    *out << m.kind << "(\"" << m.text << "\", \"" << m.title << "\")";
}

}  // namespace pensora::test
