#include "gui/Frmvaqnrega1.h"

#include "app/StartupSequence.h"
#include "nodal/FinacleImport.h"
#include "ui_Frmvaqnrega1.h"

#include <QTimer>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"Frmvaqnrega1", makeWindow<Frmvaqnrega1>};

}  // namespace

Frmvaqnrega1::Frmvaqnrega1(WindowContext& context, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::Frmvaqnrega1>()),
      context_(context),
      controls_(NodalRunControls::setUp(*ui_, this))
{
    connect(ui_->CmdBrowse1, &QPushButton::clicked, this, [this] { controls_.browse(this); });
    connect(ui_->CmdUploadData1, &QPushButton::clicked, this, &Frmvaqnrega1::okClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    controls_.load();
    ui_->IFSC_Txt->setEnabled(false);
    ui_->Ac_txt->setEnabled(false);
    try {
        server_ = &context_.session.connectFromSettings();
        loadBankDetails();
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
        controls_.disable();
    }
}

Frmvaqnrega1::~Frmvaqnrega1() = default;

void Frmvaqnrega1::loadBankDetails()
{
    auto& store = context_.session.openSettingsStore();
    if (auto details = store::BankDetails::load(store)) {
        ui_->IFSC_Txt->setText(QString::fromStdString(details->ifscCode));
        ui_->Ac_txt->setText(QString::fromStdString(details->bankAccount));
    }
    bank_ = nodal::FinacleImport::bankDetails(store);
    if (!bank_)
        context_.person.inform(nodal::FinacleImport::BankDetailsMissing, "Info Done");
}

void Frmvaqnrega1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!bank_)
        QTimer::singleShot(0, this, &QDialog::reject);
}

void Frmvaqnrega1::okClicked()
{
    const std::string path = ui_->TxtFilePath1->text().toStdString();
    bool close = controls_.run(context_, [&] {
        return nodal::FinacleImport(*server_, context_.session.settingsStore(), context_.person,
                                    NodalRunControls::installation(context_.session), *bank_)
            .run(path);
    });
    if (close)
        reject();
}

}  // namespace pensora::gui
