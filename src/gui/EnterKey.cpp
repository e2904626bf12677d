#include "gui/EnterKey.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace pensora::gui {

namespace {

bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool shownByProgram(Qt::FocusReason reason)
{
    return reason == Qt::OtherFocusReason || reason == Qt::ActiveWindowFocusReason;
}

class ApplicationKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isEnter(event)) {
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button != nullptr && button->hasFocus() && button->isEnabled()) {
                if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                    button->click();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn && shownByProgram(static_cast<QFocusEvent*>(event)->reason())) {
            // The styles draw the focus frame only in a window where focus moved by the keyboard;
            // a window that opens shows where its keys go from the start.
            if (auto* control = qobject_cast<QWidget*>(watched))
                control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void EnterKey::onPress(QWidget* control, std::function<void()> action)
{
    control->installEventFilter(new EnterKey(control, std::move(action)));
}

void EnterKey::installEverywhere()
{
    static ApplicationKeys* installed = nullptr;
    if (installed == nullptr) {
        installed = new ApplicationKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }
}

bool EnterKey::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnter(event)) {
        action_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pensora::gui
