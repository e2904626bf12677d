// The workbook dialog as the clerk reads it: the demo's workbooks, whose names differ only near
// their ends, each shown with its whole name.
#include "gui/WorkbookDialog.h"

#include "GuiTestApplication.h"
#include "app/ProgramFolder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace pensora;

namespace {

// Once the dialog lists every file of the folder, reads it and closes it.
void readListing(int files, std::function<void(QTreeView*)> read)
{
    QTimer::singleShot(10, [files, read] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog == nullptr ? nullptr : dialog->findChild<QTreeView*>("treeView");
        if (view == nullptr || view->model()->rowCount(view->rootIndex()) < files)
            return readListing(files, read);
        read(view);
        dialog->reject();
    });
}

}  // namespace

TEST(WorkbookDialog, ShowsEveryWorkbookNameWholeBesideItsSizeAndDate)
{
    test::guiApplication();
    test::TempDir folder;
    app::ProgramFolder::set(folder.path());
    const char* const names[] = {"Nodal_Beneficiaries.xlsx", "Nodal_Beneficiaries_faulty.xlsx",
                                 "Finacle_Accounts_faulty.xlsx", "SSP_Beneficiaries_MC.xlsx", "SSP_UPPER.XLSX"};
    for (const char* name : names)
        test::writeFile(folder.file(name), std::string(52000, 'x'));

    std::map<std::string, int> shortBy;
    readListing(static_cast<int>(std::size(names)), [&](QTreeView* view) {
        QHeaderView* header = view->header();
        // The name's cell holds the icon, its gap and the text's margins besides the text.
        const int room = header->sectionSize(0) - view->iconSize().width() - 16;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            QString name = view->model()->index(row, 0, view->rootIndex()).data().toString();
            int needed = view->fontMetrics().horizontalAdvance(name);
            if (needed > room)
                shortBy[name.toStdString()] = needed - room;
        }
        EXPECT_TRUE(header->isSectionHidden(2)) << "the type column";
        for (int column : {1, 3})
            EXPECT_FALSE(header->isSectionHidden(column)) << column;
    });
    EXPECT_TRUE(gui::WorkbookDialog::open(nullptr).isEmpty());
    EXPECT_TRUE(shortBy.empty()) << shortBy.begin()->first << " is cut by " << shortBy.begin()->second << " px";
}
