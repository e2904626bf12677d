#pragma once

#include "gui/WindowRegistry.h"
#include "nodal/NodalRun.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class Frmvaqnrega_nodal;
}

namespace pensora::store {
class TrackedConnection;
}

namespace pensora::gui {

// The controls the nodal file's window and its twin, the Finacle import's, share, and their
// enabling rules: every run starts with a browse; after a run, whatever its end, only Browse and
// Exit are left.
class NodalRunControls {
public:
    NodalRunControls(QLineEdit* path, QPushButton* browse, QPushButton* ok, QPushButton* exit, QLabel* processing);
    // Sets up a window's form and takes its shared controls.
    template <typename Form>
    static NodalRunControls setUp(Form& form, QDialog* window)
    {
        form.setupUi(window);
        return NodalRunControls(form.TxtFilePath1, form.CmdBrowse1, form.CmdUploadData1, form.CmdExit, form.Label3);
    }

    // As the window opens: the notice hidden (its place kept), Ok and Browse enabled, the path empty
    // and not typed in, Browse focused and the default.
    void load();
    // Only Exit left, for a window that cannot run.
    void disable();
    void browse(QWidget* parent);
    // Runs one operation with the notice shown and the hourglass, then applies the rules of its
    // outcome. True when the window is to close (a sheet refused with a report).
    bool run(WindowContext& context, const std::function<nodal::RunResult()>& operation);

    // The installation a run of the windows writes for: the program folder and its own office.
    static nodal::NodalInstallation installation(const app::Session& session);

private:
    QLineEdit* path_;
    QPushButton* browse_;
    QPushButton* ok_;
    QPushButton* exit_;
    QLabel* processing_;

    void endOfRun();
};

// XML file creation for the state government at a nodal office: the operator browses to the
// nodal workbook and presses Ok; the run checks, posts and writes the part files.
class Frmvaqnrega_nodal : public QDialog {
    Q_OBJECT

public:
    explicit Frmvaqnrega_nodal(WindowContext& context, QWidget* parent = nullptr);
    ~Frmvaqnrega_nodal() override;

private:
    std::unique_ptr<Ui::Frmvaqnrega_nodal> ui_;
    WindowContext& context_;
    NodalRunControls controls_;
    store::TrackedConnection* server_ = nullptr;

    void okClicked();
};

}  // namespace pensora::gui
