#pragma once

#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FrmKivoImport;
}

namespace pensora::gui {

// The office-code list import window: one import per opening, then HO code matching at once,
// because the import has reset every mapping.
class FrmKivoImport : public QDialog {
    Q_OBJECT

public:
    explicit FrmKivoImport(WindowContext& context, QWidget* parent = nullptr);
    ~FrmKivoImport() override;

private:
    std::unique_ptr<Ui::FrmKivoImport> ui_;
    WindowContext& context_;

    void importClicked();
};

}  // namespace pensora::gui
