#pragma once

#include "gui/WindowRegistry.h"
#include "gui/WorkNotice.h"
#include "masterfile/MasterFileGeneration.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Frmtest;
}

namespace pensora::gui {

// SSP master file generation: the window checks at load that the mapping is complete and the bank
// details known, takes the beneficiary workbook and its layout, and runs the generation once;
// after a run it is reset and only Exit is left.
class Frmtest : public QDialog {
    Q_OBJECT

public:
    explicit Frmtest(WindowContext& context, QWidget* parent = nullptr);
    ~Frmtest() override;

    // The text shown before the file dialog: both workbook layouts.
    static const char* const LayoutsMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::Frmtest> ui_;
    WindowContext& context_;
    std::unique_ptr<WorkNotice> notice_;
    std::unique_ptr<masterfile::MasterFileGeneration> generation_;
    masterfile::GenerationReadiness readiness_;

    void load();
    void fromEntered();
    void toLeft();
    void browseClicked();
    void generateClicked();
    void reset();
};

}  // namespace pensora::gui
