#include "gui/EnterKey.h"

#include <QKeyEvent>
#include <QWidget>

namespace pensora::gui {

void EnterKey::onPress(QWidget* control, std::function<void()> action)
{
    control->installEventFilter(new EnterKey(control, std::move(action)));
}

bool EnterKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            action_();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pensora::gui
