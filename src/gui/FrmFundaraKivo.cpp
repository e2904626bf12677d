#include "gui/FrmFundaraKivo.h"

#include "app/StartupSequence.h"
#include "gui/PressNotice.h"
#include "mapping/MappingReport.h"
#include "ui_FrmFundaraKivo.h"

#include <QApplication>
#include <QDate>

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmFundaraKivo", makeWindow<FrmFundaraKivo>};

}  // namespace

FrmFundaraKivo::FrmFundaraKivo(WindowContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmFundaraKivo>()), context_(context)
{
    ui_->setupUi(this);
    // The report only reads: Enter may run it.
    ui_->CmdView->setDefault(true);
    ui_->Label2->setText(QDate::currentDate().toString("dd/MM/yyyy"));
    PressNotice::attach(ui_->CmdView, ui_->Label3);
    connect(ui_->CmdView, &QPushButton::clicked, this, &FrmFundaraKivo::viewClicked);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

FrmFundaraKivo::~FrmFundaraKivo() = default;

void FrmFundaraKivo::viewClicked()
{
    ui_->Label3->show();
    ui_->Label3->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    store::TrackedConnection* server = nullptr;
    try {
        server = &context_.session.connectFromSettings();
    } catch (const std::exception& failure) {
        context_.person.alert(app::failureDescription(failure), app::FailureTitle);
    }
    bool written = false;
    if (server != nullptr) {
        try {
            mapping::MappingReport(*server, context_.person).write(mapping::MappingReport::reportPath());
            written = true;
        } catch (const std::exception& failure) {
            context_.person.alert(app::failureDescription(failure) + server->lastStatement(), app::FailureTitle);
        }
    }
    ui_->Label3->hide();
    QApplication::restoreOverrideCursor();
    if (written) {
        context_.session.values.currentReportFile = mapping::MappingReport::reportPath();
        context_.person.showReport(mapping::MappingReport::reportPath());
    }
}

}  // namespace pensora::gui
