// Every window as a clerk meets it from the keyboard, on the embedded demo server: where the focus
// is when it opens, where Tab takes it, which button Enter presses, and that Escape closes it.
#include "InstalledWindows.h"
#include "gui/WindowRegistry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pensora;

namespace {

struct KeyWalk {
    const char* window;
    std::vector<std::string> tabOrder;  // from the control focused at opening, once round
    const char* defaultButton;
};

void PrintTo(const KeyWalk& walk, std::ostream* out) { *out << walk.window; }

std::string focusedName() { return QApplication::focusWidget()->objectName().toStdString(); }

std::string defaultButtonOf(QWidget& window)
{
    for (auto* button : window.findChildren<QPushButton*>())
        if (button->isDefault())
            return button->objectName().toStdString();
    return "(none)";
}

struct WindowKeys : test::InstalledWindows, ::testing::WithParamInterface<KeyWalk> {};

}  // namespace

TEST_P(WindowKeys, OpensOnItsFirstFieldTabsInReadingOrderAndEscapeCloses)
{
    const KeyWalk& walk = GetParam();
    auto window = (*gui::WindowRegistration::find(walk.window))(context, nullptr);
    open(*window);
    EXPECT_EQ(defaultButtonOf(*window), walk.defaultButton);
    std::vector<std::string> visited{focusedName()};
    while (visited.size() < walk.tabOrder.size() + 3) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focusedName() == visited.front())
            break;
        visited.push_back(focusedName());
    }
    EXPECT_EQ(visited, walk.tabOrder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(person.messages.empty()) << person.messages.front().text;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWindow, WindowKeys,
    ::testing::Values(
        KeyWalk{"FrmRecheck", {"cc4", "OptDetail", "CmdBrowse1", "CmdUploadData1", "CmdExit"}, "CmdBrowse1"},
        KeyWalk{"Frmvaqnrega_nodal", {"CmdBrowse1", "CmdUploadData1", "CmdExit"}, "CmdBrowse1"},
        KeyWalk{"FrmDuplicatePaid1", {"option1", "CmdOk", "CmdExit"}, "CmdOk"},
        KeyWalk{"FrmDuplicatePaid", {"cc4", "option1", "option4", "CmdOk", "CmdExit"}, "CmdOk"},
        KeyWalk{"FrmFundaraKivo", {"CmdView", "CmdExit"}, "CmdView"},
        KeyWalk{"FrmKivoImport", {"CmdUploadData", "CmdExit"}, "CmdUploadData"},
        KeyWalk{"Frmbankdetail", {"IFSC_Txt", "Ac_txt", "Nodal_solid", "Nodal_office", "CmdUploadData1", "CmdExit"},
                "CmdUploadData1"},
        KeyWalk{"ServerDet", {"TxtMMS", "TxtMMP", "CmdMM"}, "CmdMM"}),
    [](const ::testing::TestParamInfo<KeyWalk>& row) { return std::string(row.param.window); });
