#pragma once

#include "app/Operator.h"
#include "app/Session.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pensora::gui {

// What every window works with: the process's session and the operator of the windows.
struct WindowContext {
    app::Session& session;
    app::Operator& person;
};

using WindowFactory = std::function<std::unique_ptr<QDialog>(WindowContext& context, QWidget* parent)>;

// The factory of a window made from the context alone: Window(context, parent).
template <class Window>
std::unique_ptr<QDialog> makeWindow(WindowContext& context, QWidget* parent)
{
    return std::make_unique<Window>(context, parent);
}

// The windows this build has, by the names the menu and other windows know them by ("ServerDet",
// "FrmKivoImport", "imtview", ...). Each window registers itself from its own source file:
//   static const pensora::gui::WindowRegistration registration{"FrmKivoImport", makeWindow<FrmKivoImport>};
class WindowRegistration {
public:
    WindowRegistration(std::string windowName, WindowFactory factory);

    // The factory of a window, or nullptr when this build does not have it.
    static const WindowFactory* find(const std::string& windowName);
    static bool has(const std::string& windowName) { return find(windowName) != nullptr; }
    static const std::map<std::string, WindowFactory>& all();
};

// Opens a registered window modally over parent and returns when it closes; false when this
// build has no window of that name.
bool openWindow(const std::string& windowName, WindowContext& context, QWidget* parent);

}  // namespace pensora::gui
