#include "gui/Frmvaqnrega_nodal.h"

#include "app/ProgramFolder.h"
#include "app/StartupSequence.h"
#include "gui/GuiOperator.h"
#include "gui/WorkbookDialog.h"
#include "nodal/NodalFile.h"
#include "ui_Frmvaqnrega_nodal.h"

#include <QApplication>
#include <QLabel>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"Frmvaqnrega_nodal", makeWindow<Frmvaqnrega_nodal>};

}  // namespace

NodalRunControls::NodalRunControls(QLineEdit* path, QPushButton* browse, QPushButton* ok, QPushButton* exit,
                                   QLabel* processing)
    : path_(path), browse_(browse), ok_(ok), exit_(exit), processing_(processing)
{
}

void NodalRunControls::load()
{
    // The notice comes and goes during runs: its place stays, so that no control moves under the
    // clerk's pointer.
    QSizePolicy keepPlace = processing_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    processing_->setSizePolicy(keepPlace);
    processing_->hide();
    browse_->setDefault(true);
    browse_->setFocus();
    ok_->setEnabled(true);
    path_->clear();
    path_->setEnabled(false);
    browse_->setEnabled(true);
}

void NodalRunControls::disable()
{
    ok_->setEnabled(false);
    browse_->setEnabled(false);
    exit_->setDefault(true);
    exit_->setFocus();
}

void NodalRunControls::browse(QWidget* parent)
{
    path_->clear();
    QString chosen = WorkbookDialog::open(parent);
    if (chosen.isEmpty())
        return;
    path_->setText(chosen);
    browse_->setEnabled(false);
    ok_->setEnabled(true);
    ok_->setDefault(true);
    ok_->setFocus();
}

void NodalRunControls::endOfRun()
{
    processing_->hide();
    path_->clear();
    browse_->setEnabled(true);
    exit_->setEnabled(true);
    browse_->setDefault(true);
    browse_->setFocus();
}

bool NodalRunControls::run(WindowContext& context, const std::function<nodal::RunResult()>& operation)
{
    using Outcome = nodal::RunResult::Outcome;
    processing_->show();
    ok_->setEnabled(false);
    path_->setEnabled(false);
    // The first step (reading a large workbook) shows no progress of its own: the window is
    // painted as busy before it starts, so Ok never looks pressable.
    processing_->window()->repaint();
    auto result = nodal::RunResult::of(Outcome::Failed);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        result = operation();
    } catch (const std::exception& failure) {
        context.person.alert(app::failureDescription(failure), app::FailureTitle);
    }
    if (auto* gui = dynamic_cast<GuiOperator*>(&context.person))
        gui->finishProgress();
    QApplication::restoreOverrideCursor();
    if (result.report)
        context.session.values.currentReportFile = *result.report;
    // Whatever stopped the run has been told; the window is left ready for the next workbook,
    // unless the sheet was refused with a report, which closes it.
    endOfRun();
    return result.outcome == Outcome::Refused;
}

nodal::NodalInstallation NodalRunControls::installation(const app::Session& session)
{
    return {app::ProgramFolder::path(), session.values.officeName, session.values.officePincode};
}

Frmvaqnrega_nodal::Frmvaqnrega_nodal(WindowContext& context, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::Frmvaqnrega_nodal>()),
      context_(context),
      controls_(NodalRunControls::setUp(*ui_, this))
{
    connect(ui_->CmdBrowse1, &QPushButton::clicked, this, [this] { controls_.browse(this); });
    connect(ui_->CmdUploadData1, &QPushButton::clicked, this, &Frmvaqnrega_nodal::okClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    controls_.load();
    try {
        server_ = &context_.session.connectFromSettings();
        context_.session.openSettingsStore();
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
        controls_.disable();
    }
}

Frmvaqnrega_nodal::~Frmvaqnrega_nodal() = default;

void Frmvaqnrega_nodal::okClicked()
{
    const std::string path = ui_->TxtFilePath1->text().toStdString();
    bool close = controls_.run(context_, [&] {
        return nodal::NodalFile(*server_, context_.session.settingsStore(), context_.person,
                                NodalRunControls::installation(context_.session))
            .run(path);
    });
    if (close)
        reject();
}

}  // namespace pensora::gui
