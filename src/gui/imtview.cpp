#include "gui/imtview.h"
#include "gui/GuiOperator.h"

#include "ui_imtview.h"

#include "app/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include <system_error>

namespace pensora::gui {

namespace {

// Every report of the windows is shown here, modally over the window that wrote it.
const bool viewerInstalled = [] {
    GuiOperator::setReportViewer([](const std::filesystem::path& report, QWidget* parent) {
        GuiOperator person(parent);
        imtview viewer(report, person, parent);
        viewer.exec();
    });
    return true;
}();

}  // namespace


namespace {

const char* const problemTitle = "KX - Utility";
const char* const printCommandName = "daz.sh";

}  // namespace

imtview::imtview(std::filesystem::path report, app::Operator& person, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::imtview>()), report_(std::move(report)), operator_(person)
{
    ui_->setupUi(this);
    QPalette palette = ui_->rt1->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 204));
    ui_->rt1->setPalette(palette);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    ui_->rt1->setFont(font);
    ui_->rt1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui_->rt1->setReadOnly(true);

    connect(ui_->Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->Command2, &QPushButton::clicked, this, &imtview::printThroughCommand);
    connect(ui_->CmdPrintDialog, &QPushButton::clicked, this, &imtview::printThroughDialog);
    showReportText();
}

imtview::~imtview() = default;

std::filesystem::path imtview::printCopyPath() { return app::ProgramFolder::file("sb.txt"); }

std::filesystem::path imtview::printCommandPath()
{
    std::filesystem::path inProgramFolder = app::ProgramFolder::file(printCommandName);
    if (std::filesystem::exists(inProgramFolder))
        return inProgramFolder;
    // A program folder chosen by PENSORA_HOME still prints through the command delivered with the program.
    std::filesystem::path besideProgram =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / printCommandName;
    return std::filesystem::exists(besideProgram) ? besideProgram : inProgramFolder;
}

void imtview::showReportText()
{
    QFile file(QString::fromStdString(report_.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        ui_->Command2->setEnabled(false);
        ui_->CmdPrintDialog->setEnabled(false);
        problem("The report file " + report_.string() + " cannot be read: " + file.errorString().toStdString());
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->rt1->setPlainText(text);
}

void imtview::printThroughCommand()
{
    if (!copyForPrinting())
        return;
    std::filesystem::path command = printCommandPath();
    if (!std::filesystem::exists(command)) {
        problem("The print command " + command.string() + " is missing; the report was not printed.");
        return;
    }
    QString folder = QString::fromStdString(app::ProgramFolder::path().string());
    if (!QProcess::startDetached("/bin/sh", {QString::fromStdString(command.string())}, folder)) {
        problem("The print command " + command.string() + " could not be started; the report was not printed.");
        return;
    }
    ui_->Command1->setFocus();
    ui_->Command2->setEnabled(false);
}

bool imtview::copyForPrinting()
{
    std::error_code error;
    std::filesystem::copy_file(report_, printCopyPath(), std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        return true;
    problem("The report could not be copied to " + printCopyPath().string() + " for printing: " + error.message());
    return false;
}

void imtview::printThroughDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printOn(printer);
}

void imtview::printOn(QPrinter& printer) { ui_->rt1->print(&printer); }

void imtview::problem(const std::string& text) { operator_.alert(text, problemTitle); }

}  // namespace pensora::gui
