// The scanner link of the workstation: launching only while the listener receives, the port the
// launcher is told, the files of a case folder and the date of its order.
#include "links/ioscan/IoScanLocal.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>

#include <filesystem>
#include <fstream>

#include "links/ioscan/IoScanOrder.h"
#include "links/tests/ioscan/IoScanTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TTempFolder;

// The launcher is built before the link and destroyed after it, and both sit on the temporary
// folder, so the declaration order of these members matters.
class IoScanLocalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listener events reach a test through Qt's event loop, which ProcessEventsUntil runs, so
        // the application has to exist before a test switches the listener on.
        testing::TestApp();
        local.SetLauncherPath(launcher.Program());
        // The patient name is the field an order can't be saved without; leaving it out would make
        // LaunchOrder fail for a reason these tests are not about.
        order.PatientName->SetValue("Ann");
    }

    // A case folder with the given files.
    std::string MakeCase(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Files)
    {
        const std::string caseFolder = folder.PathOf(Name);
        std::filesystem::create_directory(caseFolder);
        // Each stream is a temporary that closes at the end of its statement, so the contents are
        // on disk before the folder is handed to a launch.
        for (const auto& [file, content] : Files) std::ofstream(caseFolder + "/" + file) << content;
        return caseFolder;
    }

    TTempFolder folder{"ioscan-local"};
    TFakeIoScanLauncher launcher{folder};
    TIoScanLocal local;
    TIoScanDentalOrder order;
    TIoScanOrderConfigCommon config;
};

TEST_F(IoScanLocalTest, NothingIsLaunchedWhileTheListenerIsOff)
{
    const std::string caseFolder = MakeCase("case_0000", {});
    EXPECT_EQ("IoScanLocal is not active", MessageOf([&] { local.LaunchOrder(caseFolder, order, &config); }));
    // The listener is checked before the order is written, so a refused launch leaves no half-made
    // case behind.
    EXPECT_TRUE(std::filesystem::is_empty(caseFolder));
    // This case has both files and would start with an active listener, so the refusal can be due
    // to the listener alone.
    const std::string existing = MakeCase("case_0001", {{"case_0001.inproject", "<SnDentalOrder/>"}, {"c.json", "{}"}});
    EXPECT_EQ("IoScanLocal is not active", MessageOf([&] { local.LaunchExisting(existing); }));
    EXPECT_FALSE(launcher.Started());
}

TEST_F(IoScanLocalTest, LauncherIsToldTheListenersPortAndItsEventArrives)
{
    // Port 0 lets the system pick a free port, which keeps the test independent of what else runs
    // on the machine.
    local.Listener().SetPort(0);
    local.SetActive(true);
    // The chosen number is known once the socket is bound, so BoundPort is read after SetActive.
    const uint16_t port = local.Listener().BoundPort();
    std::vector<TIoScanEventKind> kinds;
    local.OnEvent() = [&](TIoScanEventsListener&, const TIoScanEvent& Event) { kinds.push_back(Event.Kind); };
    ::setenv("OB_FAKE_LAUNCHER_EVENT", R"({"cmd":"start"})", 1);
    const std::string caseFolder = MakeCase("case_0004", {});
    // A process gets its environment at its start, so the variable has to be set before this call
    // and can be cleared right after it. The test never sets a port on the link: the --udpPort
    // value expected below comes from the listener.
    local.LaunchOrder(caseFolder, order, &config);
    ::unsetenv("OB_FAKE_LAUNCHER_EVENT");
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", caseFolder + "/case_0004.inproject",
                                        "--udpPort", std::to_string(port), "--cfg",
                                        caseFolder + "/IoScanOrderCfg.json"}),
              launcher.WaitForArguments());
    // The handler runs while events are processed here, so the list stays empty until this call
    // even if the datagram has long arrived.
    EXPECT_TRUE(testing::ProcessEventsUntil([&] { return !kinds.empty(); }));
    // Comparing the whole list also rules out a second event.
    EXPECT_EQ(std::vector<TIoScanEventKind>{TIoScanEventKind::Start}, kinds);
}

TEST_F(IoScanLocalTest, ExistingCaseStartsOnlyWithBothFiles)
{
    local.Listener().SetPort(0);
    local.SetActive(true);
    const std::string orderOnly = MakeCase("case_0000", {{"case_0000.inproject", "<SnDentalOrder/>"}});
    // An incomplete case is passed over without an exception, unlike a launch with the listener
    // off, which throws.
    local.LaunchExisting(orderOnly);
    const std::string configOnly = MakeCase("case_0001", {{"IoScanOrderCfg.json", "{}"}});
    local.LaunchExisting(configOnly);
    // An empty string is how both look-ups say that the folder has no such file.
    EXPECT_EQ("", TIoScanLocal::FindOrderFile(configOnly));
    EXPECT_EQ("", TIoScanLocal::FindConfigFile(orderOnly));

    // The order file needs neither the folder's name nor a lower-case extension: x.INPROJECT in
    // case_0002 is found and passed on in its own spelling.
    const std::string both = MakeCase("case_0002", {{"x.INPROJECT", "<SnDentalOrder/>"}, {"IoScanOrderCfg.json", "{}"}});
    // A folder whose name ends in .json must not be taken for the configuration file.
    std::filesystem::create_directory(both + "/folder.json");
    local.LaunchExisting(both);
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", both + "/x.INPROJECT", "--cfg",
                                        both + "/IoScanOrderCfg.json", "--udpPort",
                                        std::to_string(local.Listener().BoundPort())}),
              launcher.WaitForArguments())
        << "the first start is the one of the complete case";
}

TEST_F(IoScanLocalTest, NewPortRebindsAnActiveListenerAndTheSamePortDoesNot)
{
    // A free port for the listener to take: the system's choice, given back at once.
    const auto freePort = [] {
        // The probe is destroyed when the lambda returns, which closes its socket and frees the
        // number for the listener under test.
        TIoScanEventsListener probe;
        probe.SetPort(0);
        probe.SetActive(true);
        return probe.BoundPort();
    };
    const uint16_t first = freePort();
    // On an inactive listener the number is just stored; the socket is bound to it by SetActive
    // below.
    local.SetListenerPort(first);
    EXPECT_FALSE(local.GetActive()) << "a port change does not switch the listener on";
    local.SetActive(true);
    ASSERT_EQ(first, local.Listener().BoundPort());
    int received = 0;
    local.OnEvent() = [&](TIoScanEventsListener&, const TIoScanEvent&) { ++received; };

    // A datagram waiting in the socket survives setting the same port: nothing was rebound.
    const testing_support::TToolResult sent = testing_support::RunToolCapture(
        {OB_PYTHON3, OB_SEND_DATAGRAMS, std::to_string(first), "7b22636d64223a2262757379227d"});
    // The sender has finished at this point and no events have been processed since, so its
    // datagram lies unread in the listener's socket.
    ASSERT_EQ(0, sent.ExitCode) << sent.Output;
    // Rebinding would close the socket and lose the waiting datagram. Receiving it below is
    // therefore the proof that setting the same port changes nothing.
    local.SetListenerPort(first);
    EXPECT_TRUE(testing::ProcessEventsUntil([&] { return received == 1; }));

    const uint16_t second = freePort();
    // An active listener has to move at once and stay active. BoundPort is checked rather than the
    // stored number, since it tells where the socket really is.
    local.SetListenerPort(second);
    EXPECT_TRUE(local.GetActive());
    EXPECT_EQ(second, local.Listener().BoundPort());
    // A second listener can bind the first port if the move closed the old socket, so this would
    // fail if the listener held both.
    TIoScanEventsListener takesTheOldPort;
    takesTheOldPort.SetPort(first);
    EXPECT_NO_THROW(takesTheOldPort.SetActive(true)) << "the old port was let go";
}

TEST_F(IoScanLocalTest, OrderDateTimeOfACaseFile)
{
    const std::string written = folder.PathOf("written.inproject");
    order.SaveToFile(written);
    struct TDateCase {
        const char* Content;
        TDateTime Expected;
    };
    // 0 stands for no usable date. The root's name may be in any case and blanks around the value
    // are ignored, and ".250" becomes 250 milliseconds. The element counts directly below an
    // SnDentalOrder root, not inside Patient or under another root. A file cut off after the date
    // gives 0 even though the date itself is complete.
    const TDateCase cases[] = {
        {"<SnDentalOrder><DateTime>2024-03-01T10:20:30</DateTime></SnDentalOrder>",
         EncodeDateTime(2024, 3, 1, 10, 20, 30, 0)},
        {"<sndentalorder><Patient/><DateTime> 2024-03-01T10:20:30.250 </DateTime></sndentalorder>",
         EncodeDateTime(2024, 3, 1, 10, 20, 30, 250)},
        {"<SnDentalOrder><DateTime>2024-03-01</DateTime></SnDentalOrder>", EncodeDate(2024, 3, 1)},
        {"<SnDentalOrder><DateTime>yesterday</DateTime></SnDentalOrder>", 0},
        {"<SnDentalOrder><Patient><DateTime>2024-03-01</DateTime></Patient></SnDentalOrder>", 0},
        {"<OtherOrder><DateTime>2024-03-01</DateTime></OtherOrder>", 0},
        {"<SnDentalOrder><DateTime>2024-03-01", 0},
        {"", 0},
    };
    for (const TDateCase& c : cases) {
        SCOPED_TRACE(c.Content);
        // Each round writes the same file name anew, so a result remembered by path would show up
        // as a wrong date in the next round.
        EXPECT_DOUBLE_EQ(c.Expected, TIoScanLocal::ReadOrderDateTime(folder.WriteFile("o.inproject", c.Content)));
    }
    // This is the order saved at the top by SaveToFile, which writes no DateTime element.
    EXPECT_EQ(0, TIoScanLocal::ReadOrderDateTime(written)) << "our own orders carry no date";
    EXPECT_EQ(0, TIoScanLocal::ReadOrderDateTime(folder.PathOf("missing.inproject")));
    // A time with a zone is the same moment in local time.
    const TDateTime utc = TIoScanLocal::ReadOrderDateTime(
        folder.WriteFile("z.inproject", "<SnDentalOrder><DateTime>2024-03-01T10:20:30Z</DateTime></SnDentalOrder>"));
    // The expected value is worked out by Qt when the test runs, so it holds in any time zone: one
    // hour east of UTC, 10:20:30Z has to be read as 11:20:30. This variable hides the fixture's
    // link of the same name for the rest of the test.
    const QDateTime local = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC).toLocalTime();
    // The seconds can stay fixed at 30 because zone offsets on this date are whole minutes; year,
    // month, day, hour and minute may all shift and are taken from the converted value.
    EXPECT_DOUBLE_EQ(EncodeDateTime(static_cast<uint16_t>(local.date().year()), static_cast<uint16_t>(local.date().month()),
                                    static_cast<uint16_t>(local.date().day()), static_cast<uint16_t>(local.time().hour()),
                                    static_cast<uint16_t>(local.time().minute()), 30, 0),
                     utc);
}

}  // namespace
}  // namespace orbenta
