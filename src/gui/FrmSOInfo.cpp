#include "gui/FrmSOInfo.h"

#include "app/StartupSequence.h"
#include "gui/MatchingControls.h"
#include "mapping/SoMatching.h"
#include "ui_FrmSOInfo.h"

#include <QLineEdit>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmSOInfo", makeWindow<FrmSOInfo>};

}  // namespace

FrmSOInfo::FrmSOInfo(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmSOInfo>()), context_(context)
{
    ui_->setupUi(this);
    // OK asks before it marks anything, and Enter answers No.
    ui_->cd1->setDefault(true);
    MatchingControls::prepare(ui_->cc3, ui_->TxtSan, [this] { lookUp(); });
    connect(ui_->cd1, &QPushButton::clicked, this, &FrmSOInfo::okClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &FrmSOInfo::reject);
    load();
}

FrmSOInfo::~FrmSOInfo() = default;

void FrmSOInfo::load()
{
    try {
        server_ = &context_.session.connectFromSettings();
        hoName_ = mapping::SoMatching::hoName(context_.session.settingsStore());
        fillList();
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
    }
    ui_->cd1->setEnabled(false);
}

void FrmSOInfo::fillList()
{
    ui_->cc3->clear();
    auto entries = mapping::SoMatching(*server_, context_.person).entries(hoName_);
    for (const auto& entry : entries)
        ui_->cc3->addItem(QString::fromStdString(entry));
    if (!entries.empty())
        ui_->cc3->setCurrentText(QString::fromStdString(entries.back()));
}

void FrmSOInfo::lookUp()
{
    if (server_ == nullptr)
        return;
    auto found = mapping::SoMatching(*server_, context_.person).lookup(ui_->cc3->currentText().toStdString());
    switch (found.outcome) {
    case mapping::Lookup::Outcome::Blank:
        ui_->cc3->setEnabled(true);
        ui_->cc3->setFocus();
        break;
    case mapping::Lookup::Outcome::NotRegistered:
        ui_->cd1->setEnabled(false);
        ui_->CmdExit->show();
        ui_->CmdExit->setEnabled(true);
        ui_->CmdExit->setFocus();
        break;
    case mapping::Lookup::Outcome::Found:
        ui_->cc3->setEnabled(false);
        ui_->TxtSan->setText(QString::fromStdString(found.registerText));
        ui_->TxtSan->setCursorPosition(0);
        ui_->cd1->setEnabled(true);
        ui_->cd1->setFocus();
        break;
    case mapping::Lookup::Outcome::Failed:
        break;
    }
}

void FrmSOInfo::okClicked()
{
    mapping::SoMatching matching(*server_, context_.person);
    if (!matching.confirm(ui_->cc3->currentText().toStdString(), ui_->TxtSan->text().toStdString()))
        return;
    ui_->cc3->clear();
    try {
        hoName_ = mapping::SoMatching::hoName(context_.session.settingsStore());
        context_.session.values.hoName = hoName_;
        fillList();
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
    }
    ui_->cc3->setEnabled(true);
    ui_->cc3->setFocus();
    ui_->TxtSan->clear();
    ui_->cd1->setEnabled(false);
}

void FrmSOInfo::reject()
{
    if (server_ != nullptr && !mapping::SoMatching(*server_, context_.person).mayExit(context_.session.values.hoName))
        return;
    QDialog::reject();
}

}  // namespace pensora::gui
