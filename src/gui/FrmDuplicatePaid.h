#pragma once

#include "app/Operator.h"
#include "reports/AccountType.h"
#include "sql/Connection.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class FrmDuplicatePaid;
}

namespace pensora::gui {

// "Account Type wise reports": the office first, then the account type, then OK. A detailed
// report lists one office's accounts, a summary counts them per office; the window closes once
// the report has been shown.
class FrmDuplicatePaid : public QDialog {
    Q_OBJECT

public:
    // `server` gives the connection to the savings-bank server, opened anew from the settings.
    FrmDuplicatePaid(std::function<sql::Connection&()> server, app::Operator& person, QWidget* parent = nullptr);
    ~FrmDuplicatePaid() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void runReport();

private:
    std::unique_ptr<Ui::FrmDuplicatePaid> ui_;
    std::function<sql::Connection&()> server_;
    app::Operator& operator_;

    void load();
    void officeEntered();
    void enableTypeChoice();
    void summaryChosen();
    reports::AccountType chosenType() const;
};

}  // namespace pensora::gui
