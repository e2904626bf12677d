#include "gui/WindowRegistry.h"

namespace pensora::gui {

namespace {

std::map<std::string, WindowFactory>& registry()
{
    static std::map<std::string, WindowFactory> windows;
    return windows;
}

}  // namespace

WindowRegistration::WindowRegistration(std::string windowName, WindowFactory factory)
{
    registry()[std::move(windowName)] = std::move(factory);
}

const WindowFactory* WindowRegistration::find(const std::string& windowName)
{
    auto found = registry().find(windowName);
    return found == registry().end() ? nullptr : &found->second;
}

const std::map<std::string, WindowFactory>& WindowRegistration::all() { return registry(); }

bool openWindow(const std::string& windowName, WindowContext& context, QWidget* parent)
{
    const WindowFactory* factory = WindowRegistration::find(windowName);
    if (factory == nullptr)
        return false;
    auto window = (*factory)(context, parent);
    window->setWindowModality(Qt::ApplicationModal);
    window->exec();
    return true;
}

}  // namespace pensora::gui
