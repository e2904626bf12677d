#include "gui/FrmRecheck.h"

#include "app/StartupSequence.h"
#include "conversion/SspConversion.h"
#include "gui/EnterKey.h"
#include "gui/GuiOperator.h"
#include "gui/WorkbookDialog.h"
#include "sql/SqlError.h"
#include "ui_FrmRecheck.h"

#include <QApplication>
#include <QFocusEvent>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmRecheck", makeWindow<FrmRecheck>};

// The server details are worth giving again only when the server refused the connection itself.
std::string connectionFailure(const std::exception& failure, const app::Session& session)
{
    if (!app::isConnectionFailure(failure))
        return app::failureDescription(failure);
    return app::failureDescription(failure) + session.lastStatement() + app::serverDetailsAdvice(failure);
}

}  // namespace

FrmRecheck::FrmRecheck(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmRecheck>()), context_(context)
{
    ui_->setupUi(this);
    // The progress line comes and goes: its line is kept, so that nothing above it moves.
    ui_->Label3->setMinimumHeight(ui_->Label3->fontMetrics().height());
    EnterKey::onPress(ui_->cc4, [this] { officeEntered(); });
    ui_->cc4->installEventFilter(this);
    connect(ui_->CmdBrowse1, &QPushButton::clicked, this, &FrmRecheck::browseClicked);
    connect(ui_->CmdUploadData1, &QPushButton::clicked, this, &FrmRecheck::okClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

FrmRecheck::~FrmRecheck() = default;

void FrmRecheck::load()
{
    ui_->OptDetail->setEnabled(false);
    ui_->OptSummary->setEnabled(false);
    ui_->TxtFilePath1->setEnabled(false);
    ui_->CmdBrowse1->setEnabled(true);
    ui_->CmdUploadData1->setEnabled(true);
    ui_->CmdBrowse1->setDefault(true);
    std::vector<std::string> offices;
    try {
        auto& server = context_.session.connectFromSettings();
        offices = conversion::SspConversion(server, context_.person).offices();
    } catch (const std::exception& failure) {
        // Without the office list there is nothing to convert: only Exit is left.
        context_.person.alert(app::failureDescription(failure) + context_.session.lastStatement(), app::FailureTitle);
        ui_->CmdBrowse1->setEnabled(false);
        ui_->CmdUploadData1->setEnabled(false);
    }
    if (offices.empty()) {
        ui_->cc4->setEnabled(false);
        ui_->CmdExit->setEnabled(true);
        ui_->CmdExit->setDefault(true);
        ui_->CmdExit->setFocus();
        return;
    }
    for (const auto& name : offices)
        ui_->cc4->addItem(QString::fromStdString(name));
    ui_->cc4->setCurrentText(QString::fromStdString(offices.front()));
    ui_->cc4->setEnabled(true);
    ui_->cc4->setFocus();
}

bool FrmRecheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->cc4 && event->type() == QEvent::FocusOut) {
        // Leaving the office by the keyboard goes on to the account type; a click elsewhere keeps
        // the place it clicked, and a box or the office list opening over the window is no leaving.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            enableTypes();
            ui_->OptDetail->setFocus();
        } else if (reason == Qt::MouseFocusReason) {
            enableTypes();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmRecheck::officeEntered()
{
    if (ui_->cc4->currentText().trimmed().isEmpty()) {
        context_.person.inform("PO Name should not be blank...", "Message");
        ui_->cc4->setEnabled(true);
        ui_->cc4->setFocus();
        return;
    }
    enableTypes();
    ui_->OptDetail->setFocus();
}

void FrmRecheck::enableTypes()
{
    ui_->OptDetail->setEnabled(true);
    ui_->OptSummary->setEnabled(true);
}

void FrmRecheck::browseClicked()
{
    ui_->TxtFilePath1->clear();
    QString chosen = WorkbookDialog::open(this);
    if (chosen.isEmpty())
        return;
    ui_->TxtFilePath1->setText(chosen);
    ui_->CmdBrowse1->setEnabled(false);
    ui_->CmdUploadData1->setEnabled(true);
    ui_->CmdUploadData1->setDefault(true);
    ui_->CmdUploadData1->setFocus();
}

void FrmRecheck::okClicked()
{
    const auto type = ui_->OptDetail->isChecked() ? conversion::SspType::Window : conversion::SspType::DoorStep;
    const std::string path = ui_->TxtFilePath1->text().toStdString();
    ui_->TxtFilePath1->setEnabled(false);
    if (!conversion::SspConversion::acceptPath(path, context_.person)) {
        readyForNextTry();
        return;
    }
    auto outcome = conversion::SspConversion::Outcome::Failed;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        auto& server = context_.session.connectFromSettings();
        conversion::SspConversion conversion(server, context_.person);
        conversion.onUpdating([this] {
            ui_->Label3->setText("Processing please wait...");
            ui_->Label3->repaint();
        });
        outcome = conversion.run(ui_->cc4->currentText().toStdString(), type, path).outcome;
    } catch (const std::exception& failure) {
        context_.person.alert(connectionFailure(failure, context_.session), app::FailureTitle);
    }
    if (auto* gui = dynamic_cast<GuiOperator*>(&context_.person))
        gui->finishProgress();
    QApplication::restoreOverrideCursor();
    ui_->Label3->clear();
    using Outcome = conversion::SspConversion::Outcome;
    if (outcome == Outcome::Failed || outcome == Outcome::Busy || outcome == Outcome::Refused) {
        readyForNextTry();
        return;
    }
    finished();
}

// A run that could not start or stopped on a failure has been told; the clerk picks the workbook
// again (or another) without closing the window.
void FrmRecheck::readyForNextTry()
{
    ui_->TxtFilePath1->clear();
    ui_->CmdBrowse1->setEnabled(true);
    ui_->CmdBrowse1->setDefault(true);
    ui_->CmdBrowse1->setFocus();
}

void FrmRecheck::finished()
{
    // One conversion per opening of the window.
    ui_->CmdUploadData1->setEnabled(false);
    ui_->CmdBrowse1->setEnabled(false);
    ui_->CmdExit->setEnabled(true);
    ui_->CmdExit->setDefault(true);
    ui_->CmdExit->setFocus();
}

}  // namespace pensora::gui
