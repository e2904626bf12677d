#pragma once

#include "app/Operator.h"
#include "store/SettingsStore.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class Frmbankdetail;
}

namespace pensora::gui {

// The HO's bank details and the nodal office, kept in the settings record. One save per opening;
// without a settings record the window tells so and closes itself.
class Frmbankdetail : public QDialog {
    Q_OBJECT

public:
    Frmbankdetail(store::SettingsStore& store, app::Operator& person, QWidget* parent = nullptr);
    ~Frmbankdetail() override;

    // True when the settings record was missing at load: the window closes as soon as it shows.
    bool settingsMissing() const { return settingsMissing_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void save();

private:
    std::unique_ptr<Ui::Frmbankdetail> ui_;
    store::SettingsStore& store_;
    app::Operator& operator_;
    bool settingsMissing_ = false;

    void load();
    QLineEdit* firstEmptyBoxFocus() const;
    QLineEdit* boxOf(store::SettingsField field) const;
};

}  // namespace pensora::gui
