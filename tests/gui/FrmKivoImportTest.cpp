// The mapping windows walked as an operator walks them: import, the HO, every SO, exit; then the
// status report. PENSORA_SCREENSHOTS names a folder to keep a picture of each window in.
#include "gui/FrmFundaraKivo.h"
#include "gui/FrmHOInfo.h"
#include "gui/FrmKivoImport.h"
#include "gui/FrmSOInfo.h"
#include "gui/ProgramEnd.h"

#include "GuiTestApplication.h"
#include "../mapping/MappingFixture.h"
#include "mapping/HoMatching.h"
#include "mapping/KivoImport.h"
#include "mapping/ListEntry.h"
#include "mapping/SoMatching.h"
#include "support/MemoryKeyring.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace pensora;
using namespace pensora::test;
using Message = RecordingOperator::Message;

namespace {

void screenshot(QWidget* window, const char* name)
{
    QByteArray folder = qgetenv("PENSORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    window->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// Runs the step once a modal window of type T is up and active, as a window manager makes it (it
// opens inside another window's click).
template <typename T>
void whenOpen(std::function<void(T*)> step)
{
    QTimer::singleShot(10, [step] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window != nullptr && window->isActiveWindow())
            return step(window);
        if (window != nullptr)
            window->activateWindow();
        whenOpen<T>(step);
    });
}

template <typename T>
T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void pressEnter(QWidget* window) { QTest::keyClick(child<QComboBox>(window, "cc3")->lineEdit(), Qt::Key_Return); }

// Enter on the button the window has just given the focus to, drawn with its focus frame.
void pressFocusedWithEnter(QWidget* window, const char* name)
{
    auto* button = child<QPushButton>(window, name);
    QStyleOptionButton look;
    look.initFrom(button);
    EXPECT_TRUE(look.state & QStyle::State_HasFocus) << name;
    EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange) << name << ": no focus frame";
    QTest::keyClick(button, Qt::Key_Return);
}

struct MappingWindows : WithGuiApplication, ::testing::Test {
    MappingWindows()
    {
        fixture.settings->saveServerName("EMBEDDED");
        keyring.passwords["EMBEDDED"] = "demo";
        gui::ProgramEnd::reset();
    }

    MappingFixture fixture{demo::scenario::withOfficeName(demo::scenario::small())};
    MemoryKeyring keyring;
    app::Session session{keyring};
    gui::WindowContext context{session, fixture.person};
};

}  // namespace

TEST_F(MappingWindows, ImportThenTheHeadOfficeThenEverySubOfficeThenExit)
{
    gui::FrmKivoImport import(context);
    import.show();
    EXPECT_EQ(import.windowTitle().toStdString(), "DBA Exel Update ");
    EXPECT_FALSE(child<QLabel>(&import, "Label5")->isVisible());
    screenshot(&import, "FrmKivoImport");

    std::vector<std::string> soSeen;
    whenOpen<gui::FrmHOInfo>([&](gui::FrmHOInfo* ho) {
        EXPECT_EQ(ho->windowTitle().toStdString(), "Matching KIVO Code with Fundarapost Code for HO");
        auto* cc3 = child<QComboBox>(ho, "cc3");
        EXPECT_EQ(cc3->count(), 1);
        EXPECT_EQ(cc3->currentText().trimmed().toStdString().rfind(fixture.ho().name, 0), 0u);
        EXPECT_FALSE(child<QPushButton>(ho, "cd1")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(ho, "CmdExit")->isVisible());
        pressEnter(ho);
        EXPECT_FALSE(cc3->isEnabled());
        EXPECT_TRUE(child<QPushButton>(ho, "cd1")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(ho, "TxtSan")->text().toStdString(),
                  mapping::ListEntry::registerText(fixture.ho().name, fixture.ho().code));
        screenshot(ho, "FrmHOInfo");

        whenOpen<gui::FrmSOInfo>([&](gui::FrmSOInfo* so) {
            auto* list = child<QComboBox>(so, "cc3");
            EXPECT_EQ(list->count(), 3);
            EXPECT_TRUE(child<QPushButton>(so, "CmdExit")->isVisible());
            screenshot(so, "FrmSOInfo");
            while (list->count() > 0 && soSeen.size() < 3) {
                soSeen.push_back(list->currentText().toStdString());
                pressEnter(so);
                ASSERT_TRUE(child<QPushButton>(so, "cd1")->isEnabled());
                pressFocusedWithEnter(so, "cd1");
                EXPECT_TRUE(list->isEnabled());
                EXPECT_TRUE(child<QLineEdit>(so, "TxtSan")->text().isEmpty());
            }
            QTest::mouseClick(child<QPushButton>(so, "CmdExit"), Qt::LeftButton);
            EXPECT_FALSE(so->isVisible());
        });
        pressFocusedWithEnter(ho, "cd1");
    });
    QTest::mouseClick(child<QPushButton>(&import, "CmdUploadData"), Qt::LeftButton);

    EXPECT_FALSE(gui::ProgramEnd::requested());
    EXPECT_EQ(child<QLabel>(&import, "Label5")->text().toStdString(), "4 offices loaded.");
    EXPECT_FALSE(child<QPushButton>(&import, "CmdUploadData")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&import, "CmdExit")->isEnabled());
    EXPECT_EQ(soSeen.size(), 3u);
    const Message confirm{"confirm", "Once Mapping is done.Modification not allowed. Confirm ?", "Update Trelvo DATA"};
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", mapping::KivoImport::SuccessMessage, "Info Done"}, confirm, confirm,
                                    confirm, confirm}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos where allow = 0"), (Rows{{"0"}}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.kivo_data where arrow = 0"), (Rows{{"0"}}));
    EXPECT_EQ(session.values.hoName, fixture.ho().name);

    gui::FrmFundaraKivo status(context);
    status.show();
    EXPECT_EQ(status.windowTitle().toStdString(), "Mapping List for Fundara Post and Kivo VAQ Code");
    EXPECT_EQ(child<QLabel>(&status, "Label2")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    screenshot(&status, "FrmFundaraKivo");
    QTest::mouseClick(child<QPushButton>(&status, "CmdView"), Qt::LeftButton);
    EXPECT_TRUE(status.isVisible());
    EXPECT_FALSE(child<QLabel>(&status, "Label3")->isVisible());
    EXPECT_EQ(fixture.person.reports, std::vector<std::filesystem::path>{fixture.home.file("fundkivo.txt")});
}

TEST_F(MappingWindows, AnUnregisteredHeadOfficeCodeOffersOnlyExitWhichEndsTheProgram)
{
    fixture.writeList(fixture.ho().name + "," + fixture.ho().name + "," + fixture.ho().pincode + ",999999,11111111\r\n");
    RecordingOperator quiet;
    ASSERT_EQ(mapping::KivoImport(*fixture.server, quiet).run().outcome, mapping::KivoImport::Outcome::Imported);

    gui::FrmHOInfo ho(context);
    ho.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ho));
    auto* cc3 = child<QComboBox>(&ho, "cc3");
    ASSERT_EQ(cc3->count(), 2);
    EXPECT_EQ(mapping::ListEntry::fundaraCode(cc3->currentText().toStdString()), "11111111");  // the last preselected
    pressEnter(&ho);
    EXPECT_EQ(fixture.person.messages.back(),
              (Message{"inform", mapping::HoMatching::NotRegisteredMessage, "Message"}));
    EXPECT_TRUE(child<QPushButton>(&ho, "CmdExit")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&ho, "cd1")->isEnabled());
    EXPECT_TRUE(cc3->isEnabled());

    pressFocusedWithEnter(&ho, "CmdExit");
    EXPECT_TRUE(gui::ProgramEnd::requested());
    EXPECT_FALSE(ho.isVisible());
    gui::ProgramEnd::reset();
}

TEST_F(MappingWindows, SoExitWithWorkPendingAsksAndNoKeepsTheWindowOpen)
{
    RecordingOperator quiet;
    ASSERT_EQ(mapping::KivoImport(*fixture.server, quiet).run().outcome, mapping::KivoImport::Outcome::Imported);
    mapping::HoMatching ho(*fixture.server, quiet, *fixture.settings);
    auto entry = mapping::ListEntry::build(fixture.ho().name, fixture.ho().pincode, fixture.ho().code);
    ASSERT_TRUE(ho.confirm(entry, ho.lookup(entry).registerText));
    session.values.hoName = fixture.ho().name;

    gui::FrmSOInfo so(context);
    so.show();
    auto* cc3 = child<QComboBox>(&so, "cc3");
    ASSERT_EQ(cc3->count(), 3);
    cc3->setCurrentText("");
    pressEnter(&so);
    EXPECT_TRUE(cc3->isEnabled());

    fixture.person.answer(false);
    QTest::mouseClick(child<QPushButton>(&so, "CmdExit"), Qt::LeftButton);
    EXPECT_TRUE(so.isVisible());
    fixture.person.answer(true);
    QTest::mouseClick(child<QPushButton>(&so, "CmdExit"), Qt::LeftButton);
    EXPECT_FALSE(so.isVisible());
    const Message pending{"confirm", mapping::SoMatching::PendingQuestion, "Update Trelvo DATA"};
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", "KIVO Data should not be Blank ", "Message"}, pending, pending}));
}

// The notice takes a line kept for it, so the button under the pointer does not move between
// press and release and the first click runs. HO matching, opened after the import, asks before
// Escape leaves it; an import declined hides the notice again.
TEST_F(MappingWindows, TheFirstClickOnImportRunsAndClosingHoMatchingAfterItAsksFirst)
{
    gui::FrmKivoImport import(context);
    import.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&import));
    auto* button = child<QPushButton>(&import, "CmdUploadData");
    auto* notice = child<QLabel>(&import, "Label5");
    const QRect before = button->geometry();
    const QPoint at = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(button->geometry(), before);

    bool stayedOpenOnNo = false;
    bool closedOnYes = false;
    fixture.person.answer(false);
    fixture.person.answer(true);
    whenOpen<gui::FrmHOInfo>([&](gui::FrmHOInfo* ho) {
        QTest::keyClick(ho, Qt::Key_Escape);
        stayedOpenOnNo = ho->isVisible();
        QTest::keyClick(ho, Qt::Key_Escape);
        closedOnYes = !ho->isVisible();
    });
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    EXPECT_TRUE(stayedOpenOnNo);
    EXPECT_TRUE(closedOnYes);
    EXPECT_FALSE(button->isEnabled());
    const Message pending{"confirm", mapping::SoMatching::PendingQuestion, "Update Trelvo DATA"};
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", mapping::KivoImport::SuccessMessage, "Info Done"}, pending, pending}));
    EXPECT_FALSE(gui::ProgramEnd::requested());

    fixture.person.messages.clear();
    fixture.person.answer(false);
    gui::FrmKivoImport again(context);
    again.show();
    QTest::mouseClick(child<QPushButton>(&again, "CmdUploadData"), Qt::LeftButton);
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"confirm", mapping::KivoImport::OverwriteQuestion, "Update Trelvo DATA"}}));
    EXPECT_FALSE(child<QLabel>(&again, "Label5")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&again, "CmdUploadData")->isEnabled());
}
