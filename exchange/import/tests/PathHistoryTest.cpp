// The import's folder history through a real ini file on disk: every caption and path comes back
// as it was added, the stored values keep the form older versions read, the values they wrote
// still read (also the ones whose caption broke their own reader), and a load stops at ten.
#include "exchange/import/PathHistory.h"

#include <gtest/gtest.h>

#include "foundation/util/Base64.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

class PathHistoryTest : public ::testing::Test {
protected:
    // Saves History into the ini file and loads it back through a fresh reader of the file.
    TPathHistoryList RoundTrip(const TPathHistoryList& History)
    {
        {
            TIniFile ini(file);
            History.SaveToIni(ini);
        }
        TPathHistoryList loaded;
        loaded.LoadFromIni(TIniFile(file));
        return loaded;
    }
    std::string StoredValue(const std::string& Key) const { return TIniFile(file).ReadString("HistoryImport", Key, ""); }

    testing_support::TTempFolder folder{"pathhistory"};
    std::string file = (folder.Path() / "importdlg.ini").string();
};

TEST_F(PathHistoryTest, EveryCaptionAndPathReadsBackAsAdded)
{
    const struct {
        const char* Caption;
        const char* Path;
    } cases[] = {
        {"/home/anna/Pictures", "/home/anna/Pictures"},
        {"Camera; card 2", "/media/card2"},                   // ";" in the caption
        {"Bob's phone/DCIM", "/run/phones/bob/DCIM"},          // an apostrophe in the caption
        {"'quoted'", "/srv/x"},                                // a caption in quotes of its own
        {"/home/jürgen/Röntgen/歯", "/home/jürgen/Röntgen/歯"},  // outside any 8-bit code page
        {"Scans", "/home/jürgen/Röntgen;alt"},                // ";" in the path
        {"/srv/a;b", "/srv/a;b"},                              // ... of a folder shown by its path
        {"/srv/o'neil", "/srv/o'neil"},
        {"/srv/trailing ", "/srv/trailing "},                  // a blank the ini would trim
        {"\"/srv/dq\"", "\"/srv/dq\""},
        {"<B64>L2V0Yw==", "<B64>L2V0Yw=="},                    // looks encoded, is not
        {"two\nlines", "/srv/two"},
        {"Canon EOS 80D/DCIM/100CANON", "camera:gphoto2%3ACanon%20EOS%2080D%40usb%3A001%2C004/DCIM/100CANON"},
    };
    TPathHistoryList history;
    // Added oldest first: the first case ends up last.
    for (const auto& c : cases) ASSERT_TRUE(history.Add(c.Caption, c.Path));
    const TPathHistoryList loaded = RoundTrip(history);
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(std::size(cases)), PathHistoryLoadLimit);
    ASSERT_EQ(count, loaded.Count());
    for (int32_t i = 0; i < count; ++i) {
        const auto& expected = cases[std::size(cases) - 1 - static_cast<size_t>(i)];
        SCOPED_TRACE(expected.Caption);
        EXPECT_EQ(expected.Caption, loaded.Item(i).Caption);
        EXPECT_EQ(expected.Path, loaded.Item(i).Path);
    }
    // The first cases, which a load of ten leaves out, through a second round.
    TPathHistoryList oldest;
    for (size_t i = 0; i < std::size(cases) - static_cast<size_t>(count); ++i) oldest.Add(cases[i].Caption, cases[i].Path);
    const TPathHistoryList loadedOldest = RoundTrip(oldest);
    ASSERT_EQ(oldest.Count(), loadedOldest.Count());
    for (int32_t i = 0; i < oldest.Count(); ++i) {
        EXPECT_EQ(oldest.Item(i).Caption, loadedOldest.Item(i).Caption);
        EXPECT_EQ(oldest.Item(i).Path, loadedOldest.Item(i).Path);
    }
}

TEST_F(PathHistoryTest, StoredValuesKeepTheFormEarlierVersionsRead)
{
    TPathHistoryList history;
    history.Add("Bob's phone", "/run/phones/bob");
    history.Add("Camera; card 2", "/media/card2");
    history.Add("/home/anna/Pictures", "/home/anna/Pictures");
    RoundTrip(history);
    EXPECT_EQ("/home/anna/Pictures", StoredValue("Path1"));
    EXPECT_EQ("\"'Camera; card 2';'<B64>" + EncodeBase64("/media/card2") + "'\"", StoredValue("Path2"));
    // A caption the quotes cannot hold is encoded as the path is.
    EXPECT_EQ("\"'<B64>" + EncodeBase64("Bob's phone") + "';'<B64>" + EncodeBase64("/run/phones/bob") + "'\"",
              StoredValue("Path3"));
}

TEST_F(PathHistoryTest, ValuesOfEarlierVersionsRead)
{
    const std::string path = EncodeBase64("/home/anna/Röntgen");
    const struct {
        std::string Stored;
        bool Read;
        const char* Caption;
        const char* Path;
    } cases[] = {
        {"/home/anna/Pictures", true, "/home/anna/Pictures", "/home/anna/Pictures"},
        {"\"'X-rays';'<B64>" + path + "'\"", true, "X-rays", "/home/anna/Röntgen"},
        {"'X-rays';'<B64>" + path + "'", true, "X-rays", "/home/anna/Röntgen"},  // the quotes dropped by the file
        // Their writer quoted an apostrophe as it was, which their reader could not split.
        {"\"'Bob's camera';'<B64>" + path + "'\"", true, "Bob's camera", "/home/anna/Röntgen"},
        {"'a;b';'/srv/x'", true, "a;b", "/srv/x"},
        {"'a;b'", true, "'a;b'", "'a;b'"},  // no ";" outside the quotes: the value as it stands, twice
        {"'only a caption';''", false, "", ""},
        {";/srv/x", false, "", ""},
        {"'x';'<B64>!!!'", false, "", ""},  // a damaged path
        {"'x';'<B64>'", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TPathHistoryItem item;
        ASSERT_EQ(c.Read, ParsePathHistoryValue(c.Stored, item));
        if (!c.Read) continue;
        EXPECT_EQ(c.Caption, item.Caption);
        EXPECT_EQ(c.Path, item.Path);
    }

    // Entries that read nothing are passed over; the others keep their order.
    {
        TIniFile ini(file);
        ini.WriteString("HistoryImport", "Path1", "'only a caption';''");
        ini.WriteString("HistoryImport", "Path3", "\"'Bob's camera';'<B64>" + path + "'\"");
        ini.WriteString("HistoryImport", "Path4", "/srv/plain");
    }
    TPathHistoryList loaded;
    loaded.LoadFromIni(TIniFile(file));
    ASSERT_EQ(2, loaded.Count());
    EXPECT_EQ("Bob's camera", loaded.Item(0).Caption);
    EXPECT_EQ("/srv/plain", loaded.Item(1).Path);
}

TEST_F(PathHistoryTest, FifteenAreWrittenAndTheTenNewestReadBack)
{
    TPathHistoryList history;
    for (int i = 1; i <= 15; ++i) history.Add("Folder " + std::to_string(i), "/srv/f" + std::to_string(i));
    const TPathHistoryList loaded = RoundTrip(history);
    EXPECT_NE("", StoredValue("Path15"));
    EXPECT_EQ("", StoredValue("Path16"));
    ASSERT_EQ(10, loaded.Count());
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ("Folder " + std::to_string(15 - i), loaded.Item(i).Caption);
        EXPECT_EQ("/srv/f" + std::to_string(15 - i), loaded.Item(i).Path);
    }

    // A shorter history saved over it leaves none of the old entries behind.
    TPathHistoryList shorter;
    shorter.Add("/srv/only", "/srv/only");
    EXPECT_EQ(1, RoundTrip(shorter).Count());
    EXPECT_EQ("", StoredValue("Path2"));
}

TEST_F(PathHistoryTest, AFolderAddedAgainMovesToTheTopWithItsNewCaption)
{
    TPathHistoryList history;
    EXPECT_FALSE(history.Add("", "/srv/a"));
    EXPECT_FALSE(history.Add("A", ""));
    EXPECT_EQ(0, history.Count());
    history.Add("A", "/srv/a");
    history.Add("B", "/srv/b");
    history.Add("c", "/srv/C");
    ASSERT_TRUE(history.Add("A again", "/srv/a"));
    ASSERT_EQ(3, history.Count());
    EXPECT_EQ("A again", history.Item(0).Caption);
    EXPECT_EQ("/srv/a", history.Item(0).Path);
    EXPECT_EQ("c", history.Item(1).Caption);

    // Names that differ in case are different folders here.
    history.Add("lower c", "/srv/c");
    EXPECT_EQ(4, history.Count());

    int32_t index = 0;
    ASSERT_NE(nullptr, history.FindByPath("/srv/b", index));
    EXPECT_EQ(3, index);
    EXPECT_EQ(nullptr, history.FindByPath("/srv/none", index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(nullptr, history.FindByPath("", index));
    EXPECT_EQ(-1, index);

    TStringList strings;
    strings.Add("left over");
    history.FillStrings(strings);
    ASSERT_EQ(4, strings.Count());
    EXPECT_EQ("lower c", strings[0]);
    EXPECT_EQ("B", strings[3]);
    EXPECT_EQ("/srv/b", static_cast<TPathHistoryItem*>(strings.Objects(3))->Path);
}

}  // namespace
}  // namespace orbenta
