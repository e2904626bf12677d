#pragma once

#include "app/Operator.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QPrinter;
class QProcess;

namespace Ui {
class imtview;
}

namespace pensora::gui {

// The report viewer: shows one text report as it was written (monospaced, never wrapped, read
// only) and prints it, once per opening, through the print command daz.sh (the program folder's,
// else the one installed beside the program), or on any printer through the system's print dialog.
// A print command that fails is shown, and Print is offered again.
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
    QProcess* printing_ = nullptr;  // the print command while it runs

    void addKeys();
    void showReportText();
    bool copyForPrinting();
    void printEnded(const std::filesystem::path& command);
    void problem(const std::string& text);
};

}  // namespace pensora::gui
