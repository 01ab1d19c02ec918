/*
 * Tests the help viewer on two kinds of folder: the program's own pages, and temporary folders
 * whose map each test writes itself. Requests go through the public Show methods, and the result
 * is read back from the browser window's current page and history. Initialized() tells whether a
 * request got as far as reading the map, which happens at most once between two shutdowns.
 */
#include "app/help/HtmlHelpViewer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <QWhatsThis>

#include "app/help/tests/HelpTestSupport.h"

namespace orbenta {
namespace {

// The page one step back in the window's history, or an empty string when there is no window or
// nothing to go back to. ShowContext displays the start page before the topic, so "index.html" is
// expected here.
QString PageBefore(const THTMLHelpViewer& Viewer)
{
    auto* browser = qobject_cast<QTextBrowser*>(Viewer.HelpWindow());
    return browser && browser->isBackwardAvailable() ? QUrl(browser->historyUrl(-1)).fileName() : QString();
}

// The program's own pages: every page the map names exists, and each context opens its page
// after the contents page.
TEST(HtmlHelpViewerTest, TheProgramsPagesAnswerTheirContextsAndKeywords)
{
    // Also sets up the application object, without which no help window can be created.
    testing::UseEnglishTexts();
    const std::string file = HelpFileFor(OB_HELP_PAGES, "DEU");  // no German pages: the English ones
    ASSERT_EQ(std::string(OB_HELP_PAGES) + "/Orbenta_enu", file);
    THTMLHelpViewer help(file);
    struct Case {
        int32_t context;
        const char* page;
    };
    // The last two contexts lead to the same page: several numbers may share one topic. The start
    // page shown in between keeps the history check valid for the repeated page.
    for (const Case& c : {Case{92, "measure.html"}, Case{21313, "contrast.html"}, Case{21314, "transformations.html"},
                          Case{21315, "statistics.html"}, Case{4312, "statistics.html"}}) {
        help.ShowContext(c.context);
        EXPECT_EQ(c.page, help.CurrentPage()) << c.context;
        EXPECT_EQ("index.html", PageBefore(help)) << c.context;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(file) + "/" + c.page));
    }
    help.ShowContext(0);
    EXPECT_EQ("index.html", help.CurrentPage());
    EXPECT_EQ("Orbenta help", help.HelpWindow()->windowTitle());

    help.ShowKeyword("annotateimage");
    EXPECT_EQ("measure.html", help.CurrentPage());
    // An unknown keyword shows the index.
    help.ShowKeyword("no such word");
    EXPECT_EQ("keywords.html", help.CurrentPage());
    // ShowTopic appends ".html" and opens the page directly, without the start page or the map.
    help.ShowTopic("contrast");
    EXPECT_EQ("contrast.html", help.CurrentPage());
    help.ShutDown();
    // The window deletes itself on close, but Qt may put the deletion off to the event loop, so
    // both a null pointer and a hidden window are accepted.
    EXPECT_FALSE(help.HelpWindow() && help.HelpWindow()->isVisible());
}

TEST(HtmlHelpViewerTest, ReadsItsMapOnceUntilShutDown)
{
    testing::UseEnglishTexts();
    QTemporaryDir root;
    const QString folder = root.path() + "/Orbenta_enu";
    QDir().mkpath(folder);
    for (const char* page : {"index.html", "keywords.html", "a.html", "b.html"}) {
        QFile f(folder + "/" + page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<html><head><title>") + page + "</title></head><body>" + page + "</body></html>");
    }
    // The file closes when the lambda returns, so the text is on disk before the viewer reads it.
    // "a.html" and "b.html" have equal length, which makes both maps 20 bytes long.
    const auto writeMap = [&](const char* Page) {
        QFile map(folder + "/contexts.ini");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly | QIODevice::Truncate));
        map.write(QByteArray("[Contexts]\n7=") + Page + "\n");
    };
    writeMap("a.html");
    THTMLHelpViewer help(HelpFileFor(root.path().toStdString(), "enu"));
    EXPECT_FALSE(help.Initialized());
    help.ShowContext(7);
    EXPECT_TRUE(help.Initialized());
    EXPECT_EQ("a.html", help.CurrentPage());
    // Rewritten with the same length and, as on a file system with coarse times, the same time.
    const auto written = std::filesystem::last_write_time((folder + "/contexts.ini").toStdString());
    writeMap("b.html");
    std::filesystem::last_write_time((folder + "/contexts.ini").toStdString(), written);
    // The map in memory still answers: 7 leads to a.html although the file now says b.html.
    help.ShowContext(7);
    EXPECT_EQ("a.html", help.CurrentPage());
    // Clears the initialized flag, so the next request reads the file again and finds b.html,
    // although its size and time are unchanged.
    help.ShutDown();
    EXPECT_FALSE(help.Initialized());
    help.ShowContext(7);
    EXPECT_EQ("b.html", help.CurrentPage());
}

TEST(HtmlHelpViewerTest, MapEntriesOutsideTheHelpFolderAreIgnored)
{
    testing::UseEnglishTexts();
    QTemporaryDir root;
    const QString folder = root.path() + "/Orbenta_enu";
    QDir().mkpath(folder);
    QFile(folder + "/index.html").open(QIODevice::WriteOnly);
    QFile map(folder + "/contexts.ini");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    // Both values contain a slash, so neither enters the map. Context 5 then stops at the start
    // page, and keyword x counts as unknown and opens the index.
    map.write("[Contexts]\n5=../../etc/passwd\n[Keywords]\nx=/etc/passwd\n");
    map.close();
    THTMLHelpViewer help(folder.toStdString());
    help.ShowContext(5);
    EXPECT_EQ("index.html", help.CurrentPage());
    help.ShowKeyword("x");
    EXPECT_EQ("keywords.html", help.CurrentPage());
    // "../secret.html" is refused before anything is displayed, so the window keeps the page of
    // the previous request.
    help.ShowTopic("../secret");
    EXPECT_EQ("keywords.html", help.CurrentPage());
}

TEST(HtmlHelpViewerTest, HelpStringsAndKeywords)
{
    THTMLHelpViewer help("");
    // The viewer's name is empty, so the entry begins with the colon.
    EXPECT_EQ(std::vector<std::string>{": Contrast"}, help.GetHelpStrings("Contrast"));
    EXPECT_EQ(1, help.UnderstandsKeyword("anything"));
    EXPECT_EQ("", help.GetViewerName());
    EXPECT_EQ("", HelpFileFor("/nonexistent", "enu"));
}

TEST(HtmlHelpViewerTest, ContextPopupShowsThePagesTextOnly)
{
    testing::UseEnglishTexts();
    THTMLHelpViewer help(HelpFileFor(OB_HELP_PAGES, "ENU"));
    // Context 0 returns before the map is read, which is why the viewer stays uninitialized.
    help.ShowContextPopup(0);
    EXPECT_FALSE(help.Initialized());
    // The page is loaded into a temporary QTextDocument and shown as a tip, so no browser is
    // created.
    help.ShowContextPopup(92);
    EXPECT_TRUE(help.Initialized());
    // The pop-up is not the help window.
    EXPECT_EQ(nullptr, help.HelpWindow());
    // Takes the tip off the screen so that it doesn't outlast this test.
    QWhatsThis::hideText();
}

}  // namespace
}  // namespace orbenta
