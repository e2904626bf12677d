#pragma once

#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class FrmSOInfo;
}

namespace pensora::store {
class TrackedConnection;
}

namespace pensora::gui {

// SO code matching: one sub office at a time, the operator picks an open row of the list and
// presses Enter; when its code is an SO's in the register, OK confirms it and the list is read
// again without it. Exit asks before leaving work pending.
class FrmSOInfo : public QDialog {
    Q_OBJECT

public:
    explicit FrmSOInfo(WindowContext& context, QWidget* parent = nullptr);
    ~FrmSOInfo() override;

    // Closing the window (Exit, Escape, the title bar) goes through the pending check.
    void reject() override;

private:
    std::unique_ptr<Ui::FrmSOInfo> ui_;
    WindowContext& context_;
    store::TrackedConnection* server_ = nullptr;
    std::string hoName_;

    void load();
    void fillList();
    void lookUp();
    void okClicked();
};

}  // namespace pensora::gui
