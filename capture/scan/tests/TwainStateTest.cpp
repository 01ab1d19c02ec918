// The scan engine's climb and descent through the protocol's states against a scripted source:
// every step's failure stops where it should with the message the user sees, the descent walks
// back one state at a time, the transfer mechanism the source answers is the one used, and the
// source's notifications arrive through the queued message hook.
#include <gtest/gtest.h>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/TwainNames.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

// An answer that fails with the given condition and writes no data; used alone in a queue, it
// fails on every call.
TScriptedAnswer Failing(uint16_t Condition) { return {TWRC_FAILURE, Condition, {}}; }

// One climb towards tsSourceEnabled. The tables fill these fields by position, so a new field
// belongs at the end or every row must change.
struct TClimbCase {
    const char* Name;
    TTwainLoadResult Load = TTwainLoadResult::Loaded;
    std::map<std::string, std::deque<TScriptedAnswer>> Answers;
    std::string SourceName;
    bool ShowErrors = true;
    TTwainState Reached;
    // The exact texts of all boxes, in order; an empty list demands that none was shown.
    std::vector<std::string> Boxes;
    // Null means that the log is not checked.
    const char* LogLine = nullptr;
};

TEST(TwainStateTest, ClimbStopsAtTheFailingStepWithItsMessage)
{
    TestApp();
    // Where a climb ends depends on the step. A refused transfer mechanism leaves the source open
    // and shows no box, only a log line. A failed or cancelled enabling goes down again to
    // tsSourceMgrOpened, below the state from which it was tried.
    const std::vector<TClimbCase> cases = {
        {"all steps work", TTwainLoadResult::Loaded, {}, "", true, tsSourceEnabled, {}, "Hooking to Application.OnMessage"},
        {"the named source is found", TTwainLoadResult::Loaded, {}, "Scanner B", true, tsSourceEnabled, {}, nullptr},
        {"no library", TTwainLoadResult::LibraryMissing, {}, "", true, tsPreSession,
         {"Error loading TWAIN_32.DLL: file not found."}, nullptr},
        {"no library, errors not shown", TTwainLoadResult::LibraryMissing, {}, "", false, tsPreSession, {}, nullptr},
        {"no entry point", TTwainLoadResult::EntryMissing, {}, "", true, tsPreSession,
         {"Missing entry point DSM_Entry in DLL TWAIN_32.DLL."}, nullptr},
        {"the source manager does not open",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_PARENT/MSG_OPENDSM", {Failing(TWCC_BUMMER)}}},
         "",
         true,
         tsSourceMgrLoaded,
         {"Error opening TWAIN source manager (Failure due to unknown causes)"},
         nullptr},
        {"a source that is not there", TTwainLoadResult::Loaded, {}, "Scanner C", true, tsSourceMgrOpened,
         {"TWAIN source 'Scanner C' is not available"}, nullptr},
        {"the source does not open",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_IDENTITY/MSG_OPENDS", {Failing(TWCC_NODS)}}},
         "",
         true,
         tsSourceMgrOpened,
         {"Error opening source (No Data Source)"},
         nullptr},
        {"a failure without a condition",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_IDENTITY/MSG_OPENDS", {Failing(TWCC_SUCCESS)}}},
         "",
         true,
         tsSourceMgrOpened,
         {"Error opening source (returncode: TWRC_FAILURE)"},
         nullptr},
        {"an operation error the source has shown itself",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_IDENTITY/MSG_OPENDS", {Failing(TWCC_OPERATIONERROR)}}},
         "",
         true,
         tsSourceMgrOpened,
         {},
         "Error opening source (returncode: TWRC_FAILURE, conditioncode: TWCC_OPERATIONERROR)"},
        {"the transfer mechanism cannot be set",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_CAPABILITY/MSG_SET", {Failing(TWCC_BADVALUE)}}},
         "",
         true,
         tsSourceOpen,
         {},
         "Error setting TWAIN transfertype (returncode: TWRC_FAILURE, conditioncode: TWCC_BADVALUE"},
        {"the source cannot be enabled",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS", {Failing(TWCC_SEQERROR)}}},
         "",
         true,
         tsSourceMgrOpened,
         {"Error enabling source (The operation was attempted out of its proper sequence)"},
         nullptr},
        {"the user cancels enabling",
         TTwainLoadResult::Loaded,
         {{"DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS", {TScriptedAnswer{TWRC_CANCEL, 0, {}}}}},
         "",
         true,
         tsSourceMgrOpened,
         {},
         nullptr},
    };
    for (const TClimbCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the scan and so destroyed after it, which means boxes shown while the
        // manager is torn down are still caught.
        TCapturedBoxes boxes;
        TScriptedScan scan(c.Load);
        scan.Twain->Answers = c.Answers;
        // Otherwise enabling would post MSG_XFERREADY, and the manager could be led on from
        // tsSourceEnabled into a transfer.
        scan.Twain->ReadyOnEnable = false;
        scan.Manager->SourceName = c.SourceName;
        scan.Manager->ShowErrors = c.ShowErrors;
        scan.Manager->OpenToState(tsSourceEnabled);
        // Names are compared instead of values, so a failure prints a readable state.
        EXPECT_EQ(TwainStateName(scan.Manager->State()), TwainStateName(c.Reached));
        EXPECT_EQ(boxes.Texts, c.Boxes);
        if (c.LogLine != nullptr) {
            EXPECT_TRUE(scan.Logged(c.LogLine)) << c.LogLine;
        }
        // The states were walked one at a time, up and (after a failed enable) down again.
        for (size_t i = 1; i < scan.States.size(); ++i)
            EXPECT_EQ(std::abs(static_cast<int>(scan.States[i]) - static_cast<int>(scan.States[i - 1])), 1);
        // Reaching the state alone does not show which source was opened, so the cases that name
        // one check its identity as well.
        if (!c.SourceName.empty() && c.Reached == tsSourceEnabled) {
            EXPECT_STREQ(scan.Manager->SourceIdentity().ProductName, c.SourceName.c_str());
        }
    }
}

// One descent from tsSourceEnabled towards tsPreSession, with the answers that get in its way.
struct TDescendCase {
    const char* Name;
    std::map<std::string, std::deque<TScriptedAnswer>> Answers;
    TTwainState Reached;
    std::vector<std::string> Boxes;
};

TEST(TwainStateTest, CloseToStateWalksBackAndStopsWhereTheSourceRefuses)
{
    TestApp();
    // Refusals differ in effect: a source that will not be disabled, or a source manager that will
    // not close, holds the descent at its state, whereas a failed closing of the source shows a
    // box and the descent carries on to the bottom.
    const std::vector<TDescendCase> cases = {
        {"every step works", {}, tsPreSession, {}},
        {"the source will not be disabled",
         {{"DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS", {Failing(TWCC_SEQERROR)}}},
         tsSourceEnabled,
         {"Error disabling source (The operation was attempted out of its proper sequence)"}},
        {"closing the source fails, the descent goes on",
         {{"DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS", {Failing(TWCC_BUMMER)}}},
         tsPreSession,
         {"Error closing source (Failure due to unknown causes)"}},
        {"the source manager will not close",
         {{"DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM", {Failing(TWCC_BUMMER)}}},
         tsSourceMgrOpened,
         {"Error closing TWAIN source manager (Failure due to unknown causes)"}},
    };
    for (const TDescendCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->ReadyOnEnable = false;
        scan.Manager->OpenToState(tsSourceEnabled);
        // A climb that stopped early would make the checks on the descent meaningless, so the test
        // ends here.
        ASSERT_EQ(scan.Manager->State(), tsSourceEnabled);
        // Installed only after the climb, so the scripted failures meet the descent alone.
        scan.Twain->Answers = c.Answers;
        // Drops the states of the climb, as the count below starts from tsSourceEnabled.
        scan.States.clear();
        scan.Manager->CloseToState(tsPreSession);
        EXPECT_EQ(TwainStateName(scan.Manager->State()), TwainStateName(c.Reached));
        EXPECT_EQ(boxes.Texts, c.Boxes);
        int expected = static_cast<int>(tsSourceEnabled);
        // Each reported state must lie exactly one below the one before, so a skipped or repeated
        // state fails. How far the descent got is checked through Reached.
        for (TTwainState state : scan.States) EXPECT_EQ(static_cast<int>(state), --expected);
        // Whatever the manager still closes when the scan is destroyed then gets the default
        // answers instead of the refusals.
        scan.Twain->Answers.clear();
    }
}

// The engine asks for a mechanism and reads back what the source took; the answer read back has to
// win, with a log line when the two differ.
TEST(TwainStateTest, TheSourcesAnsweredTransferMechanismIsTheOneUsed)
{
    TestApp();
    struct TCase {
        uint16_t Requested;
        std::optional<uint16_t> Answered;
        uint16_t Used;
        bool Mismatch;
    };
    // With no scripted answer the source reads back the last value set, or TWSX_NATIVE if none
    // was. The second case thus also shows that the request for TWSX_MEMORY really reached the
    // source.
    for (const TCase& c : {TCase{TWSX_NATIVE, TWSX_MEMORY, TWSX_MEMORY, true}, TCase{TWSX_MEMORY, {}, TWSX_MEMORY, false},
                           TCase{TWSX_NATIVE, {}, TWSX_NATIVE, false}}) {
        SCOPED_TRACE(TwsxName(c.Requested));
        TScriptedScan scan;
        scan.Twain->ReadyOnEnable = false;
        scan.Twain->Mechanism = c.Answered;
        scan.Manager->RequestedTransferMechanism = c.Requested;
        scan.Manager->OpenToState(tsSourceEnabled);
        EXPECT_EQ(scan.Manager->ActualTransferMechanism(), c.Used);
        // Compared with Mismatch in both directions: the line must be there when the two differ
        // and absent when they agree.
        EXPECT_EQ(scan.Logged("Get/Set transfer type mismatch Set='" + TwsxName(c.Requested) + "' ==> Get='" +
                              TwsxName(c.Used) + "'"),
                  c.Mismatch);
        EXPECT_TRUE(scan.Logged("Transfer type '" + TwsxName(c.Used) + "'"));
    }
}

// Follows one notification, MSG_CLOSEDSREQ, in three situations: source enabled, source disabled,
// and manager destroyed with the message still queued.
TEST(TwainStateTest, NotificationsArriveThroughTheQueuedHookWhileTheSourceIsEnabled)
{
    TestApp();
    TScriptedScan scan;
    scan.Twain->ReadyOnEnable = false;
    scan.Manager->OpenToState(tsSourceEnabled);
    // Not handed over at once: the notification waits for the event loop.
    scan.Twain->Post(MSG_CLOSEDSREQ);
    // Post has returned, yet the state is unchanged; a direct call to the manager would already
    // have closed the source.
    EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    // A close request does more than disable the source: it also closes it, ending at
    // tsSourceMgrOpened.
    EXPECT_TRUE(ProcessEventsUntil([&] { return scan.Manager->State() == tsSourceMgrOpened; }));

    // Once the source is disabled, its notifications reach nobody.
    scan.Manager->OpenToState(tsSourceEnabled);
    scan.Manager->CloseToState(tsSourceOpen);
    scan.Twain->Post(MSG_CLOSEDSREQ);
    // The condition never holds, so events are processed for the full 50 ms, giving a wrongly
    // delivered notification time to change the state.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(scan.Manager->State(), tsSourceOpen);

    // A notification queued for a manager that is gone is dropped.
    scan.Manager->OpenToState(tsSourceEnabled);
    scan.Twain->Post(MSG_CLOSEDSREQ);
    // Comes after Post, because posting goes through the parent that the manager supplied. The
    // script itself lives on in the scan.
    scan.Manager.reset();
    // Nothing is expected by value here; the check is that running the queue does not reach into
    // the destroyed manager.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
}

// The source manager is opened for one window, so a change of window has to close it, while
// setting the same window again must disturb nothing.
TEST(TwainStateTest, ANewParentWindowClosesTheSourceManagerOpenedForTheOldOne)
{
    TestApp();
    TScriptedScan scan;
    scan.Twain->ReadyOnEnable = false;
    // Only their addresses matter, as two distinct window handles; the values are never read.
    int window1 = 0, window2 = 0;
    scan.Manager->Acquire(&window1);
    EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    scan.Manager->SetParentWindow(&window1);
    EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    scan.Manager->SetParentWindow(&window2);
    // The descent from tsSourceEnabled stops with the library still loaded, ready to be opened
    // again for the new window.
    EXPECT_EQ(scan.Manager->State(), tsSourceMgrLoaded);
    EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM"), 1);
    scan.Manager->OpenToState(tsSourceMgrOpened);
    // The reopening sent a second MSG_OPENDSM, from whose data the script took this parent.
    EXPECT_EQ(scan.Twain->Parent->Window, &window2);
}

TEST(TwainStateTest, SelectingAndListingSources)
{
    TestApp();
    {
        TScriptedScan scan;
        std::vector<std::string> names;
        // No state was opened beforehand, so the listing has to bring the source manager up by
        // itself.
        EXPECT_TRUE(scan.Manager->GetSourceNames(nullptr, names));
        EXPECT_EQ(names, (std::vector<std::string>{"Scanner A", "Scanner B"}));
        // Stands in for the user's choice: Fill writes the chosen name into the identity, as the
        // selection dialog would.
        scan.Twain->Answers["DG_CONTROL/DAT_IDENTITY/MSG_USERSELECT"] = {
            {TWRC_SUCCESS, 0, [](void* Data) { std::strcpy(static_cast<TW_IDENTITY*>(Data)->ProductName, "Scanner B"); }}};
        EXPECT_TRUE(scan.Manager->SelectSource(nullptr));
        EXPECT_STREQ(scan.Manager->SourceIdentity().ProductName, "Scanner B");
    }
    struct TCase {
        const char* Name;
        bool Open;
        std::map<std::string, std::deque<TScriptedAnswer>> Answers;
        std::vector<std::string> Boxes;
    };
    // An open source blocks the selection altogether. Cancelling shows nothing, while a missing
    // default source and a failed dialog each show their own box.
    const std::vector<TCase> cases = {
        {"a source is open", true, {},
         {"A Source is already open. Please close the source before selecting a new source"}},
        {"cancelled", false, {{"DG_CONTROL/DAT_IDENTITY/MSG_USERSELECT", {TScriptedAnswer{TWRC_CANCEL, 0, {}}}}}, {}},
        {"no default source",
         false,
         {{"DG_CONTROL/DAT_IDENTITY/MSG_GETDEFAULT", {Failing(TWCC_NODS)}}},
         {"Could not get default TWAIN source (No Data Source)"}},
        {"selection fails",
         false,
         {{"DG_CONTROL/DAT_IDENTITY/MSG_USERSELECT", {Failing(TWCC_LOWMEMORY)}}},
         {"Error selecting source (Not enough memory to perform operation)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->ReadyOnEnable = false;
        // Opened before the answers are installed, so these apply to SelectSource alone.
        if (c.Open) scan.Manager->OpenToState(tsSourceOpen);
        scan.Twain->Answers = c.Answers;
        // Cancelling returns false just as a failure does; the boxes tell the two apart.
        EXPECT_FALSE(scan.Manager->SelectSource(nullptr));
        EXPECT_EQ(boxes.Texts, c.Boxes);
    }
}

TEST(TwainStateTest, NamesOfStatesAndConditions)
{
    EXPECT_EQ(TwainStateName(tsTransferring), "tsTransferring");
    // A value outside the enumeration falls back to its decimal number.
    EXPECT_EQ(TwainStateName(static_cast<TTwainState>(9)), "9");
    // The two empty texts are deliberate results: a success has nothing to report, and an
    // operation error has already been shown by the source. Codes without a text name their number
    // instead.
    const std::vector<std::pair<uint16_t, std::string>> conditions = {
        {TWCC_SUCCESS, ""},
        {TWCC_OPERATIONERROR, ""},
        {TWCC_BADCAP, "Unknown capability"},
        {7, "Unknown condition code '7'"},
        {TWCC_NOMEDIA, "Source has nothing to capture for a transfer."},
        {30, "Unknown condition code '30'"},
    };
    for (const auto& [code, text] : conditions) EXPECT_EQ(ConditionCodeText(code), text) << code;
    // An unknown return code is given in hexadecimal, 77 = 0x4D, while the unknown capability
    // below comes out in decimal, 0x7777 = 30583.
    EXPECT_EQ(TwrcName(77), "0x4D");
    EXPECT_EQ(CapName(ICAP_XFERMECH), "ICAP_XFERMECH");
    EXPECT_EQ(CapName(0x7777), "30583");
    EXPECT_EQ(PixelTypeName(TWPT_BW), "Black and White");
}

}  // namespace
}  // namespace orbenta::testing
