#pragma once

#include <QString>

class QWidget;

namespace pensora::gui {

// The file-open dialog of the windows that take a workbook: both Excel formats on offer, opening
// in the program folder.
class WorkbookDialog {
public:
    static constexpr const char* Filter = "Excel files (*.xls *.xlsx)";

    // The chosen workbook's path, or "" when the operator cancelled.
    static QString open(QWidget* parent);
};

}  // namespace pensora::gui
