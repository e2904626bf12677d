#include "gui/WorkNotice.h"


namespace pensora::gui {

void WorkNotice::begin(const QString& text)
{
    working_ = true;
    if (notice_ == nullptr)
        return;
    notice_->setText(text);
    notice_->show();
    notice_->repaint();
}

void WorkNotice::end()
{
    working_ = false;
    if (notice_ != nullptr)
        notice_->hide();
}

void WorkNotice::waitForClerk()
{
    if (notice_ != nullptr)
        notice_->hide();
}

void WorkNotice::inform(const std::string& text, const std::string& title)
{
    waitForClerk();
    person_.inform(text, title);
}

void WorkNotice::notice(const std::string& text, const std::string& title)
{
    waitForClerk();
    person_.notice(text, title);
}

void WorkNotice::alert(const std::string& text, const std::string& title)
{
    waitForClerk();
    person_.alert(text, title);
}

bool WorkNotice::confirm(const std::string& text, const std::string& title)
{
    waitForClerk();
    return person_.confirm(text, title);
}

bool WorkNotice::confirmDestructive(const std::string& text, const std::string& title)
{
    waitForClerk();
    return person_.confirmDestructive(text, title);
}

void WorkNotice::showReport(const std::filesystem::path& report)
{
    waitForClerk();
    person_.showReport(report);
}

void WorkNotice::progress(const std::string& step, long long done, long long total)
{
    if (working_ && notice_ != nullptr && notice_->isHidden()) {
        notice_->show();
        notice_->repaint();
    }
    person_.progress(step, done, total);
}

}  // namespace pensora::gui
