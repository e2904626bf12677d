#pragma once

#include "app/Operator.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QPrinter;

namespace Ui {
class imtview;
}

namespace pensora::gui {

// The report viewer: shows one text report as it was written (monospaced, never wrapped, read
// only) and prints it, once per opening, through the print command daz.sh of the program folder,
// or on any printer through the system's print dialog.
class imtview : public QDialog {
    Q_OBJECT

public:
    imtview(std::filesystem::path report, app::Operator& person, QWidget* parent = nullptr);
    ~imtview() override;

    // Prints the shown report on a printer already set up (the print dialog's choice).
    void printOn(QPrinter& printer);
    // Where the print copy and the print command are looked for.
    static std::filesystem::path printCopyPath();
    static std::filesystem::path printCommandPath();

private slots:
    void printThroughCommand();
    void printThroughDialog();

private:
    std::unique_ptr<Ui::imtview> ui_;
    std::filesystem::path report_;
    app::Operator& operator_;

    void showReportText();
    bool copyForPrinting();
    void problem(const std::string& text);
};

}  // namespace pensora::gui
