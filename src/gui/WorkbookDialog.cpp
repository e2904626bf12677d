#include "gui/WorkbookDialog.h"

#include "app/ProgramFolder.h"

#include <QFileDialog>

namespace pensora::gui {

QString WorkbookDialog::open(QWidget* parent)
{
    // Qt's own dialog, the same on every desktop, so that the windows' tests and keyboard
    // habits hold everywhere.
    // The program folder, where the demo and most offices keep the workbooks they send.
    QFileDialog dialog(parent, QString(), QString::fromStdString(app::ProgramFolder::path().string()), Filter);
    dialog.setObjectName("WorkbookDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

}  // namespace pensora::gui
