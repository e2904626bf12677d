#pragma once

class QAbstractButton;
class QLabel;

namespace pensora::gui {

// A "Processing please wait..." label that shows the moment its button goes down, before the
// work starts. Its line is kept while it is hidden, so nothing under the pointer moves between
// the press and the release; a press released away from the button hides it again. The window
// hides it when the work ends.
class PressNotice {
public:
    static void attach(QAbstractButton* button, QLabel* notice);
};

}  // namespace pensora::gui
