// The log manager's lines, filters and monthly files, with the clock set by the test.
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "replication/common/LogManager.h"

namespace orbenta {
namespace {

// A folder of the test's own, removed afterwards.
class TPrivateFolder : public testing_support::TTempFolder {
public:
    TPrivateFolder() : TTempFolder("logmanager") {}
    // Gives a string, not a path; as / binds tighter than +, a message text can be joined to
    // folder / name without brackets.
    std::string operator/(const std::string& name) const { return PathOf(name); }
};

// A file that does not exist gives an empty list, the same as an empty file.
std::vector<std::string> Lines(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A clock the test moves; shared by the manager and its file.
struct TTestClock {
    // Held by pointer so that the copies of the clock function in the manager and in its file all
    // read the value last given to Set.
    std::shared_ptr<std::atomic<TDateTime>> Now = std::make_shared<std::atomic<TDateTime>>(0);
    TLogClock Clock() const
    {
        return [now = Now] { return now->load(); };
    }
    void Set(uint16_t y, uint16_t m, uint16_t d, uint16_t h = 0, uint16_t n = 0, uint16_t s = 0)
    {
        *Now = EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
    }
};

class LogManagerTest : public ::testing::Test {
protected:
    // The manager writing into a string list instead of a file.
    class TCollect final : public TLogDestination {
    public:
        explicit TCollect(std::vector<std::string>& lines) : lines_(lines) {}
        void WriteLine(const std::string& text) override { lines_.push_back(text); }
        void Clear() override { lines_.clear(); }

    private:
        std::vector<std::string>& lines_;
    };

    // The clock and the list are declared before the manager, which is built from them and has to
    // be destroyed first.
    TTestClock clock;
    std::vector<std::string> lines;
    TLogManager manager{std::make_unique<TCollect>(lines), clock.Clock()};
};

TEST_F(LogManagerTest, LinesCarryTimeLevelAndIndent)
{
    clock.Set(2025, 3, 14, 10, 20, 30);
    manager.Indent();
    manager.Log("disk almost full", 0, TLogManager::Warning);
    manager.Unindent();
    manager.Unindent();  // one step too many changes nothing
    manager.Log("started", 0, TLogManager::Normal);
    clock.Set(2025, 3, 15);
    // Level 7 has no name and shows as ?7?, yet it passes the filter because it is above the
    // minimum of 0.
    manager.Log("odd", 0, 7);
    ASSERT_EQ(3u, lines.size());
    // Warning has 7 letters, so 4 blanks fill it to 11 and one more separates it from the time;
    // after the colon come the two blanks of the indent and a separating one.
    EXPECT_EQ("2025-03-14 10:20:30     Warning:   disk almost full", lines[0]);
    EXPECT_EQ("2025-03-14 10:20:30      Normal: started", lines[1]);
    // At exactly midnight only the date is written.
    EXPECT_EQ("2025-03-15         ?7?: odd", lines[2]);
}

// A line has to pass both filters: category 0 skips the category check but must still reach the
// level, and an Error line of a disabled category is dropped.
TEST_F(LogManagerTest, LevelAndCategoryFilters)
{
    struct TCase {
        int32_t Category, Level;
        bool Written;
    };
    manager.SetMinLevel(TLogManager::Warning);
    manager.EnableCategory(7);
    manager.EnableCategory(7);
    manager.EnableCategory(1);
    manager.DisableCategory(1);
    const TCase cases[] = {
        {0, TLogManager::Normal, false}, {0, TLogManager::Warning, true}, {1, TLogManager::Error, false},
        {7, TLogManager::Error, true},   {7, TLogManager::Low, false},    {0, TLogManager::Error, true},
    };
    for (const TCase& c : cases) {
        lines.clear();
        manager.Log("line", c.Category, c.Level);
        EXPECT_EQ(c.Written, lines.size() == 1) << "category " << c.Category << ", level " << c.Level;
    }
    EXPECT_TRUE(manager.IsCategoryEnabled(0));
    EXPECT_FALSE(manager.IsCategoryEnabled(1));
}

TEST(LogFile, ANewFileStartsWithEachCalendarMonth)
{
    TPrivateFolder folder;
    TTestClock clock;
    // The folder Logs does not exist yet and is made by the constructor; the clock is not read
    // before the first line, so it can be set afterwards.
    auto file = std::make_unique<TLogFile>(folder / "Logs", "ObService", clock.Clock());
    TLogManager manager(std::move(file), clock.Clock());
    clock.Set(2025, 3, 31, 23, 59, 59);
    manager.Log("last of March", 0, TLogManager::Normal);
    clock.Set(2025, 4, 1, 0, 0, 1);
    manager.Log("first of April", 0, TLogManager::Normal);

    const std::vector<std::string> march = Lines(folder / "Logs/ObService-2025-03.log");
    ASSERT_EQ(2u, march.size());
    // rfind from position 0 tests for a beginning, so whatever follows the time in the heading
    // does not matter.
    EXPECT_EQ(0u, march[0].rfind("Log file created: 2025-03-31 23:59:59", 0)) << march[0];
    EXPECT_EQ("2025-03-31 23:59:59      Normal: last of March", march[1]);
    const std::vector<std::string> april = Lines(folder / "Logs/ObService-2025-04.log");
    ASSERT_EQ(2u, april.size());
    EXPECT_EQ("2025-04-01 00:00:01      Normal: first of April", april[1]);

    // Back in the same month, lines are appended to the month's file.
    manager.Log("still April", 0, TLogManager::Normal);
    // The heading, the first of April and this line: reopening the file adds no second heading.
    EXPECT_EQ(3u, Lines(folder / "Logs/ObService-2025-04.log").size());
}

TEST(LogFile, ClearEmptiesTheMonthsFile)
{
    TPrivateFolder folder;
    TTestClock clock;
    clock.Set(2025, 6, 3, 9);
    TLogFile file(folder.Path(), "ObService", clock.Clock());
    file.WriteLine("kept until cleared");
    EXPECT_EQ(2u, Lines(folder / "ObService-2025-06.log").size());
    file.Clear();
    EXPECT_TRUE(std::filesystem::exists(folder / "ObService-2025-06.log"));
    // The heading is gone as well. The check for existence above is needed because Lines gives an
    // empty list for a missing file too.
    EXPECT_EQ(0u, Lines(folder / "ObService-2025-06.log").size());
}

TEST(LogFile, FoldersThatCannotServe)
{
    TPrivateFolder folder;
    // A plain file where a folder would have to be, so that the folder below it cannot be made.
    std::ofstream(folder / "file") << "x";
    const auto message = [](const std::string& logFolder) {
        try {
            TLogFile file(logFolder, "ObService");
        } catch (const Exception& e) {
            return e.Message;
        }
        return std::string("no error");
    };
    EXPECT_EQ("TLogfile: parameter LogDir must be set", message(""));
    EXPECT_EQ(0u, message(folder / "file/Logs").rfind("TLogFile: Cannot create directory " + folder / "file/Logs" + ": ", 0));
    // An existing folder in which no file can be made, whoever runs the test: the process's own
    // folder of /proc.
    EXPECT_EQ(0u, message("/proc/self").rfind("TLogFile: Cannot create file \"/proc/self/", 0)) << message("/proc/self");
}

TEST(LogFile, AFailedWriteIsReportedOncePerLineAndLoggingGoesOn)
{
    TPrivateFolder folder;
    TTestClock clock;
    clock.Set(2025, 5, 2, 8);
    TLogManager manager(std::make_unique<TLogFile>(folder.Path(), "ObService", clock.Clock()), clock.Clock());
    // A folder in place of the month's file: every write fails.
    std::filesystem::create_directory(folder / "ObService-2025-05.log");
    std::vector<std::string> reports;
    // Runs on the thread that logged. The nested Log can return only because the manager holds no
    // lock during the report.
    manager.OnError = [&](const std::string& text) {
        reports.push_back(text);
        manager.Log("logged from the report", 0, TLogManager::Error);  // dropped, not reported again
    };
    manager.Log("one", 0, TLogManager::Normal);
    manager.Log("two", 0, TLogManager::Normal);
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(0u, reports[0].rfind("Unexpected error: unable to write to log file:\r\n\r\n" + folder / "ObService-2025-05.log", 0))
        << reports[0];

    std::filesystem::remove(folder / "ObService-2025-05.log");
    manager.Log("three", 0, TLogManager::Normal);
    EXPECT_EQ(2u, reports.size());
    // The heading and the third line; the two lines that failed are lost, not written later.
    EXPECT_EQ(2u, Lines(folder / "ObService-2025-05.log").size());
}

TEST(LogFile, LinesOfManyThreadsStayWhole)
{
    TPrivateFolder folder;
    TLogManager manager(std::make_unique<TLogFile>(folder.Path(), "ObService"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&manager, t] {
            for (int i = 0; i < 100; ++i) manager.Log("thread " + std::to_string(t) + " line " + std::to_string(i), 0, 1);
        });
    // Changes the indent while the threads log. A line may carry the two extra blanks or not; the
    // check below allows both.
    manager.Indent();
    manager.Unindent();
    for (std::thread& thread : threads) thread.join();
    int written = 0;
    // All files are read, since the real clock may pass into a new month during the run.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        for (const std::string& line : Lines(entry.path().string()))
            written += line.find(" thread ") != std::string::npos && line.find(" line ") != std::string::npos;
    // 4 threads with 100 lines each. The heading has no thread text and is not counted; two lines
    // run together would count as one and miss the total.
    EXPECT_EQ(400, written);
}

}  // namespace
}  // namespace orbenta
