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
#include <QScrollBar>
#include <QShortcut>

#include <system_error>
#include <utility>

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
    addKeys();
    showReportText();
    ui_->rt1->setFocus();
}

void imtview::addKeys()
{
    // Printing costs paper on a shared dot-matrix printer: besides a click only a key meant for
    // it prints (Alt+P from the caption, Ctrl+P here), never Enter, which closes.
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this, [this] {
        if (ui_->Command2->isEnabled())
            ui_->Command2->click();
    });
    // The report is read only, so the text box keeps no cursor to move: these keys move the view.
    const std::pair<QKeySequence, QAbstractSlider::SliderAction> moves[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Home), QAbstractSlider::SliderToMinimum},
        {QKeySequence(Qt::CTRL | Qt::Key_End), QAbstractSlider::SliderToMaximum},
        {QKeySequence(Qt::Key_PageUp), QAbstractSlider::SliderPageStepSub},
        {QKeySequence(Qt::Key_PageDown), QAbstractSlider::SliderPageStepAdd},
    };
    for (const auto& [keys, action] : moves)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, action] {
            ui_->rt1->verticalScrollBar()->triggerAction(action);
            if (action == QAbstractSlider::SliderToMinimum)
                ui_->rt1->horizontalScrollBar()->triggerAction(action);
        });
}

imtview::~imtview()
{
    // A print still running when the viewer closes goes on to its end, unwatched.
    if (printing_ != nullptr) {
        printing_->disconnect(this);
        printing_->setParent(QCoreApplication::instance());
        connect(printing_, &QProcess::finished, printing_, &QObject::deleteLater);
    }
}

std::filesystem::path imtview::printCopyPath() { return app::ProgramFolder::file("sb.txt"); }

std::filesystem::path imtview::printCommandPath() { return app::ProgramFolder::printCommand(); }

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
    // The command prints the copy named to it, from the program folder, wherever the command
    // itself was installed. The viewer does not wait for it, but hears how it ended.
    printing_ = new QProcess(this);
    printing_->setWorkingDirectory(QString::fromStdString(app::ProgramFolder::path().string()));
    connect(printing_, &QProcess::finished, this, [this, command] { printEnded(command); });
    connect(printing_, &QProcess::errorOccurred, this, [this, command](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            printEnded(command);
    });
    printing_->start("/bin/sh", {QString::fromStdString(command.string()),
                                 QString::fromStdString(printCopyPath().string())});
    ui_->Command1->setFocus();
    ui_->Command2->setEnabled(false);
}

void imtview::printEnded(const std::filesystem::path& command)
{
    QProcess* finished = std::exchange(printing_, nullptr);
    if (finished == nullptr)
        return;
    finished->deleteLater();
    const std::string errorOutput = QString::fromLocal8Bit(finished->readAllStandardError()).trimmed().toStdString();
    std::string failure;
    if (finished->error() == QProcess::FailedToStart)
        failure = "could not be started";
    else if (finished->exitStatus() != QProcess::NormalExit)
        failure = "stopped before its end";
    else if (finished->exitCode() != 0)
        failure = "failed with exit code " + std::to_string(finished->exitCode());
    else if (!errorOutput.empty())
        failure = "reported a problem";
    else
        return;
    ui_->Command2->setEnabled(true);
    problem("The print command " + command.string() + " " + failure + "; the report may not have been printed." +
            (errorOutput.empty() ? std::string() : "\n" + errorOutput));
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
