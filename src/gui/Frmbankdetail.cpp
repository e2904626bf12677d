#include "gui/Frmbankdetail.h"
#include "gui/WindowRegistry.h"

#include "ui_Frmbankdetail.h"

#include "store/BankDetails.h"

#include <QTimer>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"Frmbankdetail", [](WindowContext& context, QWidget* parent) {
                                          return std::unique_ptr<QDialog>(
                                              new Frmbankdetail(context.session.openSettingsStore(), context.person, parent));
                                      }};

}  // namespace


Frmbankdetail::Frmbankdetail(store::SettingsStore& store, app::Operator& person, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Frmbankdetail>()), store_(store), operator_(person)
{
    ui_->setupUi(this);
    // Enter in the form saves what was typed, after the checks of Save.
    ui_->CmdUploadData1->setDefault(true);
    connect(ui_->CmdUploadData1, &QPushButton::clicked, this, &Frmbankdetail::save);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

Frmbankdetail::~Frmbankdetail() = default;

void Frmbankdetail::load()
{
    std::optional<store::BankDetails> details;
    try {
        details = store::BankDetails::load(store_);
    } catch (const std::exception& error) {
        operator_.alert(error.what(), "KX - Utility");
    }
    if (!details) {
        operator_.inform("First Update the Server details and use this option...", "Info Done");
        settingsMissing_ = true;
        return;
    }
    ui_->IFSC_Txt->setText(QString::fromStdString(details->ifscCode));
    ui_->Ac_txt->setText(QString::fromStdString(details->bankAccount));
    ui_->Nodal_solid->setText(QString::fromStdString(details->nodalSolid));
    ui_->Nodal_office->setText(QString::fromStdString(details->nodalOffice));
}

void Frmbankdetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (settingsMissing_)
        QTimer::singleShot(0, this, &QDialog::reject);
}

QLineEdit* Frmbankdetail::firstEmptyBoxFocus() const
{
    // An empty nodal office or SOLID sends the operator back to the account number.
    const std::pair<QLineEdit*, QLineEdit*> order[] = {
        {ui_->IFSC_Txt, ui_->IFSC_Txt},
        {ui_->Ac_txt, ui_->Ac_txt},
        {ui_->Nodal_office, ui_->Ac_txt},
        {ui_->Nodal_solid, ui_->Ac_txt},
    };
    for (const auto& [box, focus] : order)
        if (box->text().trimmed().isEmpty())
            return focus;
    return nullptr;
}

QLineEdit* Frmbankdetail::boxOf(store::SettingsField field) const
{
    switch (field) {
    case store::BankAccountField:
        return ui_->Ac_txt;
    case store::SolidField:
        return ui_->Nodal_solid;
    case store::NodalOfficeField:
        return ui_->Nodal_office;
    default:
        return ui_->IFSC_Txt;
    }
}

void Frmbankdetail::save()
{
    if (QLineEdit* focus = firstEmptyBoxFocus()) {
        focus->setFocus();
        return;
    }
    store::BankDetails details = store::BankDetails{ui_->IFSC_Txt->text().toStdString(),
                                                    ui_->Ac_txt->text().toStdString(),
                                                    ui_->Nodal_solid->text().toStdString(),
                                                    ui_->Nodal_office->text().toStdString()}
                                     .trimmed();
    if (auto refusal = details.tooLong()) {
        operator_.inform(*refusal, "Info Done");
        boxOf(*details.tooLongField())->setFocus();
        return;
    }
    try {
        details.save(store_);
    } catch (const std::exception& error) {
        operator_.alert(error.what(), "KX - Utility");
        return;
    }
    for (QLineEdit* box : {ui_->IFSC_Txt, ui_->Ac_txt, ui_->Nodal_solid, ui_->Nodal_office})
        box->clear();
    ui_->CmdUploadData1->setEnabled(false);
}

}  // namespace pensora::gui
