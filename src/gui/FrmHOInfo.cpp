#include "gui/FrmHOInfo.h"

#include "app/StartupSequence.h"
#include "gui/MatchingControls.h"
#include "gui/ProgramEnd.h"
#include "mapping/HoMatching.h"
#include "mapping/SoMatching.h"
#include "ui_FrmHOInfo.h"

#include <QLineEdit>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmHOInfo", makeWindow<FrmHOInfo>};

}  // namespace

FrmHOInfo::FrmHOInfo(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmHOInfo>()), context_(context)
{
    ui_->setupUi(this);
    // OK asks before it marks anything, and Enter answers No; Exit, shown later, keeps its place.
    ui_->cd1->setDefault(true);
    QSizePolicy keepPlace = ui_->CmdExit->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ui_->CmdExit->setSizePolicy(keepPlace);
    MatchingControls::prepare(ui_->cc3, ui_->TxtSan, [this] { lookUp(); });
    connect(ui_->cd1, &QPushButton::clicked, this, &FrmHOInfo::okClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &FrmHOInfo::exitClicked);
    load();
}

FrmHOInfo::~FrmHOInfo() = default;

void FrmHOInfo::load()
{
    ui_->CmdExit->hide();
    try {
        server_ = &context_.session.connectFromSettings();
        auto entries = mapping::HoMatching(*server_, context_.person, context_.session.settingsStore()).entries();
        for (const auto& entry : entries)
            ui_->cc3->addItem(QString::fromStdString(entry));
        ui_->cc3->setCurrentText(entries.empty() ? QString() : QString::fromStdString(entries.back()));
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
    }
    ui_->cd1->setEnabled(false);
}

void FrmHOInfo::lookUp()
{
    if (server_ == nullptr)
        return;
    auto found = mapping::HoMatching(*server_, context_.person, context_.session.settingsStore())
                     .lookup(ui_->cc3->currentText().toStdString());
    switch (found.outcome) {
    case mapping::Lookup::Outcome::Blank:
        ui_->cc3->setEnabled(true);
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

void FrmHOInfo::okClicked()
{
    mapping::HoMatching matching(*server_, context_.person, context_.session.settingsStore());
    if (!matching.confirm(ui_->cc3->currentText().toStdString(), ui_->TxtSan->text().toStdString()))
        return;
    accept();
    openWindow("FrmSOInfo", context_, parentWidget());
}

void FrmHOInfo::exitClicked()
{
    ui_->cc3->clear();
    ProgramEnd::request();
    QDialog::reject();
}

// Closed by the title bar or Escape: the import or reload that opened this window has reset
// every mapping, so leaving it unmatched is asked first, as the SO window asks.
void FrmHOInfo::reject()
{
    if (server_ != nullptr &&
        !context_.person.confirm(mapping::SoMatching::PendingQuestion, mapping::SoMatching::QuestionTitle))
        return;
    QDialog::reject();
}

}  // namespace pensora::gui
