#pragma once

#include <functional>

class QComboBox;
class QLineEdit;

namespace pensora::gui {

// The list (cc3) and the register text (TxtSan) of the HO and SO code matching windows: their
// entries are fixed-width columns, which line up only in a monospaced font, and Enter in the list
// looks the chosen entry up.
class MatchingControls {
public:
    static void prepare(QComboBox* list, QLineEdit* registerText, const std::function<void()>& lookUp);
};

}  // namespace pensora::gui
