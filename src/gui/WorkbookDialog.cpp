#include "gui/WorkbookDialog.h"

#include "app/ProgramFolder.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace pensora::gui {

namespace {

// The clerk tells workbooks apart by size and date as much as by name: those columns are shown
// whole ("51.2 KiB", not "51....KiB"), the name takes the rest of a window wide enough for both.
// The type column goes: the filter lists workbooks only, and "Excel 2007 spreadsheet" on every
// row took the room that names like "Nodal_Beneficiaries_faulty.xlsx" need to be read whole.
void showColumnsWhole(QFileDialog& dialog)
{
    constexpr int typeColumn = 2;
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(dialog.fontMetrics().averageCharWidth() * 110, dialog.fontMetrics().height() * 28);
    if (auto* files = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionHidden(typeColumn, true);
    }
}

}  // namespace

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
    showColumnsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

}  // namespace pensora::gui
