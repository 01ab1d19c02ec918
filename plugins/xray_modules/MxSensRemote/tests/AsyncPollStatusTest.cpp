// The status poller of a worklist request against the fake X-ray server: it tells its window of
// each change of the item's status and of a failure through the window's queue, ends its wait at
// once when stopped, and shares the connection with calls of the window's thread without the two
// ever using it at the same moment (this program also runs under ThreadSanitizer). A wait of the
// window's thread for the server keeps that thread's queue moving.
#include "plugins/xray_modules/MxSensRemote/AsyncPollStatus.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensRemote/PaintingWait.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

using remoting_test::TPeerProgram;

// What a window hears of its poller.
class TReceiver : public QObject {
public:
    bool event(QEvent* Event) override
    {
        if (Event->type() == TPollStatusEvent::EventType) {
            Statuses.push_back(static_cast<TPollStatusEvent*>(Event)->Status);
            return true;
        }
        if (Event->type() == TPollFailedEvent::EventType) {
            ++Failures;
            return true;
        }
        return QObject::event(Event);
    }
    std::vector<int32_t> Statuses;
    int Failures = 0;
};

class AsyncPollStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        api_.SetHost("127.0.0.1");
        api_.SetPort(server_.Port());
        api_.Connect();
    }
    // Whole at once: the server may read the file at any moment.
    void Write(const std::string& Name, const std::string& Text)
    {
        std::ofstream(folder_.PathOf(Name + ".new")) << Text;
        std::filesystem::rename(folder_.PathOf(Name + ".new"), folder_.PathOf(Name));
    }

    testing_support::TTempFolder folder_{"mxsensremote-poller"};
    TPeerProgram server_{OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--worklist", folder_.PathOf("")}};
    TXrayServerApiTcp api_{TXrayServerApiTcp::ClientName, 10000, 10000, 10000, 0, 0};
    TReceiver window_;
};

TEST_F(AsyncPollStatusTest, EachChangeReachesTheWindowWhileItsThreadCallsOnTheSameConnection)
{
    Write("status", "1");
    TAsyncPollStatus poller(&window_, 1, 7, api_);
    int windowCalls = 0;
    // The window's thread calls between the poller's calls, many times over.
    const bool changed = orbenta::testing::ProcessEventsUntil([&] {
        std::string errorText;
        api_.GetWorkListItemStatus(8, errorText);
        if (api_.GetPatientImageList(1, "p1")) ++windowCalls;
        if (window_.Statuses == std::vector<int32_t>{1} && windowCalls > 20) Write("status", "2");
        return window_.Statuses.size() >= 2;
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), window_.Statuses) << "each status once, in order";
    EXPECT_EQ(0, window_.Failures);
}

TEST_F(AsyncPollStatusTest, AFirstStatusOfZeroIsNotToldAndStoppingEndsTheWaitAtOnce)
{
    Write("status", "0");
    const auto start = std::chrono::steady_clock::now();
    {
        // A wait of ten minutes between two polls.
        TAsyncPollStatus poller(&window_, 600000, 7, api_);
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] {
            std::ifstream calls(folder_.PathOf("calls"));
            std::string line;
            return static_cast<bool>(std::getline(calls, line));
        }));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(window_.Statuses.empty());
}

TEST_F(AsyncPollStatusTest, AFailedPollIsToldOnceWithItsTextAndEndsThePolling)
{
    Write("pollerror", "worklist is offline");
    TAsyncPollStatus poller(&window_, 1, 7, api_);
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return window_.Failures > 0; }));
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(1, window_.Failures);
    EXPECT_EQ("Exception received: worklist is offline", poller.ErrorText());
}

TEST_F(AsyncPollStatusTest, AWaitOfTheWindowsThreadKeepsItsQueueMoving)
{
    const TPaintingWait painting;
    bool waiting = true;
    bool deliveredWhileWaiting = false;
    QMetaObject::invokeMethod(&window_, [&] { deliveredWhileWaiting = waiting; }, Qt::QueuedConnection);
    api_.AddLogMessage("wait 300");
    waiting = false;
    EXPECT_TRUE(deliveredWhileWaiting);
}

}  // namespace
}  // namespace orbenta::MxSensRemote
