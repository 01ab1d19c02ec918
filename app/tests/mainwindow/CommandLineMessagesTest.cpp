// The command-line processor, link texts before and after the program is ready, the deferred
// start-up's order, routines handed to the main thread, the previous task and the Return command.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/core/CoreStages.h"
#include "app/mainwindow/CommandLineMessages.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Records what the processor asks of the window, one line per call.
class TRecordingHost : public ICommandLineHost {
public:
    // The defaults describe a program with a usable link and no open patient, so a case sets only
    // what differs from that.
    bool patientOpen = false;
    bool vddsLink = true;
    bool linkSucceeds = true;
    // Calls that do something add a line here, while the const queries leave no trace. Tests
    // compare the whole list, so an extra, missing or swapped call fails them.
    std::vector<std::string> calls;

    bool IsPatientOpen() const override { return patientOpen; }
    void ShowError(const std::string& Text) override { calls.push_back("error " + Text); }
    bool HandleCommandLineLinkInfo(const std::string& Text) override
    {
        // The text is recorded before the result is returned, so a link that fails still shows as
        // handed on.
        calls.push_back("link " + Text);
        return linkSucceeds;
    }
    void RunNntImport(const std::string& Location) override { calls.push_back("nntimport " + Location); }
    bool HasVddsLink() const override { return vddsLink; }
    void HandleVddsParameter(const std::string& Parameter) override { calls.push_back("vdds " + Parameter); }
    void ImportTransportPackage(const std::string& FileName) override { calls.push_back("package " + FileName); }
    // The comparison is case-sensitive and looks at the end of the name only: "/nnt/x.tif" counts
    // as an image, "plain.txt" does not.
    bool IsImportableImageFile(const std::string& FileName) const override { return FileName.ends_with(".tif"); }
    bool IsImportFormShowing() const override { return false; }
    void RunImportForm(const std::string& Folder, const std::string& FileName) override
    {
        // The folder arrives with its closing slash and a blank separates it from the name, so
        // "/tmp/scan.tif" is recorded as "import /tmp/ scan.tif".
        calls.push_back("import " + Folder + " " + FileName);
    }
};

TEST(CommandLineMessagesTest, ProcessCommandLineRunsEachArgumentAsTheUserMeantIt)
{
    // One character beyond the longest text accepted, which is 256.
    const std::string longLink(257, 'p');
    const std::string longestLink(256, 'p');
    // The limit counts characters, not bytes. A byte count would give 257 here and refuse this
    // text just as it refuses longLink.
    const std::string umlauts = std::string(255, 'u') + "\xC3\xBC";  // 256 characters, 257 bytes
    struct Case {
        std::vector<std::string> args;
        bool patientOpen;
        bool expected;
        std::vector<std::string> calls;
    };
    // The expected flag is not a report that everything worked: rows that end in an error box or
    // ignore their arguments still give true. It is false for an empty command line and for a last
    // link that was refused. With the long link followed by "-link:b", the second one is accepted,
    // so the result is true and only "link b" is recorded.
    const Case cases[] = {
        {{}, false, false, {}},
        // The switch word in any case; the payload exactly as written.
        {{"/LINK:OpenPat|PatID=AbC \"x\""}, false, true, {"link OpenPat|PatID=AbC \"x\""}},
        {{"-Link:"}, false, true, {"link "}},
        {{"-link:" + longestLink}, false, true, {"link " + longestLink}},
        {{"-link:" + umlauts}, false, true, {"link " + umlauts}},
        // Beyond the limit the text is refused whole, never handed on cut.
        {{"-link:" + longLink}, false, false, {}},
        {{"-link:" + longLink, "-link:b"}, false, true, {"link b"}},
        {{"-nntimport", "/data/bridge"}, false, true, {"error Please open a patient in Orbenta and try again"}},
        {{"-NNTimport", "/data/bridge", "-vdds"}, true, true, {"nntimport /data/bridge", "error Vdds command needs parameter"}},
        {{"/nntimport"}, true, true, {"nntimport "}},
        {{"-vdds"}, false, true, {"error Vdds command needs parameter"}},
        {{"-VDDS", "-link:x"}, false, true, {"vdds -link:x"}},  // the parameter is taken, not run
        {{"/home/u/Export.OBD", "/home/u/b.obd"}, false, true, {"package /home/u/Export.OBD", "package /home/u/b.obd"}},
        {{"/tmp/scan.tif"}, true, true, {"import /tmp/ scan.tif"}},
        {{"/tmp/scan.tif"}, false, true, {}},  // no patient: nothing to import into
        {{"-unknown", "plain.txt", "/other"}, true, true, {}},
        // An absolute file name is no switch, even where it looks like an unknown one.
        {{"/nnt/x.tif", "/Link/b.OBD"}, true, true, {"import /nnt/ x.tif", "package /Link/b.OBD"}},
    };
    for (const Case& c : cases) {
        // The empty row has no first argument to read, and the cut to 40 characters keeps the
        // 257-letter links from filling the failure output.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0].substr(0, 40));
        // A new host for each row, as recorded calls would otherwise carry over into the next
        // comparison.
        TRecordingHost host;
        host.patientOpen = c.patientOpen;
        EXPECT_EQ(c.expected, ProcessCommandLine(c.args, host));
        EXPECT_EQ(c.calls, host.calls);
    }
    // The last link switch decides.
    TRecordingHost failing;
    // The refusing host makes the first command line return false. The second has no link switch,
    // so its result stays true although the same host would still refuse a link.
    failing.linkSucceeds = false;
    EXPECT_FALSE(ProcessCommandLine({"-link:a"}, failing));
    EXPECT_TRUE(ProcessCommandLine({"x.obd"}, failing));
}

// Logged as it came at once; run only once the window takes command lines, those that waited
// first and in arrival order, later ones at once.
TEST(CommandLineMessagesTest, ASecondStartsCommandLineIsLoggedAsItCameAndRunOnceTheWindowTakesIt)
{
    // Collects the log lines that are read back below.
    TCoreTestDouble core;
    TRecordingHost host;
    THandedOverCommandLines lines(host);
    // The blank in the first argument and the quote inside the second show that arguments stay
    // separate until they are logged.
    lines.Arrived({"-link:a b", "c\"d"});
    lines.Arrived({"-link:second"});
    ASSERT_FALSE(core.Logs().empty());
    // Each argument is put in quotes, a blank joins them and another pair of quotes encloses the
    // whole. The quote within c"d is not escaped, so the line is for reading and cannot be split
    // back reliably.
    EXPECT_EQ("wm_checksetimport received: \"\"-link:a b\" \"c\"d\"\"", core.Logs().front().Text);
    EXPECT_TRUE(host.calls.empty());
    // Both waiting command lines run within this call. The part c"d of the first is neither a
    // switch nor a file to import and leaves no call.
    lines.Open();
    EXPECT_EQ((std::vector<std::string>{"link a b", "link second"}), host.calls);
    lines.Arrived({"-link:third"});
    EXPECT_EQ("link third", host.calls.back());
    // The total shows that the two earlier lines were not run a second time.
    EXPECT_EQ(3u, host.calls.size());
}

TEST(CommandLineMessagesTest, CopiedDataIsALinkTextOnlyWithinItsBounds)
{
    // As long as the largest size tried below, so no case reads past the end of the buffer.
    const std::string data(1000000, 'a');
    struct Case {
        uint64_t kind;
        size_t size;
        bool accepted;
    };
    // Both bounds are exclusive: 10 is refused and 11 accepted, 999999 is accepted and 1000000
    // refused. A fitting size does not help a wrong kind, as 90001 with 11 shows.
    const Case cases[] = {{90000, 10, false},     {90000, 11, true},       {90000, 999999, true},
                          {90000, 1000000, false}, {90001, 11, false},      {0, 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.size));
        const std::optional<std::string> text = CopyDataLinkText(c.kind, data.data(), c.size);
        EXPECT_EQ(c.accepted, text.has_value());
        if (text) {
            EXPECT_EQ(c.size, text->size());
        }
    }
    // The size of 20 would be accepted, so it is the null pointer alone that is refused.
    EXPECT_FALSE(CopyDataLinkText(90000, nullptr, 20));
    // sizeof counts the zero in the middle and the closing one: 9 + 1 + 13 + 1 = 24 bytes, which
    // is within the bounds. The text then ends at the first zero and has 9 characters, so the
    // lower bound applies to the size passed in and not to the text that results.
    const char withZero[] = "openpat|1\0after the end";
    EXPECT_EQ("openpat|1", CopyDataLinkText(90000, withZero, sizeof withZero));
}

TEST(CommandLineMessagesTest, RemoteCommandsAreTheItemIdsFrom9000To9006)
{
    // The direct neighbours of the range on both sides have no command.
    EXPECT_FALSE(RemoteCommandOf(8999));
    EXPECT_FALSE(RemoteCommandOf(9007));
    const std::optional<TRemoteCommand> first = RemoteCommandOf(9000);
    // An assertion that ends the test, because the next line reads the value and an empty optional
    // has none.
    ASSERT_TRUE(first);
    EXPECT_EQ(TRemoteAction::OpenVideo, first->Action);
    const std::optional<TRemoteCommand> last = RemoteCommandOf(9006);
    ASSERT_TRUE(last);
    EXPECT_EQ(TRemoteAction::XrayAcquisition, last->Action);
    EXPECT_EQ("WM_COMMAND, ItemID=9002 received (Video Live/Freeze)", RemoteCommandLogLine(9002, *RemoteCommandOf(9002)));
}

TEST(CommandLineMessagesTest, LinkTextsBeforeReadinessRunAfterTheStartUpInArrivalOrder)
{
    std::vector<std::string> handled;
    TLinkTextInbox inbox([&](const std::string& Text) { handled.push_back(Text); });
    const std::string first = "closepat|first one";
    const std::string second = "openpat|second one";
    // The return value tells whether the text was accepted, not whether it has been handled:
    // handled is still empty after both accepted texts.
    EXPECT_TRUE(inbox.CopyData(CopyDataLinkKind, first.data(), first.size()));
    // Five bytes are below the lower bound of 11. The refused text takes no place in the queue, so
    // the two others stay neighbours in Pending.
    EXPECT_FALSE(inbox.CopyData(CopyDataLinkKind, "short", 5));
    EXPECT_TRUE(inbox.CopyData(CopyDataLinkKind, second.data(), second.size()));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ((std::vector<std::string>{first, second}), inbox.Pending());

    // Readiness comes before the flush, and the texts are checked only after both calls.
    inbox.SetReady(true);
    inbox.FlushPending();
    EXPECT_EQ((std::vector<std::string>{first, second}), handled);
    EXPECT_TRUE(inbox.Pending().empty());
    const std::string third = "setreturnwnd|third";
    // The inbox is ready now, so this text reaches the handler without another flush.
    inbox.CopyData(CopyDataLinkKind, third.data(), third.size());
    EXPECT_EQ(third, handled.back());

    // Texts of the clipboard reader give way to an attached automation client.
    handled.clear();
    inbox.PostedLinkText("from clipboard", true);
    EXPECT_TRUE(handled.empty());
    // Exactly one entry afterwards shows that the text posted while a client was attached was
    // dropped, not kept for later.
    inbox.PostedLinkText("from clipboard", false);
    EXPECT_EQ(std::vector<std::string>{"from clipboard"}, handled);
}

// Records the start-up's steps in order.
class TStartUpHost : public IDeferredStartUpHost {
public:
    // The highest stage a request can reach; a lower value plays a start-up that gets stuck on the
    // way.
    uint8_t reachable = StageDbOpen;
    uint8_t stage = 0;
    bool minimized = false;
    bool parameters = false;
    bool linked = false;
    bool autoOpen = false;
    bool selectEnabled = true;
    // A reference to the test's own vector. The inbox handler writes to the same one, so host
    // steps and link texts end up in a single order.
    std::vector<std::string>& steps;
    explicit TStartUpHost(std::vector<std::string>& Steps) : steps(Steps) {}

    void Repaint() override { steps.push_back("repaint"); }
    void SuspendToolBarLayout() override { steps.push_back("suspend"); }
    void ResumeToolBarLayout() override { steps.push_back("resume"); }
    void RequestStage(uint8_t Stage) override
    {
        steps.push_back("stage " + std::to_string(Stage));
        // The step above records the stage asked for, while this keeps the one reached. The
        // start-up can only learn of a shortfall by reading Stage afterwards.
        stage = std::min(Stage, reachable);
    }
    uint8_t Stage() const override { return stage; }
    void SetDentDbButtons() override { steps.push_back("dentdb"); }
    bool IsMinimized() const override { return minimized; }
    bool HasProgramParameters() const override { return parameters; }
    void ShowAboutBoxSplash() override { steps.push_back("splash"); }
    void BindPedalSignal() override { steps.push_back("pedal"); }
    void StartDdeServer() override { steps.push_back("dde"); }
    void EnableSysTimer() override { steps.push_back("timer"); }
    void SetLinkReady() override { steps.push_back("linkready"); }
    bool IsLinkedMode() const override { return linked; }
    bool AutoOpenPatientList() const override { return autoOpen; }
    bool IsSelectPatItemEnabled() const override { return selectEnabled; }
    void PostSelectPatient() override { steps.push_back("patientlist"); }
    void ProcessProgramParameters() override { steps.push_back("parameters"); }
};

TEST(CommandLineMessagesTest, TheDeferredStartUpRunsItsStepsInOrder)
{
    // These four steps follow the head in every case, even when the database stage is not reached.
    const std::vector<std::string> tail = {"pedal", "dde", "timer", "linkready"};
    struct Case {
        const char* name;
        uint8_t reachable;
        bool minimized, parameters, linked, autoOpen;
        std::vector<std::string> head;
        std::string last;
    };
    // The splash is left out when the window is minimised or parameters were given. Without a
    // database configuration, "dentdb" takes the place of both the splash and the request for
    // stage 8. The last step is either the patient list or the parameters, never both, and linked
    // mode wins over the automatic list.
    const Case cases[] = {
        {"opens", StageDbOpen, false, false, false, false, {"stage 7", "splash", "stage 8"}, "parameters"},
        {"no database configuration", StageDbConfigured, false, false, false, false, {"stage 7", "dentdb"}, "parameters"},
        {"minimised", StageDbOpen, true, false, false, false, {"stage 7", "stage 8"}, "parameters"},
        {"with parameters", StageDbOpen, false, true, false, false, {"stage 7", "stage 8"}, "parameters"},
        {"patient list", StageDbOpen, false, false, false, true, {"stage 7", "splash", "stage 8"}, "patientlist"},
        {"linked: no patient list", StageDbOpen, false, false, true, true, {"stage 7", "splash", "stage 8"}, "parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> steps;
        TStartUpHost host(steps);
        host.reachable = c.reachable;
        host.minimized = c.minimized;
        host.parameters = c.parameters;
        host.linked = c.linked;
        host.autoOpen = c.autoOpen;
        // A text copied in before the start-up runs after every step but the layout's resumption.
        TLinkTextInbox inbox([&](const std::string& Text) { steps.push_back("text " + Text); });
        const std::string early = "openpat|waiting text";
        // The inbox is not ready at this point, so the text of 20 bytes is accepted and waits.
        inbox.CopyData(CopyDataLinkKind, early.data(), early.size());
        RunDeferredStartUp(host, inbox);
        std::vector<std::string> expected{"repaint", "suspend"};
        expected.insert(expected.end(), c.head.begin(), c.head.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        expected.push_back(c.last);
        expected.push_back("text " + early);
        expected.push_back("resume");
        EXPECT_EQ(expected, steps);
        // The host's SetLinkReady merely records a step, so it is RunDeferredStartUp itself that
        // makes the inbox ready.
        EXPECT_TRUE(inbox.IsReady());
    }
}

TEST(CommandLineMessagesTest, ARoutineHandedOverFromAWorkerRunsOnTheMainThreadWithItsText)
{
    testing::TestApp();
    // Neither variable needs a lock: the routine that writes them and the condition that reads
    // seen both run on the main thread, one after the other.
    std::string seen;
    bool onMain = false;
    std::thread worker([&] {
        RunWithTextOnMainThread(
            [&](const std::string& Text) {
                seen = Text;
                onMain = IsMainThread();
            },
            "from the worker");
    });
    // The worker is joined before any event is processed. The hand-over must therefore return
    // without waiting for the routine, or this line would never finish.
    worker.join();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !seen.empty(); }));
    EXPECT_EQ("from the worker", seen);
    EXPECT_TRUE(onMain);
}

TEST(CommandLineMessagesTest, ThePreviousTaskIsTheGivenWindowOrTheTopOneWithItsShowCommand)
{
    TCoreTestDouble core;
    const auto top = [] { return uint64_t{0x4A00007}; };
    // Only window 0x1234 has a known show command; for others the empty result plays a placement
    // that cannot be read.
    const auto showCmd = [](uint64_t Window) -> std::optional<int32_t> {
        if (Window == 0x1234) return 2;
        return std::nullopt;
    };
    TPreviousTask task = RestorePreviousTask(0x1234, top, showCmd);
    EXPECT_EQ(0x1234u, task.Window);
    EXPECT_EQ(2, task.ShowCmd);
    // Zero means that no window was given, so the top one is taken.
    task = RestorePreviousTask(0, top, showCmd);
    EXPECT_EQ(0x4A00007u, task.Window);
    EXPECT_EQ(ShowCmdMaximized, task.ShowCmd);  // its placement cannot be read
    // The handle is written as eight hexadecimal digits, so 0x4A00007 gets a leading zero, and the
    // show command appears as a plain number.
    EXPECT_EQ("PrevTaskWnd=04A00007, ShowCmd=3", core.Logs().back().Text);
    EXPECT_EQ(3, core.Logs().back().Category);
}

class TBackHost : public IBackItemHost {
public:
    std::vector<std::string> calls;
    void CloseMainWindow() override { calls.push_back("close"); }
    // The flag is part of the recorded text, so closing a patient with and without ending full
    // access cannot be mistaken for each other.
    void ClosePatient(bool EndFullAccess) override { calls.push_back(EndFullAccess ? "closepatient+end" : "closepatient"); }
    void Minimize() override { calls.push_back("minimize"); }
    void SendToBack() override { calls.push_back("back"); }
};

TEST(CommandLineMessagesTest, TheReturnCommandFollowsItsSetting)
{
    using B = TBackButtonBehaviour;
    struct Case {
        B behaviour;
        bool closePatient, fullAccess;
        std::vector<std::string> calls;
    };
    // Closing the application skips the patient step even with both flags set. For the other two
    // behaviours either flag alone is enough to close the patient, with full access ended, and
    // this comes before the window is minimised or sent back.
    const Case cases[] = {
        {B::bbbCloseApplication, true, true, {"close"}},
        {B::bbbMinimize, false, false, {"minimize"}},
        {B::bbbMinimize, true, false, {"closepatient+end", "minimize"}},
        {B::bbbSendToBack, false, true, {"closepatient+end", "back"}},
        {B::bbbSendToBack, false, false, {"back"}},
    };
    for (const Case& c : cases) {
        TBackHost host;
        BackItemClick(c.behaviour, c.closePatient, c.fullAccess, host);
        EXPECT_EQ(c.calls, host.calls) << BackButtonBehaviourName(c.behaviour);
    }
}

}  // namespace
}  // namespace orbenta
