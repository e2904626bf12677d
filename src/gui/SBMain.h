#pragma once

#include "app/StartupSequence.h"
#include "gui/WindowRegistry.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class SBMain;
}

namespace pensora::gui {

// The main window: the parent of every other window, with the menu that opens them. Loading it
// runs the start-up sequence.
class SBMain : public QMainWindow {
    Q_OBJECT

public:
    explicit SBMain(WindowContext& context, QWidget* parent = nullptr);
    ~SBMain() override;

    // Runs the start-up sequence behind the hourglass; on its way it may show the server details.
    app::StartupSequence::Result start();

    // Enables each menu item whose window this build has; at a sub office the head-office
    // items stay disabled.
    void applyMenuRules(bool subOffice);

    // The menu items that open windows: control name, window name, head office only.
    struct MenuWindow {
        const char* control;
        const char* window;
        bool headOfficeOnly;
    };
    static const std::vector<MenuWindow>& menuWindows();

private:
    std::unique_ptr<Ui::SBMain> ui_;
    WindowContext& context_;

    void openFromMenu(const char* window);
};

}  // namespace pensora::gui
