#include "gui/GuiOperator.h"

#include "GuiTestApplication.h"
#include "NextBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace pensora;

namespace {

struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string title;
    std::string text;
    std::vector<QMessageBox::StandardButton> buttons;
};

}  // namespace

TEST(GuiOperator, EachKindOfBoxHasItsIconTitleAndButtons)
{
    test::guiApplication();
    gui::GuiOperator person;
    struct Case {
        QMessageBox::Icon icon;
        std::function<bool()> show;
        QMessageBox::StandardButton press;
        std::vector<QMessageBox::StandardButton> buttons;
        bool answer;
    };
    std::vector<Case> cases = {
        {QMessageBox::Information, [&] { person.inform("Information Saved", "Info Done"); return true; },
         QMessageBox::Ok, {QMessageBox::Ok}, true},
        {QMessageBox::Critical, [&] { person.alert("Information Saved", "Info Done"); return true; },
         QMessageBox::Ok, {QMessageBox::Ok}, true},
        {QMessageBox::NoIcon, [&] { person.notice("Information Saved", "Info Done"); return true; }, QMessageBox::Ok,
         {QMessageBox::Ok}, true},
        {QMessageBox::Question, [&] { return person.confirm("Information Saved", "Info Done"); }, QMessageBox::Yes,
         {QMessageBox::Yes, QMessageBox::No}, true},
        {QMessageBox::Question, [&] { return person.confirm("Information Saved", "Info Done"); }, QMessageBox::No,
         {QMessageBox::Yes, QMessageBox::No}, false},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        QTimer::singleShot(0, [&seen, &c] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible())
                    continue;
                seen.icon = box->icon();
                seen.title = box->windowTitle().toStdString();
                seen.text = box->text().toStdString();
                for (QAbstractButton* button : box->buttons())
                    seen.buttons.push_back(box->standardButton(button));
                box->button(c.press)->click();
                return;
            }
        });
        EXPECT_EQ(c.show(), c.answer);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.title, "Info Done");
        EXPECT_EQ(seen.text, "Information Saved");
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST(GuiOperator, LongWorkShowsProgressUntilItIsDone)
{
    test::guiApplication();
    QWidget parent;
    gui::GuiOperator person(&parent);
    person.progress("Loading the office-code list", 10, 100);
    auto dialogs = parent.findChildren<QProgressDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0]->labelText().toStdString(), "Loading the office-code list");
    EXPECT_EQ(dialogs[0]->value(), 100);
    person.progress("Loading the office-code list", 100, 100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(parent.findChildren<QProgressDialog*>().empty());

    // Work that stops half way with a message: the message ends the progress.
    person.progress("Loading the office-code list", 10, 100);
    test::pressEnterInNextBox();
    person.alert("Line 9 of NregFundaraCodes.csv holds 3 fields", "KX - Utility");
    EXPECT_TRUE(parent.findChildren<QProgressDialog*>().empty());
}

// Every question of the program changes data or leaves work unfinished on Yes: Enter and Escape
// both answer No, whichever way the operation asks.
TEST(GuiOperator, EnterAndEscapeAnswerNo)
{
    test::guiApplication();
    gui::GuiOperator person;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        test::pressKeyInNextBox(key);
        EXPECT_FALSE(person.confirm("Still Fundara code and VAQ Code Mapping is pending. Do you want to exit still ?",
                                    "Update Trelvo DATA"));
        test::pressKeyInNextBox(key);
        EXPECT_FALSE(person.confirmDestructive("Once Mapping is done.Modification not allowed. Confirm ?",
                                               "Update Trelvo DATA"));
    }
}

// Work that ends inside a window's click, followed by a message: the progress dialog of the work
// is gone and stays gone while the message is up, however long that is.
TEST(GuiOperator, AFinishedProgressDialogNeverComesBack)
{
    test::guiApplication();
    QWidget parent;
    parent.show();
    gui::GuiOperator person(&parent);
    bool seenAfterTheWork = false;
    QEventLoop click;
    QTimer::singleShot(0, [&] {
        person.progress("Loading the office-code list", 50, 100);
        person.progress("Loading the office-code list", 100, 100);
        QEventLoop message;
        QTimer::singleShot(4500, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                seenAfterTheWork |= qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible();
            message.quit();
        });
        message.exec();
        click.quit();
    });
    click.exec();
    EXPECT_FALSE(seenAfterTheWork);
}
