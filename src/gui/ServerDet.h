#pragma once

#include "app/ServerDetails.h"
#include "gui/WindowRegistry.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ServerDet;
}

namespace pensora::gui {

// The server-details window: the server name and sa password, tested by Connect, kept by Save,
// and Exit, which at a head office reloads the office-code list for HO code matching. Its
// buttons walk one path: Connect, then Save, then Exit.
class ServerDet : public QDialog {
    Q_OBJECT

public:
    explicit ServerDet(WindowContext& context, QWidget* parent = nullptr);
    ~ServerDet() override;

private:
    std::unique_ptr<Ui::ServerDet> ui_;
    WindowContext& context_;
    app::ServerDetails details_;

    void load();
    void entriesAccepted();
    void connectClicked();
    void saveClicked();
    void exitClicked();
    void setStatus(const char* text);
};

}  // namespace pensora::gui
