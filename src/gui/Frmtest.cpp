#include "gui/Frmtest.h"

#include "gui/EnterKey.h"
#include "gui/GuiOperator.h"
#include "gui/WorkbookDialog.h"
#include "ui_Frmtest.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"Frmtest", makeWindow<Frmtest>};

using Kind = masterfile::GenerationOutcome::Kind;

bool isTab(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

const char* const Frmtest::LayoutsMessage =
    " MC File Format \r\ndistrict | district_code | ward | mc_name | mc_code | scheme | scheme_code | ben_id | "
    "pensioner_name_english | f_h_name_english | gender | age_at_the_time_of_enrolment | month_of_enr | year_of_enr "
    "\r\n Village File Format \r\n district | district_code | block_name |  village_name,village_code | scheme | "
    "scheme_code | ben_id | pensioner_name_english  |  f_h_name_english |  gender |  age_at_the_time_of_enrolment |  "
    "month_of_enr |  year_of_enr";

Frmtest::Frmtest(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Frmtest>()), context_(context)
{
    ui_->setupUi(this);
    // The notice comes and goes during a run: its place stays, so that nothing in the frame moves.
    QSizePolicy keepPlace = ui_->Label6->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ui_->Label6->setSizePolicy(keepPlace);
    ui_->CmdBrowse1->setDefault(true);
    for (QWidget* picker : {static_cast<QWidget*>(ui_->DTPFrom), static_cast<QWidget*>(ui_->DTPTo)})
        picker->installEventFilter(this);
    EnterKey::onPress(ui_->DTPFrom, [this] { fromEntered(); });
    EnterKey::onPress(ui_->DTPTo, [this] { toLeft(); });
    connect(ui_->CmdBrowse1, &QPushButton::clicked, this, &Frmtest::browseClicked);
    connect(ui_->CmdUploadData1, &QPushButton::clicked, this, &Frmtest::generateClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

Frmtest::~Frmtest() = default;

void Frmtest::load()
{
    ui_->DTPFrom->setEnabled(true);
    ui_->DTPTo->setEnabled(true);
    ui_->Option1->setEnabled(true);
    ui_->Option2->setEnabled(true);
    ui_->IFSC_Txt->setEnabled(false);
    ui_->Ac_txt->setEnabled(false);
    ui_->Label6->clear();
    ui_->Label6->hide();
    ui_->DTPFrom->setDate(QDate::currentDate());
    ui_->DTPTo->setDate(QDate::currentDate());

    app::Session& session = context_.session;
    notice_ = std::make_unique<WorkNotice>(context_.person, ui_->Label6);
    generation_ = std::make_unique<masterfile::MasterFileGeneration>(
        [&session]() -> store::TrackedConnection& { return session.connectFromSettings(); }, session.settingsStore(),
        masterfile::OwnOffice{session.values.officeName, session.values.officePincode}, *notice_);
    readiness_ = generation_->load();
    ui_->IFSC_Txt->setText(QString::fromStdString(readiness_.ifscCode));
    ui_->Ac_txt->setText(QString::fromStdString(readiness_.bankAccount));
    if (!readiness_.hoName.empty())
        session.values.hoName = readiness_.hoName;
    if (readiness_.checkState == 1) {
        ui_->CmdExit->setEnabled(true);
        ui_->CmdUploadData1->setEnabled(false);
        ui_->CmdBrowse1->setEnabled(false);
    }
}

void Frmtest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without the bank details there is nothing to generate with: the window goes once shown.
    if (readiness_.bankDetailsMissing)
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool Frmtest::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isTab(static_cast<QKeyEvent*>(event))) {
        // Tab leaves a date for the next control, as everywhere else, instead of walking through
        // the date's day, month and year.
        focusNextPrevChild(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab);
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == ui_->DTPFrom) {
        // The first control takes the focus as the window shows: an incomplete mapping or a
        // missing office database, told at load, closes the window here.
        if (readiness_.checkState == 1 && !readiness_.bankDetailsMissing) {
            QTimer::singleShot(0, this, &QDialog::reject);
        } else {
            ui_->DTPFrom->setDate(QDate::currentDate());
            ui_->DTPFrom->setMaximumDate(QDate::currentDate());
        }
    } else if (event->type() == QEvent::FocusIn && watched == ui_->DTPTo) {
        ui_->DTPTo->setMaximumDate(QDate::currentDate());
    } else if (event->type() == QEvent::FocusOut && watched == ui_->DTPTo) {
        // Leaving To by the keyboard goes on to the IFSC code, as Enter does; a click elsewhere
        // keeps the place it clicked.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QTimer::singleShot(0, this, &Frmtest::toLeft);
        else if (reason == Qt::MouseFocusReason)
            ui_->IFSC_Txt->setEnabled(true);
    }
    return QDialog::eventFilter(watched, event);
}

void Frmtest::fromEntered()
{
    ui_->DTPTo->setDate(ui_->DTPFrom->date());
    ui_->DTPTo->setFocus();
}

void Frmtest::toLeft()
{
    ui_->IFSC_Txt->setEnabled(true);
    ui_->IFSC_Txt->setFocus();
    // The code is there to be checked and, when wrong, typed over, never added to.
    ui_->IFSC_Txt->selectAll();
}

void Frmtest::browseClicked()
{
    context_.person.inform(LayoutsMessage, "Data transfer");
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

void Frmtest::generateClicked()
{
    ui_->CmdUploadData1->setEnabled(false);
    ui_->TxtFilePath1->setEnabled(false);
    notice_->begin("Processing Please wait...");
    masterfile::GenerationRequest request{ui_->TxtFilePath1->text().toStdString(),
                                          ui_->Option2->isChecked() ? masterfile::LayoutOption::Village
                                                                    : masterfile::LayoutOption::MC,
                                          ui_->IFSC_Txt->text().toStdString(), ui_->Ac_txt->text().toStdString()};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto outcome = generation_->run(request);
    if (auto* gui = dynamic_cast<GuiOperator*>(&context_.person))
        gui->finishProgress();
    QApplication::restoreOverrideCursor();
    notice_->end();
    ui_->Label6->clear();
    if (outcome.kind == Kind::Completed) {
        reset();
        return;
    }
    // Whatever stopped the run has been told: the clerk picks the workbook again, or another.
    ui_->TxtFilePath1->clear();
    ui_->CmdBrowse1->setEnabled(true);
    ui_->CmdBrowse1->setDefault(true);
    ui_->CmdBrowse1->setFocus();
}

void Frmtest::reset()
{
    ui_->IFSC_Txt->clear();
    ui_->Ac_txt->clear();
    ui_->TxtFilePath1->clear();
    ui_->DTPFrom->setEnabled(false);
    ui_->DTPTo->setEnabled(false);
    ui_->IFSC_Txt->setEnabled(false);
    ui_->Ac_txt->setEnabled(false);
    ui_->Option1->setEnabled(false);
    ui_->Option2->setEnabled(false);
    ui_->CmdExit->setEnabled(true);
    ui_->CmdExit->setDefault(true);
    ui_->CmdExit->setFocus();
}

}  // namespace pensora::gui
