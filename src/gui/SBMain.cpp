#include "gui/SBMain.h"

#include "gui/GuiOperator.h"
#include "ui_SBMain.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace pensora::gui {

const std::vector<SBMain::MenuWindow>& SBMain::menuWindows()
{
    static const std::vector<MenuWindow> items = {
        {"Srvdata", "ServerDet", false},
        {"KivoData", "FrmKivoImport", true},
        {"bdetails", "Frmbankdetail", false},
        {"Recheck", "FrmRecheck", false},
        {"BOwise", "Frmtest", true},
        {"Fin", "Frmvaqnrega1", false},
        {"nodal", "Frmvaqnrega_nodal", false},
        {"Fundarakivo", "FrmFundaraKivo", true},
        {"DoubleFTO", "FrmDuplicatePaid", false},
        {"Ddetails", "FrmDuplicatePaid1", false},
    };
    return items;
}

namespace {

// The sa password of a start where no keyring keeps it; nothing when the operator cancels. An
// empty answer asks again.
std::optional<std::string> askPassword(QWidget* parent, const std::string& serverName)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QInputDialog prompt(parent);
    prompt.setObjectName("PasswordPrompt");
    prompt.setWindowTitle(QApplication::applicationName());
    prompt.setLabelText(QString::fromStdString("SA password of " + serverName + ":"));
    prompt.setTextEchoMode(QLineEdit::Password);
    std::optional<std::string> answer;
    while (!answer && prompt.exec() == QDialog::Accepted)
        if (QString typed = prompt.textValue().trimmed(); !typed.isEmpty())
            answer = typed.toStdString();
    QApplication::restoreOverrideCursor();
    return answer;
}

}  // namespace

SBMain::SBMain(WindowContext& context, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::SBMain>()), context_(context)
{
    ui_->setupUi(this);
    for (const auto& item : menuWindows()) {
        auto* action = findChild<QAction*>(item.control);
        const char* window = item.window;
        connect(action, &QAction::triggered, this, [this, window] { openFromMenu(window); });
    }
    connect(ui_->ext, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
    applyMenuRules(false);
}

SBMain::~SBMain() = default;

void SBMain::applyMenuRules(bool subOffice)
{
    for (const auto& item : menuWindows()) {
        bool available = WindowRegistration::has(item.window);
        findChild<QAction*>(item.control)->setEnabled(available && !(subOffice && item.headOfficeOnly));
    }
}

app::StartupSequence::Result SBMain::start()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    app::StartupSequence sequence(
        context_.session, context_.person,
        [this] {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            openWindow("ServerDet", context_, this);
            QApplication::restoreOverrideCursor();
        },
        [this](const std::string& serverName) { return askPassword(isVisible() ? this : nullptr, serverName); });
    auto result = sequence.run();
    if (auto* gui = dynamic_cast<GuiOperator*>(&context_.person))
        gui->finishProgress();
    QApplication::restoreOverrideCursor();
    applyMenuRules(result.subOfficeMenu);
    return result;
}

void SBMain::openFromMenu(const char* window) { openWindow(window, context_, this); }

}  // namespace pensora::gui
