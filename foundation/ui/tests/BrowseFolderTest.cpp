#include "foundation/ui/BrowseFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

TEST(ShortenPathTest, Table)
{
    struct Case {
        std::string path;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        // Seven parts, 41 characters: the drive stays, "..." replaces the second part, the
        // third goes, the last four stay (34 characters).
        {"C:\\Users\\Name\\Documents\\Images\\2024\\March", 35, "C:\\...\\Documents\\Images\\2024\\March"},
        // Three parts stay whatever their length.
        {"C:\\AVeryLongFolderNameIndeed\\AndAnotherVeryLongOne", 10, "C:\\AVeryLongFolderNameIndeed\\AndAnotherVeryLongOne"},
        // Within the limit nothing changes.
        {"C:\\a\\b\\c\\d", 35, "C:\\a\\b\\c\\d"},
        // Shortening stops at three parts even when still too long.
        {"C:\\one\\two\\three-is-long-enough", 12, "C:\\...\\three-is-long-enough"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ShortenPath(c.path, c.limit, '\\')) << c.path;
        std::wstring wide(c.path.begin(), c.path.end());
        std::wstring wideExpected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(wideExpected, ShortenPath(wide, c.limit, L'\\')) << c.path;
    }
    // An absolute path keeps its root like a drive.
    EXPECT_EQ("/.../Images/2024/March", ShortenPath("/home/anna/Documents/Images/2024/March", 27));
}

// Runs Action on the browser once it is the active modal window.
void WhenBrowserOpens(std::function<void(QFileDialog*)> Action)
{
    QTimer::singleShot(0, [Action = std::move(Action)]() mutable {
        std::function<void()> poll;
        poll = [&poll, Action]() {
            auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (browser) Action(browser);
            else QTimer::singleShot(10, poll);
        };
        poll();
    });
}

TEST(BrowseFolderTest, ReturnsTheChosenFolderAndShowsTheShortenedSelection)
{
    orbenta::testing::TestApp();
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("patients/2024/March"));
    const QString chosen = root.path() + "/patients/2024/March";

    TBrowseFolder browse;
    browse.Title = "Choose the import folder";
    browse.ShowFullPath = true;
    browse.CallbackParam = 7;
    int32_t seenParam = 0;
    std::string seenSelection;
    browse.OnInitialized = [&](QFileDialog* Browser, int32_t Param) {
        EXPECT_EQ(7, Param);
        TBrowseFolder::SetSelectionPath(Browser, chosen.toStdString());
    };
    browse.OnSelectionChanged = [&](QFileDialog*, int32_t Param, const std::string& Selection) {
        seenParam = Param;
        seenSelection = Selection;
    };
    QString statusText;
    WhenBrowserOpens([&](QFileDialog* Browser) {
        EXPECT_EQ("Choose the import folder", Browser->windowTitle());
        emit Browser->currentChanged(chosen);
        if (auto* status = Browser->findChild<QLabel*>("BrowseStatusLabel")) statusText = status->text();
        static_cast<QDialog*>(Browser)->accept();
    });
    ASSERT_TRUE(browse.Execute());
    EXPECT_EQ(chosen.toStdString(), browse.Path);
    EXPECT_EQ("March", browse.DisplayName);
    EXPECT_EQ(7, seenParam);
    EXPECT_EQ(chosen.toStdString(), seenSelection);
    EXPECT_EQ(QString::fromStdString(ShortenPath(chosen.toStdString(), 35)), statusText);
    EXPECT_LE(statusText.size(), 35);
    EXPECT_FALSE(browse.Showing());
}

TEST(BrowseFolderTest, CancelKeepsNoPath)
{
    orbenta::testing::TestApp();
    TBrowseFolder browse;
    WhenBrowserOpens([](QFileDialog* Browser) { Browser->reject(); });
    EXPECT_FALSE(browse.Execute());
    EXPECT_TRUE(browse.Path.empty());
    EXPECT_FALSE(browse.Showing());
}

TEST(BrowseFolderTest, ReopeningTheSameBrowserFromItsEventIsRefusedAnotherOneOpens)
{
    orbenta::testing::TestApp();
    TBrowseFolder outer;
    TBrowseFolder inner;
    std::string refusal;
    bool innerResult = true;
    outer.OnSelectionChanged = [&](QFileDialog*, int32_t, const std::string&) {
        try {
            outer.Execute();
        } catch (const EBrowseDialogAlreadyShowing& e) {
            refusal = e.what();
        }
        WhenBrowserOpens([](QFileDialog* Browser) { Browser->reject(); });
        innerResult = inner.Execute();
    };
    WhenBrowserOpens([](QFileDialog* Browser) {
        emit Browser->currentChanged(QDir::homePath());
        Browser->reject();
    });
    EXPECT_FALSE(outer.Execute());
    EXPECT_EQ("The browse dialog is already showing.", refusal);
    EXPECT_FALSE(innerResult);
    EXPECT_FALSE(outer.Showing());
    EXPECT_FALSE(inner.Showing());
}

}  // namespace
}  // namespace orbenta
