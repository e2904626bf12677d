#pragma once

#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FrmFundaraKivo;
}

namespace pensora::gui {

// The mapping status report window: View writes the report from the current tables and shows it
// in the viewer; the window stays open for another look.
class FrmFundaraKivo : public QDialog {
    Q_OBJECT

public:
    explicit FrmFundaraKivo(WindowContext& context, QWidget* parent = nullptr);
    ~FrmFundaraKivo() override;

private:
    std::unique_ptr<Ui::FrmFundaraKivo> ui_;
    WindowContext& context_;

    void viewClicked();
};

}  // namespace pensora::gui
