#include "gui/GuiOperator.h"

#include <QApplication>
#include <QLabel>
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

// Every question this program asks changes or deletes data on Yes, or leaves work unfinished:
// Enter pressed through a run's messages, or Escape, must never be a Yes.
bool GuiOperator::confirm(const std::string& text, const std::string& title) { return ask(text, title); }

bool GuiOperator::confirmDestructive(const std::string& text, const std::string& title) { return ask(text, title); }

bool GuiOperator::ask(const std::string& text, const std::string& title)
{
    finishProgress();
    ArrowWhileAsking arrow;
    QMessageBox question(QMessageBox::Question, fromUtf8(title), fromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                         parent_.data());
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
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
    if (progress_ == nullptr)
        progress_ = makeProgressDialog();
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

QProgressDialog* GuiOperator::makeProgressDialog()
{
    auto* dialog = new QProgressDialog(parent_.data());
    dialog->setWindowTitle(QApplication::applicationName());
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // One size for every step of a run: a dialog that follows the length of each step's name
    // jumps about while the clerk reads it. Two lines of about sixty characters hold every step.
    auto* label = new QLabel(dialog);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dialog->setLabel(label);
    const QFontMetrics metrics(label->font());
    label->setFixedHeight(2 * metrics.lineSpacing());
    dialog->setFixedWidth(metrics.averageCharWidth() * 64);
    dialog->setFixedHeight(dialog->sizeHint().height());
    // Shown at once and painted before the work goes on: a run whose first step is long still
    // shows that it runs.
    dialog->setMinimumDuration(0);
    dialog->show();
    return dialog;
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
