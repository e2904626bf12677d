#pragma once

#include "app/Operator.h"

#include <QLabel>
#include <QPointer>
#include <QString>

namespace pensora::gui {

// The operator of a window that shows a "please wait" notice while it works: the notice is
// hidden while a message, a question or a report is up (the work waits for the clerk then), and
// shown again when the work goes on. Everything else goes to the window's own operator.
class WorkNotice : public app::Operator {
public:
    WorkNotice(app::Operator& person, QLabel* notice) : person_(person), notice_(notice) {}

    // Shows the notice with this text; the work has begun.
    void begin(const QString& text);
    // Hides the notice; the work has ended.
    void end();

    void inform(const std::string& text, const std::string& title) override;
    void notice(const std::string& text, const std::string& title) override;
    void alert(const std::string& text, const std::string& title) override;
    bool confirm(const std::string& text, const std::string& title) override;
    bool confirmDestructive(const std::string& text, const std::string& title) override;
    void showReport(const std::filesystem::path& report) override;
    void progress(const std::string& step, long long done, long long total) override;

private:
    app::Operator& person_;
    QPointer<QLabel> notice_;
    bool working_ = false;

    void waitForClerk();
};

}  // namespace pensora::gui
