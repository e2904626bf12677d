#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class FrmDuplicatePaid1;
}

namespace pensora::gui {

// "Duplicate Accounts / Jobcards / Holder's Name": one search over every office's database per
// opening. The window closes after the search, unless the search failed.
class FrmDuplicatePaid1 : public QDialog {
    Q_OBJECT

public:
    FrmDuplicatePaid1(std::function<sql::Connection&()> server, app::Operator& person, QWidget* parent = nullptr);
    ~FrmDuplicatePaid1() override;

private slots:
    void runSearch();

private:
    std::unique_ptr<Ui::FrmDuplicatePaid1> ui_;
    std::function<sql::Connection&()> server_;
    app::Operator& operator_;
};

}  // namespace pensora::gui
