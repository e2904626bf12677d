#pragma once

#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FrmHOInfo;
}

namespace pensora::store {
class TrackedConnection;
}

namespace pensora::gui {

// HO code matching: the operator picks the head office's row of the list and presses Enter; when
// its code is the HO's in the register, OK confirms it and SO code matching follows. Exit, offered
// only when the code does not match, ends the program.
class FrmHOInfo : public QDialog {
    Q_OBJECT

public:
    explicit FrmHOInfo(WindowContext& context, QWidget* parent = nullptr);
    ~FrmHOInfo() override;

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::FrmHOInfo> ui_;
    WindowContext& context_;
    store::TrackedConnection* server_ = nullptr;

    void load();
    void lookUp();
    void okClicked();
    void exitClicked();
};

}  // namespace pensora::gui
