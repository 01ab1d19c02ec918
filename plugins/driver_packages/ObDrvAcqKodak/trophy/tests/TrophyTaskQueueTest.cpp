// The task queue binding against the fake TaskQueue.so in the vendor folder: which entries it
// needs, its protocol version, the wrappers and the texts of its availability codes.
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/TrophyTestSupport.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using trophy_testing::TrophyTest;

// Each test copies a build of the fake library into the vendor folder, writes a script with the
// answers it shall give, and only then loads the driver. The wrappers are checked from both sides:
// by what they return, and by the calls the fake wrote to its record file. Messages are read from
// the recording core of the base fixture, which also clears the vendor folder before and after
// each test. Nothing is added to that fixture; the class gives these tests a suite name of their
// own.
class TrophyTaskQueueTest : public TrophyTest {};

TEST_F(TrophyTaskQueueTest, LoadsWithItsVersionAndAnswersThroughTheWrappers)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // One answer a line, a name followed by its value. The values differ from each other, so a
    // wrapper bound to the wrong entry would show up.
    TaskQueueScript("version 204005\navailable 2\nstatus -1\nprogress 0.25\noutput /o/a;/o/b\ntaskid T-1\nlasttaskid T-0\n");
    TTrophyTaskQueueDriver queue;
    ASSERT_TRUE(queue.Load()) << testing::PrintToString(Shown());
    EXPECT_EQ(204005, queue.ProtocolVersion());
    EXPECT_TRUE(Logged("Task Queue library version: 2.4.5"));
    EXPECT_EQ(2, queue.TaskQueueIsAvailable());
    EXPECT_TRUE(queue.TaskQueueSuspend());
    EXPECT_TRUE(queue.TaskQueueResume());
    EXPECT_EQ("T-1", queue.TaskQueueAddReconstruction("/out", "/in"));
    EXPECT_EQ("T-0", queue.TaskQueueGetLastTaskId());
    EXPECT_TRUE(queue.TaskQueueIsValidTaskId("T-1"));
    // A negative status is passed on as a value and raises nothing.
    EXPECT_EQ(-1, queue.TaskQueueGetTaskStatus("T-1"));
    EXPECT_DOUBLE_EQ(0.25, queue.TaskQueueGetTaskProgress("T-1"));
    EXPECT_EQ("/o/a;/o/b", queue.TaskQueueGetOutputPath("T-1"));
    // The calls are compared as a whole list, so an extra, missing or reordered call fails as
    // well. AddReconstruction shows that the output folder goes before the input folder.
    EXPECT_EQ((std::vector<std::string>{"IsAvailable", "Suspend", "Resume", "AddReconstruction /out /in", "GetLastTaskId",
                                        "IsValidTaskId T-1", "GetTaskStatus", "GetTaskProgress", "GetOutputPath"}),
              TaskQueueCalls());
    EXPECT_TRUE(Logged("TaskQueueSuspend"));
    EXPECT_TRUE(Shown().empty());
    queue.Unload();
    // Unloading forgets the version, so a value left from an earlier load cannot be taken for the
    // current one.
    EXPECT_EQ(0, queue.ProtocolVersion());
}

TEST_F(TrophyTaskQueueTest, VersionIsDecodedForTheLogAndComparedAsItStands)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    TaskQueueScript("version 200405\n");
    TTrophyTaskQueueDriver queue;
    ASSERT_TRUE(queue.Load());
    // 200405 splits into 2, 00 and 405, and the log shows the last part as 5. The comparison below
    // uses the raw number instead.
    EXPECT_TRUE(Logged("Task Queue library version: 2.0.5"));
    EXPECT_LT(queue.ProtocolVersion(), TaskQueueReturnsTaskId);
    EXPECT_EQ(204005, EncodeTaskQueueVersion(2, 4, 5));
    // Minor and last part are taken modulo 100: 104 becomes 4 and 105 becomes 5, so 2 * 100000 + 4
    // * 1000 + 5 gives the same 204005.
    EXPECT_EQ(204005, EncodeTaskQueueVersion(2, 104, 105));
}

TEST_F(TrophyTaskQueueTest, OptionalEntriesMayLackButNotTheOutputPath)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE_NO_VERSION);
    {
        // The block destroys this driver before the next Install writes over the library file.
        TTrophyTaskQueueDriver queue;
        EXPECT_TRUE(queue.Load()) << "without the version entry (and without the segmentation and task list entries)";
        EXPECT_EQ(0, queue.ProtocolVersion());
        // An unknown version is 0 and so falls on the old side of the comparison, like a library
        // from before task ids were returned.
        EXPECT_LT(queue.ProtocolVersion(), TaskQueueReturnsTaskId);
    }
    Install(OB_FAKE_TROPHY_TASKQUEUE_NO_OUTPUT_PATH);
    TTrophyTaskQueueDriver queue;
    EXPECT_FALSE(queue.Load());
    EXPECT_FALSE(queue.IsLoaded());
    EXPECT_EQ(std::vector<std::string>{"Entry point TaskQueueGetOutputPath is missing in DLL TaskQueue.so."}, Shown());
}

TEST_F(TrophyTaskQueueTest, MissingLibraryIsReportedAndWrappersRaise)
{
    // Nothing is installed here, and the fixture has removed the vendor folder, so there is no
    // library to find.
    TTrophyTaskQueueDriver queue;
    EXPECT_FALSE(queue.CanLoad());
    EXPECT_TRUE(Shown().empty()) << "the probe is silent";
    EXPECT_FALSE(queue.Load());
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find("Error loading DLL: TaskQueue.so\r\n\r\n")) << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find((VendorFolder() / "TaskQueue.so").string())) << shown[0];
    try {
        queue.TaskQueueGetTaskStatus("T");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The exception is caught by hand because its text matters, not only its type.
        EXPECT_EQ("Task Queue library not loaded", e.Message);
    }
}

TEST_F(TrophyTaskQueueTest, ProbeLeavesALoadedLibraryAlone)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    TTrophyTaskQueueDriver queue;
    EXPECT_TRUE(queue.CanLoad());
    // The probe really loads the library and unloads it again, which leaves this message as its
    // trace.
    EXPECT_TRUE(Logged("Unloading Task Queue library"));
    EXPECT_FALSE(queue.IsLoaded());
    ASSERT_TRUE(queue.Load());
    // The first probe has already logged the unloading; without clearing, the check below would
    // find that old message.
    core_.ClearRecords();
    EXPECT_TRUE(queue.CanLoad());
    EXPECT_FALSE(Logged("Unloading Task Queue library")) << "not loaded a second time";
    EXPECT_TRUE(queue.IsLoaded());
}

TEST(TrophyTaskCodeTextTest, CodesAsTheUserReadsThem)
{
    EXPECT_EQ("Task Queue is down", TaskCodeText(1));
    EXPECT_EQ("No video card supporting cuda found", TaskCodeText(2));
    // A code without a text of its own is still shown with its number.
    EXPECT_EQ("Unknown task code 7", TaskCodeText(7));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
