#include "gui/FrmDuplicatePaid.h"
#include "gui/WindowRegistry.h"

#include "ui_FrmDuplicatePaid.h"

#include "reports/AccountTypeReport.h"
#include "sql/Value.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmDuplicatePaid", [](WindowContext& context, QWidget* parent) {
                                          app::Session& session = context.session;
                                          return std::unique_ptr<QDialog>(new FrmDuplicatePaid(
                                              [&session]() -> sql::Connection& { return session.connectFromSettings(); },
                                              context.person, parent));
                                      }};

}  // namespace


FrmDuplicatePaid::FrmDuplicatePaid(std::function<sql::Connection&()> server, app::Operator& person, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmDuplicatePaid>()), server_(std::move(server)), operator_(person)
{
    ui_->setupUi(this);
    // The report only reads: Enter may run it.
    ui_->CmdOk->setDefault(true);
    ui_->cc4->installEventFilter(this);
    ui_->cc4->lineEdit()->installEventFilter(this);
    connect(ui_->option5, &QRadioButton::clicked, this, &FrmDuplicatePaid::summaryChosen);
    connect(ui_->option4, &QRadioButton::clicked, this, [this] { ui_->cc4->setEnabled(true); });
    connect(ui_->CmdOk, &QPushButton::clicked, this, &FrmDuplicatePaid::runReport);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

FrmDuplicatePaid::~FrmDuplicatePaid() = default;

void FrmDuplicatePaid::load()
{
    for (QWidget* choice : {static_cast<QWidget*>(ui_->option1), static_cast<QWidget*>(ui_->option2),
                            static_cast<QWidget*>(ui_->option3), static_cast<QWidget*>(ui_->CmdOk)})
        choice->setEnabled(false);
    reports::OfficeChoice offices;
    try {
        offices = reports::AccountTypeReport::offices(server_());
    } catch (const std::exception& error) {
        operator_.alert(error.what(), "KX - Utility");
    }
    if (!offices.known) {
        ui_->cc4->setEnabled(false);
        ui_->CmdExit->setEnabled(true);
        ui_->CmdExit->setFocus();
        return;
    }
    for (const std::string& name : offices.names)
        ui_->cc4->addItem(QString::fromStdString(name));
    ui_->cc4->setCurrentText(QString::fromStdString(offices.selected));
    ui_->cc4->setEnabled(true);
}

bool FrmDuplicatePaid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            officeEntered();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the office box by the keyboard goes on to the account type, as Enter does but
        // without the blank test; a mouse click elsewhere keeps the place it clicked. A message
        // box (the blank office's) or the box's own list takes the focus only for a while: that
        // is no leaving.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QDialog::eventFilter(watched, event);
        enableTypeChoice();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            ui_->option1->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void FrmDuplicatePaid::officeEntered()
{
    if (ui_->cc4->currentText().isEmpty()) {
        operator_.inform("PO Name should not be blank...", "Message");
        ui_->cc4->setFocus();
        return;
    }
    enableTypeChoice();
    ui_->option1->setFocus();
}

void FrmDuplicatePaid::enableTypeChoice()
{
    ui_->option1->setEnabled(true);
    ui_->option2->setEnabled(true);
    ui_->option3->setEnabled(true);
    ui_->CmdOk->setEnabled(true);
}

void FrmDuplicatePaid::summaryChosen()
{
    ui_->cc4->setEnabled(false);
    ui_->Frame3->setEnabled(true);
    enableTypeChoice();
}

reports::AccountType FrmDuplicatePaid::chosenType() const
{
    if (ui_->option1->isChecked())
        return reports::AccountType::nrega();
    if (ui_->option2->isChecked())
        return reports::AccountType::sspWindow();
    if (ui_->option3->isChecked())
        return reports::AccountType::sspDoorStep();
    return reports::AccountType::none();
}

void FrmDuplicatePaid::runReport()
{
    ui_->Label2->setText("Processing please wait...");
    setEnabled(false);
    bool shown = false;
    try {
        reports::AccountTypeReport report(server_(), operator_);
        shown = report.run({ui_->cc4->currentText().toStdString(), chosenType(), !ui_->option4->isChecked()});
    } catch (const std::exception& error) {  // the server could not be reached
        operator_.alert(error.what(), "KX - Utility");
    }
    setEnabled(true);
    ui_->Label2->clear();
    if (shown)
        accept();
}

}  // namespace pensora::gui
