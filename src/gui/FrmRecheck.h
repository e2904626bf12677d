#pragma once

#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FrmRecheck;
}

namespace pensora::gui {

// Conversion of listed accounts to SSP Window or Door Step: the operator picks the office, the
// account type and the workbook listing the accounts; Ok converts once, after which only Exit is
// left.
class FrmRecheck : public QDialog {
    Q_OBJECT

public:
    explicit FrmRecheck(WindowContext& context, QWidget* parent = nullptr);
    ~FrmRecheck() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmRecheck> ui_;
    WindowContext& context_;

    void load();
    void officeEntered();
    void enableTypes();
    void browseClicked();
    void okClicked();
    void readyForNextTry();
    void finished();
};

}  // namespace pensora::gui
