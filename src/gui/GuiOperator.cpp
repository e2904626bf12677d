#include "gui/GuiOperator.h"

#include <QApplication>
#include <QMessageBox>

namespace pensora::gui {

namespace {

GuiOperator::ReportViewer& reportViewer()
{
    static GuiOperator::ReportViewer viewer;
    return viewer;
}

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The pointer set by a busy window would hide the box's own buttons' feedback.
class ArrowWhileAsking {
public:
    ArrowWhileAsking()
    {
        if (QApplication::overrideCursor() != nullptr) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            pushed_ = true;
        }
    }
    ~ArrowWhileAsking()
    {
        if (pushed_)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool pushed_ = false;
};

}  // namespace

GuiOperator::~GuiOperator() { finishProgress(); }

void GuiOperator::setReportViewer(ReportViewer viewer) { reportViewer() = std::move(viewer); }

void GuiOperator::box(int icon, const std::string& text, const std::string& title)
{
    // A message ends the progress shown so far: the work has stopped, or waits for the clerk.
    finishProgress();
    ArrowWhileAsking arrow;
    QMessageBox message(static_cast<QMessageBox::Icon>(icon), fromUtf8(title), fromUtf8(text), QMessageBox::Ok,
                        parent_.data());
    message.exec();
}

void GuiOperator::inform(const std::string& text, const std::string& title)
{
    box(QMessageBox::Information, text, title);
}

void GuiOperator::notice(const std::string& text, const std::string& title) { box(QMessageBox::NoIcon, text, title); }

void GuiOperator::alert(const std::string& text, const std::string& title) { box(QMessageBox::Critical, text, title); }

bool GuiOperator::confirm(const std::string& text, const std::string& title)
{
    return ask(text, title, QMessageBox::Yes);
}

bool GuiOperator::confirmDestructive(const std::string& text, const std::string& title)
{
    return ask(text, title, QMessageBox::No);
}

bool GuiOperator::ask(const std::string& text, const std::string& title, int defaultButton)
{
    finishProgress();
    ArrowWhileAsking arrow;
    QMessageBox question(QMessageBox::Question, fromUtf8(title), fromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                         parent_.data());
    question.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    return question.exec() == QMessageBox::Yes;
}

void GuiOperator::showReport(const std::filesystem::path& report)
{
    finishProgress();
    if (reportViewer()) {
        reportViewer()(report, parent_.data());
        return;
    }
    inform("The report is written to " + report.string() + ".", "Report");
}

void GuiOperator::progress(const std::string& step, long long done, long long total)
{
    if (progress_ == nullptr) {
        progress_ = new QProgressDialog(parent_.data());
        progress_->setWindowTitle(QApplication::applicationName());
        progress_->setCancelButton(nullptr);
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setMinimumDuration(300);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
    }
    progress_->setLabelText(fromUtf8(step));
    if (total > 0) {
        progress_->setRange(0, 1000);
        progress_->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
    } else {
        progress_->setRange(0, 0);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (total > 0 && done >= total)
        finishProgress();
}

void GuiOperator::finishProgress()
{
    if (progress_ == nullptr)
        return;
    // The dialog's own timer shows it once its minimum duration has passed, whatever it shows by
    // then; reset() stops it. Deleting at once leaves no dialog behind for a later event loop
    // (a message box, the next window) to show.
    progress_->reset();
    progress_->hide();
    delete progress_.data();
}

}  // namespace pensora::gui
