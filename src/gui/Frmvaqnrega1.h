#pragma once

#include "gui/Frmvaqnrega_nodal.h"
#include "store/BankDetails.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class Frmvaqnrega1;
}

namespace pensora::gui {

// The Finacle import of the nodal office: the twin of the nodal file's window, with the HO's
// bank details shown (not typed in); without them the window tells so and closes itself.
class Frmvaqnrega1 : public QDialog {
    Q_OBJECT

public:
    explicit Frmvaqnrega1(WindowContext& context, QWidget* parent = nullptr);
    ~Frmvaqnrega1() override;

    // True when the bank details were missing at load: the window closes as soon as it shows.
    bool bankDetailsMissing() const { return !bank_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::Frmvaqnrega1> ui_;
    WindowContext& context_;
    NodalRunControls controls_;
    store::TrackedConnection* server_ = nullptr;
    std::optional<store::BankDetails> bank_;

    void loadBankDetails();
    void okClicked();
};

}  // namespace pensora::gui
