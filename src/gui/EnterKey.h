#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace pensora::gui {

// Runs an action when Enter (or Return) is pressed in a control, in place of the key's own effect
// (a dialog's default button, a combo box's completion). The windows of this program were made
// to be driven by Enter, so several of them give it a meaning of their own.
class EnterKey : public QObject {
public:
    static void onPress(QWidget* control, std::function<void()> action);

    // For every window of the application: Enter presses the focused button, as Space does, and
    // focus that the program moves is shown with its frame, as focus moved by Tab is.
    static void installEverywhere();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterKey(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    std::function<void()> action_;
};

}  // namespace pensora::gui
