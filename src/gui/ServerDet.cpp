#include "gui/ServerDet.h"

#include "app/StartupSequence.h"
#include "gui/EnterKey.h"
#include "gui/ProgramEnd.h"
#include "ui_ServerDet.h"

#include <QApplication>
#include <QValidator>

namespace pensora::gui {

namespace {

// Every character typed into the box arrives upper-cased.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The hourglass for the length of one button's work.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

std::string text(const QLineEdit* box) { return box->text().toStdString(); }

const WindowRegistration registration{"ServerDet", makeWindow<ServerDet>};

}  // namespace

ServerDet::ServerDet(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ServerDet>()), context_(context),
      details_(context.session, context.person)
{
    ui_->setupUi(this);
    // The password keeps its case: SQL Server passwords are case-sensitive.
    ui_->TxtMMS->setValidator(new UpperCase(ui_->TxtMMS));
    // Enter in a box moves on to the next control, as Tab does; on a button it presses it.
    for (QWidget* box : {ui_->TxtMMS, ui_->TxtMMP})
        EnterKey::onPress(box, [this] { focusNextChild(); });
    // Connecting only tries the details; Save is pressed on purpose.
    ui_->CmdMM->setDefault(true);
    connect(ui_->CmdMM, &QPushButton::clicked, this, &ServerDet::connectClicked);
    connect(ui_->scmd, &QPushButton::clicked, this, &ServerDet::saveClicked);
    connect(ui_->ccmd, &QPushButton::clicked, this, &ServerDet::exitClicked);
    details_.onEntriesAccepted = [this] { entriesAccepted(); };
    load();
}

ServerDet::~ServerDet() = default;

void ServerDet::setStatus(const char* status) { ui_->Label5->setText(QString::fromUtf8(status)); }

void ServerDet::load()
{
    ui_->scmd->setEnabled(false);
    {
        Hourglass busy;
        try {
            auto entries = details_.load();
            ui_->TxtMMS->setText(QString::fromStdString(entries.serverName));
            ui_->TxtMMP->setText(QString::fromStdString(entries.password));
        } catch (const std::exception& failure) {
            context_.person.alert(app::failureDescription(failure), app::FailureTitle);
        }
    }
    ui_->ccmd->setEnabled(false);
}

// Both buttons, once the boxes are filled: Exit becomes possible and Save waits for the work.
void ServerDet::entriesAccepted()
{
    ui_->ccmd->setEnabled(true);
    ui_->scmd->setEnabled(false);
    setStatus("Processing Please wait......");
    ui_->Label5->repaint();
}

void ServerDet::connectClicked()
{
    Hourglass busy;
    switch (details_.connect(text(ui_->TxtMMS), text(ui_->TxtMMP))) {
    case app::ServerDetails::ConnectResult::MissingServerName:
        ui_->TxtMMS->setFocus();
        break;
    case app::ServerDetails::ConnectResult::MissingPassword:
        ui_->TxtMMP->setFocus();
        break;
    case app::ServerDetails::ConnectResult::Connected:
        setStatus("");
        // Save, the next step, takes the focus; left to itself the focus of the disabled
        // Connect would fall on Exit, where the clerk's next Enter would leave unsaved.
        ui_->scmd->setEnabled(true);
        ui_->scmd->setFocus();
        ui_->TxtMMS->setEnabled(false);
        ui_->TxtMMP->setEnabled(false);
        ui_->CmdMM->setEnabled(false);
        break;
    case app::ServerDetails::ConnectResult::Failed:
        setStatus("");
        ui_->scmd->setEnabled(true);
        ui_->ccmd->setFocus();
        break;
    }
}

void ServerDet::saveClicked()
{
    ui_->Label5->setEnabled(true);
    setStatus("Processing please wait...");
    ui_->ccmd->setEnabled(false);
    Hourglass busy;
    switch (details_.save(text(ui_->TxtMMS), text(ui_->TxtMMP))) {
    case app::ServerDetails::SaveResult::MissingServerName:
        ui_->TxtMMS->setFocus();
        break;
    case app::ServerDetails::SaveResult::MissingPassword:
        ui_->TxtMMP->setFocus();
        break;
    case app::ServerDetails::SaveResult::Saved:
        ui_->ccmd->setEnabled(true);
        setStatus("");
        ui_->scmd->setEnabled(false);
        ui_->ccmd->setFocus();
        break;
    case app::ServerDetails::SaveResult::Refused:
        ui_->ccmd->setEnabled(true);
        setStatus("");
        ui_->scmd->setFocus();
        break;
    case app::ServerDetails::SaveResult::EndProgram:
        ProgramEnd::request();
        reject();
        break;
    }
}

void ServerDet::exitClicked()
{
    app::ServerDetails::ExitResult result;
    {
        Hourglass busy;
        result = details_.exit();
    }
    if (result == app::ServerDetails::ExitResult::StayOpen)
        return;
    accept();
    if (result == app::ServerDetails::ExitResult::OpenHoCodeMatching)
        openWindow("FrmHOInfo", context_, parentWidget());
}

}  // namespace pensora::gui
