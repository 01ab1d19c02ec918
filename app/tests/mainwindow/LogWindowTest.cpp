// The log window as the user reaches it: a Log menu item switched on in the real main window
// shows the window with the lines of that area, off frees it; its numbering, indent, separator,
// Clear, Delete and Copy; closing it switches every area off, also for the next start. Every log
// line of every area also lands in the program's log file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

#include "exchange/logwindow/LogForm.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::window_flow_test {
namespace {

class LogWindowTest : public WindowOnDatabaseTest {
protected:
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        if (TLogForm* form = LogForm())
            for (int i = 0; i < form->LogListBox->count(); ++i)
                entries.push_back(form->LogListBox->item(i)->text().toStdString());
        return entries;
    }
    static bool Shows(const std::string& Text)
    {
        for (const std::string& entry : Entries())
            if (entry.size() >= Text.size() && entry.compare(entry.size() - Text.size(), Text.size(), Text) == 0)
                return true;
        return false;
    }
    // The user's program ini, where the switches are kept.
    std::string UserIni() const { return ObSettingsMgr->GetUserIniFileName(); }
    // The deferred deletion of a window closed by the user.
    static void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(LogWindowTest, ASwitchedOnItemShowsItsAreasLinesAndSwitchingItOffFreesTheWindow)
{
    StartWindow();
    ASSERT_EQ(nullptr, LogForm());
    Item("LogLinkItem")->trigger();
    ASSERT_NE(nullptr, LogForm());
    EXPECT_TRUE(LogForm()->isVisible());
    EXPECT_TRUE(Item("LogLinkItem")->isChecked());
    EXPECT_EQ("Log", LogForm()->windowTitle().toStdString());
    EXPECT_TRUE(TIniFile(UserIni()).ReadBool("Options", "LogLink", false));

    struct Case {
        int32_t Kind;
        const char* Text;
        bool Shown;
    };
    const Case cases[] = {
        {lcMessage, "a message for the user", true}, {lcLink, "link command received", true},
        {lcDatabase, "select from PATIENT", false},  {lcGeneral, "work folder", false},
        {6, "never shown", false},                   {lcVideo, "video device", false},
    };
    for (const Case& c : cases) CoreLogMessage(c.Text, c.Kind, 1);
    for (const Case& c : cases) EXPECT_EQ(c.Shown, Shows(c.Text)) << c.Text;

    // The log file holds every line of every area, shown or not.
    const std::string file = testing_support::ReadWholeFile(temp.PathOf("data/Orbenta/Logs/Orbenta.log"));
    EXPECT_NE(std::string::npos, file.find("Util info: Main window ready"));
    for (const Case& c : cases) EXPECT_NE(std::string::npos, file.find(c.Text)) << c.Text;

    // A second area: its lines come too; off again, the first area's lines still come.
    Item("LogDbItem")->trigger();
    CoreLogMessage("insert into IMAGE", lcDatabase, 1);
    EXPECT_TRUE(Shows("insert into IMAGE"));
    Item("LogLinkItem")->trigger();
    ASSERT_NE(nullptr, LogForm());
    CoreLogMessage("second link command", lcLink, 1);
    EXPECT_FALSE(Shows("second link command"));

    Item("LogDbItem")->trigger();
    EXPECT_EQ(nullptr, LogForm());
    EXPECT_FALSE(TIniFile(UserIni()).ReadBool("Options", "LogDB", true));
}

// Numbers, indent and the separator after a pause; Clear and Delete keep the numbering; Copy
// puts every entry with CR LF on the clipboard.
TEST_F(LogWindowTest, MessagesAreNumberedIndentedAndSeparatedAfterAPause)
{
    StartWindow();
    Item("LogUtilItem")->trigger();
    TLogForm* form = LogForm();
    ASSERT_NE(nullptr, form);
    form->LogListBox->clear();
    const int32_t first = form->MessageCount() + 1;
    const std::string n = std::to_string(first);
    form->Indent = 2;
    CoreLogMessage("one\r\ntwo\nthree", lcGeneral, 1);
    form->Indent = 0;
    EXPECT_EQ((std::vector<std::string>{n + ":       one", n + ":       two", n + ":       three"}), Entries());
    // Kinds not shown neither add nor count.
    CoreLogMessage("hidden", 6, 1);
    CoreLogMessage("hidden", lcDatabase, 1);
    EXPECT_EQ(first, form->MessageCount());

    // 2000 ms after the last message the separator comes, numbered, and the timer stops.
    EXPECT_EQ(2000, form->AutoSepTimer->interval());
    EXPECT_TRUE(form->AutoSepTimer->isActive());
    const std::string separator = std::to_string(first + 1) + ": " + LogSeparatorLine;
    EXPECT_TRUE(ProcessEventsUntil([&] { return Entries().back() == separator; }, std::chrono::seconds(10)));
    EXPECT_FALSE(form->AutoSepTimer->isActive());

    form->ClearLogBtn->trigger();
    EXPECT_TRUE(Entries().empty());
    CoreLogMessage("after clearing", lcMessage, 1);
    EXPECT_EQ((std::vector<std::string>{std::to_string(first + 2) + ": after clearing"}), Entries());
    CoreLogMessage("", lcMessage, 1);  // a number, no entry
    CoreLogMessage("last", lcMessage, 1);
    EXPECT_EQ(std::to_string(first + 4) + ": last", Entries().back());

    form->btnCopy->trigger();
    EXPECT_EQ(QString::fromStdString(std::to_string(first + 2) + ": after clearing\r\n" + std::to_string(first + 4) +
                                     ": last\r\n"),
              QApplication::clipboard()->text());
    EXPECT_EQ("Copy", form->btnCopy->text().toStdString());

    QTest::keyClick(form->LogListBox, Qt::Key_Delete);
    EXPECT_TRUE(Entries().empty());
}

// A link command with LogLink on: its trace lines, nested by one level, between the program's own
// link lines; then, measured on the window's clock, the separator only after 2 s without a message.
TEST_F(LogWindowTest, ALinkCommandIsTracedAndTheSeparatorComesAfterTwoSecondsOfSilence)
{
    StartWindow();
    Item("LogLinkItem")->trigger();
    TLogForm* form = LogForm();
    ASSERT_NE(nullptr, form);
    auto now = std::chrono::steady_clock::now();
    form->SetClock([&] { return now; });
    form->LogListBox->clear();
    int32_t result = -1;
    std::string answer;
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=getxrayinfo|40~Dentist", true, result, answer));
    EXPECT_EQ(0, result);
    std::vector<std::string> trace;
    for (const std::string& entry : Entries()) {
        const std::string text = entry.substr(entry.find(": ") + 2);
        if (text.find("ink Command") != std::string::npos || text.starts_with("   ")) trace.push_back(text);
    }
    EXPECT_EQ((std::vector<std::string>{"begin link Command: 'getxrayinfo|40~Dentist'", "   Command: 'getxrayinfo'",
                                        "   parms: '|40~Dentist'", "   Field Count: 1", "   field 40='Dentist'",
                                        "end link Command"}),
              trace);
    EXPECT_TRUE(Shows("Link command: %OBCMD%=getxrayinfo|40~Dentist"));
    EXPECT_EQ(0, form->Indent);

    // One second later another message; 1.5 s after it the timer's turn adds nothing yet.
    now += std::chrono::seconds(1);
    CoreLogMessage("a second message", lcLink, 1);
    const int32_t second = form->MessageCount();
    now += std::chrono::milliseconds(1500);
    form->AutoSepTimerTimer();
    EXPECT_EQ(second, form->MessageCount());
    EXPECT_TRUE(form->AutoSepTimer->isActive());
    now += std::chrono::milliseconds(500);
    form->AutoSepTimerTimer();
    EXPECT_EQ(std::to_string(second + 1) + ": " + LogSeparatorLine, Entries().back());
    EXPECT_FALSE(form->AutoSepTimer->isActive());
}

// The user's close ends the trace: the seven keys leave the user's ini, the switches and checks
// go off and the window frees itself; the next start shows none. A switch stored on shows the
// window at the start, where it was last.
TEST_F(LogWindowTest, ClosingTheWindowSwitchesEveryAreaOffAlsoForTheNextStart)
{
    StartWindow();
    Item("LogLinkItem")->trigger();
    Item("LogGfxItem")->trigger();
    ASSERT_NE(nullptr, LogForm());
    LogForm()->resize(500, 300);
    RestartProgram();
    ASSERT_NE(nullptr, LogForm()) << "a switch on at the start shows the window";
    EXPECT_EQ(QSize(500, 300), LogForm()->size());
    EXPECT_TRUE(Item("LogGfxItem")->isChecked());

    LogForm()->close();
    DeleteClosedWindows();
    EXPECT_EQ(nullptr, LogForm());
    for (const char* name : {"LogGfxItem", "LogLinkItem", "LogXrayItem", "LogVideoItem", "LogDbItem", "LogUtilItem",
                             "LogReplicationItem"})
        EXPECT_FALSE(Item(name)->isChecked()) << name;
    EXPECT_FALSE(Gd->LogLink || Gd->LogGfx);
    const TIniFile ini(UserIni());
    for (const char* key : {"LogLink", "LogGfx", "LogXray", "LogVideo", "LogDB", "LogUtil", "LogRep"})
        EXPECT_FALSE(ini.ValueExists("Options", key)) << key;

    RestartProgram();
    EXPECT_EQ(nullptr, LogForm());
}

}  // namespace
}  // namespace orbenta::window_flow_test
