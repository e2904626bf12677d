#include "gui/FrmDuplicatePaid1.h"
#include "gui/WindowRegistry.h"

#include "ui_FrmDuplicatePaid1.h"

#include "reports/DuplicatesReport.h"

namespace pensora::gui {

namespace {

const WindowRegistration registration{"FrmDuplicatePaid1", [](WindowContext& context, QWidget* parent) {
                                          app::Session& session = context.session;
                                          return std::unique_ptr<QDialog>(new FrmDuplicatePaid1(
                                              [&session]() -> sql::Connection& { return session.connectFromSettings(); },
                                              context.person, parent));
                                      }};

}  // namespace


FrmDuplicatePaid1::FrmDuplicatePaid1(std::function<sql::Connection&()> server, app::Operator& person,
                                     QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmDuplicatePaid1>()), server_(std::move(server)), operator_(person)
{
    ui_->setupUi(this);
    // The report only reads: Ok is safe to press with Enter. The status line keeps its place.
    ui_->CmdOk->setDefault(true);
    ui_->Label1->setMinimumHeight(ui_->Label1->fontMetrics().height());
    ui_->option1->setFocus();
    connect(ui_->CmdOk, &QPushButton::clicked, this, &FrmDuplicatePaid1::runSearch);
    connect(ui_->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

FrmDuplicatePaid1::~FrmDuplicatePaid1() = default;

void FrmDuplicatePaid1::runSearch()
{
    using reports::DuplicateSearch;
    DuplicateSearch search = ui_->option1->isChecked()   ? DuplicateSearch::AccountNumber
                             : ui_->option2->isChecked() ? DuplicateSearch::Jobcard
                             : ui_->option3->isChecked() ? DuplicateSearch::HolderName
                                                         : DuplicateSearch::None;
    ui_->Label1->setText("Processing please wait...");
    setEnabled(false);
    bool failed = true;
    try {
        reports::DuplicatesReport report(server_(), operator_);
        report.run(search);
        failed = report.failed();
    } catch (const std::exception& error) {  // the server could not be reached
        operator_.alert(error.what(), "KX - Utility");
    }
    setEnabled(true);
    ui_->Label1->clear();
    if (!failed)
        accept();
}

}  // namespace pensora::gui
