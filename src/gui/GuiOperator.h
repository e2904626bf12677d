#pragma once

#include "app/Operator.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <functional>

namespace pensora::gui {

// The operator of the windows: message boxes with the icon and title the operation asks for,
// Yes/No questions that Enter and Escape answer No, a progress dialog for long work that keeps
// the windows painting, and the report viewer.
class GuiOperator : public app::Operator {
public:
    using ReportViewer = std::function<void(const std::filesystem::path& report, QWidget* parent)>;

    explicit GuiOperator(QWidget* parent = nullptr) : parent_(parent) {}
    ~GuiOperator() override;

    // The window the boxes are shown over.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    void inform(const std::string& text, const std::string& title) override;
    void notice(const std::string& text, const std::string& title) override;
    void alert(const std::string& text, const std::string& title) override;
    bool confirm(const std::string& text, const std::string& title) override;
    bool confirmDestructive(const std::string& text, const std::string& title) override;
    void showReport(const std::filesystem::path& report) override;
    void progress(const std::string& step, long long done, long long total) override;

    // Closes the progress dialog of the work that has just ended.
    void finishProgress();

    // The report viewer of this build; without one, showReport tells where the report is.
    static void setReportViewer(ReportViewer viewer);

private:
    QPointer<QWidget> parent_;
    QPointer<QProgressDialog> progress_;
    QProgressDialog* makeProgressDialog();
    void box(int icon, const std::string& text, const std::string& title);
    bool ask(const std::string& text, const std::string& title);
};

}  // namespace pensora::gui
