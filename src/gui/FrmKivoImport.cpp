#include "gui/FrmKivoImport.h"

#include "app/StartupSequence.h"
#include "gui/GuiOperator.h"
#include "gui/PressNotice.h"
#include "mapping/KivoImport.h"
#include "ui_FrmKivoImport.h"

#include <QApplication>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmKivoImport", makeWindow<FrmKivoImport>};

const char* const ProcessingNotice = "Processing please wait...";

}  // namespace

FrmKivoImport::FrmKivoImport(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmKivoImport>()), context_(context)
{
    ui_->setupUi(this);
    ui_->CmdUploadData->setEnabled(true);
    // A list already imported is replaced only after a question that Enter answers No.
    ui_->CmdUploadData->setDefault(true);
    PressNotice::attach(ui_->CmdUploadData, ui_->Label5);
    connect(ui_->CmdUploadData, &QPushButton::clicked, this, &FrmKivoImport::importClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

FrmKivoImport::~FrmKivoImport() = default;

void FrmKivoImport::importClicked()
{
    ui_->Label5->setText(QString::fromUtf8(ProcessingNotice));
    ui_->Label5->show();
    ui_->Label5->repaint();
    mapping::KivoImport::Result result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            auto& server = context_.session.connectFromSettings();
            result = mapping::KivoImport(server, context_.person).run();
        } catch (const std::exception& failure) {
            context_.person.alert(app::failureDescription(failure), app::FailureTitle);
        }
        if (auto* gui = dynamic_cast<GuiOperator*>(&context_.person))
            gui->finishProgress();
        QApplication::restoreOverrideCursor();
    }
    ui_->Label5->hide();
    if (result.outcome == mapping::KivoImport::Outcome::Failed)
        return;  // nothing was imported: the operator may mend the list and try again
    if (result.outcome == mapping::KivoImport::Outcome::Imported) {
        ui_->Label5->setText(QString::fromStdString(mapping::KivoImport::loadedCount(result.offices)));
        ui_->Label5->show();
        openWindow("FrmHOInfo", context_, this);
    }
    ui_->CmdUploadData->setEnabled(false);
    ui_->CmdExit->setEnabled(true);
}

}  // namespace pensora::gui
