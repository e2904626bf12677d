// Every window as a clerk meets it from the keyboard, on the embedded demo server: where the focus
// is when it opens, where Tab takes it, which button Enter presses, and that Escape closes it.
#include "InstalledWindows.h"
#include "NextBox.h"
#include "gui/FrmSOInfo.h"
#include "gui/GuiOperator.h"
#include "gui/WindowRegistry.h"
#include "mapping/HoMatching.h"
#include "mapping/KivoImport.h"
#include "mapping/SoMatching.h"
#include "store/BankDetails.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace pensora;

namespace {

// The states some windows need before they open, made by the operations that make them.
using Preparation = void (*)(test::InstalledWindows&);

// The office-code list imported: the head office and its sub offices wait to be matched.
void matchingPending(test::InstalledWindows& w)
{
    test::RecordingOperator quiet;
    mapping::KivoImport(*w.installation.server(), quiet).run();
}

// The head office matched; its sub offices wait.
void headOfficeMatched(test::InstalledWindows& w)
{
    matchingPending(w);
    auto server = w.installation.server();
    auto settings = w.installation.settingsStore();
    test::RecordingOperator yes;
    mapping::HoMatching ho(*server, yes, settings);
    const std::string entry = ho.entries().back();
    ASSERT_TRUE(ho.confirm(entry, ho.lookup(entry).registerText));
}

void bankDetailsSaved(test::InstalledWindows& w)
{
    auto settings = w.installation.settingsStore();
    settings.migrateSettingsColumns();
    store::BankDetails{"SBIN0001234", "30012345678", "40001000", "Nodal SO"}.save(settings);
}

// Every office matched and the bank details saved: the generation window opens ready.
void readyToGenerate(test::InstalledWindows& w)
{
    headOfficeMatched(w);
    auto server = w.installation.server();
    test::RecordingOperator yes;
    mapping::SoMatching(*server, yes).confirmEveryRegistered(mapping::SoMatching::hoName(w.installation.settingsStore()));
    bankDetailsSaved(w);
    w.session.values.officeName = w.installation.bank.installation().name;
    w.session.values.officePincode = w.installation.bank.installation().pincode;
}

struct KeyWalk {
    const char* window;
    std::vector<std::string> tabOrder;  // from the control focused at opening, once round
    const char* defaultButton;
    Preparation prepare = nullptr;
    // Escape with matching pending asks first (the recorder answers Yes), and only then closes.
    const char* escapeQuestion = nullptr;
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
    if (walk.prepare != nullptr)
        walk.prepare(*this);
    auto window = (*gui::WindowRegistration::find(walk.window))(context, nullptr);
    open(*window);
    ASSERT_TRUE(person.messages.empty()) << person.messages.front().text;
    EXPECT_EQ(defaultButtonOf(*window), walk.defaultButton);
    std::vector<std::string> visited{focusedName()};
    while (visited.size() < walk.tabOrder.size() + 3) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();  // what a window does as the focus leaves a control
        if (focusedName() == visited.front())
            break;
        visited.push_back(focusedName());
    }
    EXPECT_EQ(visited, walk.tabOrder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    std::vector<test::RecordingOperator::Message> asked;
    if (walk.escapeQuestion != nullptr)
        asked.push_back({"confirm", walk.escapeQuestion, mapping::SoMatching::QuestionTitle});
    EXPECT_EQ(person.messages, asked);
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
        KeyWalk{"ServerDet", {"TxtMMS", "TxtMMP", "CmdMM"}, "CmdMM"},
        KeyWalk{"Frmtest",
                {"DTPFrom", "DTPTo", "IFSC_Txt", "Option1", "TxtFilePath1", "CmdBrowse1", "CmdUploadData1", "CmdExit"},
                "CmdBrowse1", readyToGenerate},
        KeyWalk{"Frmvaqnrega1", {"CmdBrowse1", "CmdUploadData1", "CmdExit"}, "CmdBrowse1", bankDetailsSaved},
        // OK waits for a code looked up and Exit for a refused one.
        KeyWalk{"FrmHOInfo", {"cc3", "TxtSan"}, "cd1", matchingPending, mapping::SoMatching::PendingQuestion},
        KeyWalk{"FrmSOInfo", {"cc3", "TxtSan", "CmdExit"}, "cd1", headOfficeMatched,
                mapping::SoMatching::PendingQuestion}),
    [](const ::testing::TestParamInfo<KeyWalk>& row) { return std::string(row.param.window); });

namespace {

// The question a box asks, and that Enter and Escape would answer it No.
struct Asked {
    std::string text;
    bool defaultsToNo = false;
};

// Reads the next box, then answers it with the key (Enter or Escape), or a click on Yes.
void answerNextBox(std::vector<Asked>& asked, std::optional<Qt::Key> key)
{
    auto read = [&asked](QMessageBox* box) {
        asked.push_back({box->text().toStdString(), box->defaultButton() == box->button(QMessageBox::No) &&
                                                        box->escapeButton() == box->button(QMessageBox::No)});
    };
    if (key)
        return test::pressKeyInNextBox(*key, read);
    QTimer::singleShot(10, [&asked, read] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isActiveWindow())
            return answerNextBox(asked, std::nullopt);
        read(box);
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
}

// Runs the step once a modal window of this type is up and has the keyboard.
template <typename T>
void whenOpen(std::function<void(T*)> step)
{
    QTimer::singleShot(10, [step] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isActiveWindow())
            return whenOpen<T>(step);
        step(window);
    });
}

void lookUpWithEnter(QWidget* window) { QTest::keyClick(window->findChild<QComboBox*>("cc3")->lineEdit(), Qt::Key_Return); }

struct MatchingQuestions : test::InstalledWindows {
    gui::GuiOperator boxes;
    gui::WindowContext asking{session, boxes};
};

}  // namespace

// The HO and SO windows with the real message boxes, on the keyboard: Enter on OK asks, and Enter
// answers No with nothing marked; Escape asks whether to leave with matching pending, and Escape
// or Enter answers No and the window stays; only a click on Yes marks or leaves.
TEST_F(MatchingQuestions, EnterAndEscapeNeverMarkNorLeaveOnlyYesDoes)
{
    matchingPending(*this);
    const std::string confirm = mapping::Matching::ConfirmQuestion;
    const std::string pending = mapping::SoMatching::PendingQuestion;
    std::vector<Asked> asked;
    bool soStayedOnNo = false, soUnmarkedOnNo = false;
    int soEntries = 0;

    auto ho = (*gui::WindowRegistration::find("FrmHOInfo"))(asking, nullptr);
    boxes.setParentWidget(ho.get());
    open(*ho);
    lookUpWithEnter(ho.get());
    auto* ok = ho->findChild<QPushButton*>("cd1");
    ASSERT_EQ(QApplication::focusWidget(), ok);
    answerNextBox(asked, Qt::Key_Return);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_TRUE(ho->isVisible());
    EXPECT_EQ(mapping::SoMatching::hoName(installation.settingsStore()), "") << "marked on No";
    answerNextBox(asked, Qt::Key_Escape);
    QTest::keyClick(ho.get(), Qt::Key_Escape);
    EXPECT_TRUE(ho->isVisible());

    whenOpen<gui::FrmSOInfo>([&](gui::FrmSOInfo* so) {
        boxes.setParentWidget(so);
        auto* list = so->findChild<QComboBox*>("cc3");
        soEntries = list->count();
        lookUpWithEnter(so);
        answerNextBox(asked, Qt::Key_Return);
        QTest::keyClick(so->findChild<QPushButton*>("cd1"), Qt::Key_Return);
        soUnmarkedOnNo = list->count() == soEntries;
        answerNextBox(asked, Qt::Key_Return);
        QTest::keyClick(so, Qt::Key_Escape);
        soStayedOnNo = so->isVisible();
        answerNextBox(asked, std::nullopt);
        QTest::mouseClick(so->findChild<QPushButton*>("CmdExit"), Qt::LeftButton);
    });
    answerNextBox(asked, std::nullopt);
    QTest::keyClick(ok, Qt::Key_Return);

    EXPECT_NE(mapping::SoMatching::hoName(installation.settingsStore()), "");
    EXPECT_GT(soEntries, 0);
    EXPECT_TRUE(soUnmarkedOnNo);
    EXPECT_TRUE(soStayedOnNo);
    ASSERT_EQ(asked.size(), 6u);
    const std::vector<std::string> texts{confirm, pending, confirm, confirm, pending, pending};
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].text, texts[i]) << i;
        EXPECT_TRUE(asked[i].defaultsToNo) << asked[i].text;
    }
}
