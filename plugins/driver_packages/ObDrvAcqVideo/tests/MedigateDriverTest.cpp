// The link to the Winus 100D camera's program: found through its uninstall entry (letter case of
// the display name ignored) and its user key, each missing piece named in its order; started only
// as the administrator's list of programs allows and only once, a running one adopted and its end
// seen; every DICOM file of its folder reported once per start when it stood still, never a link,
// a hidden or another kind of file.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/system/Processes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqVideo/MedigateDriver.h"
#include "plugins/driver_packages/ObDrvAcqVideo/tests/FakeMedigatePicture.h"

namespace orbenta::ObDrvAcqVideo {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TScopedProgramList;
using testing_support::WriteWholeFile;

// The uninstall entries: another program's first, then Medigate's, named in capitals.
std::string UninstallEntries(const std::string& InstallLocation)
{
    return "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Viewer]\r\nDisplayName=Viewer\r\n"
           "InstallLocation=/opt/viewer\r\n"
           "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\{5B1E0F2A}]\r\nDisplayName=DEMEDI\r\n"
           "InstallLocation=" + InstallLocation + "\r\n";
}

class MedigateDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::create_directories(registry_);
        fs::create_directories(images_);
        fs::create_directories(root_.PathOf("demedi"));
        // The copy's path is unique to this test, so FindOwnProgramProcess(program_) finds this
        // test's process and not one started from another folder.
        fs::copy_file(OB_FAKE_MEDIGATE, program_);
        fs::permissions(program_, fs::perms(0755));
        SetRegistry(UninstallEntries(root_.PathOf("demedi")), "[Software\\DIGIRAY_SCAN]\r\nDIR_TEMP=" + images_ + "\r\n");
        watcher_.OnNewImage = [this](TMedigateDriver&, const std::string& File) { reported_.push_back(File); };
        watcher_.OnFinished = [this](TMedigateDriver&) { ++finished_; };
    }
    void TearDown() override
    {
        // Stop leaves the program running, so the loop below has to end it. Stopping first also
        // keeps the handlers quiet while the processes are killed.
        watcher_.Stop();
        for (pid_t pid; (pid = FindOwnProgramProcess(program_)) != 0;) {
            ::kill(pid, SIGKILL);
            // Waits for the killed process to vanish before the next search; if it is still found
            // after the wait, the loop kills it again.
            orbenta::testing::ProcessEventsUntil([&] { return FindOwnProgramProcess(program_) != pid; });
        }
    }
    // Replaces both files whole: an empty string leaves that half of the registry without entries,
    // so a caller passes everything it wants kept.
    void SetRegistry(const std::string& LocalMachine, const std::string& CurrentUser)
    {
        WriteWholeFile(registry_ + "/HKEY_LOCAL_MACHINE.ini", LocalMachine);
        WriteWholeFile(registry_ + "/HKEY_CURRENT_USER.ini", CurrentUser);
    }
    int Starts() const { return test::FakeMedigateStarts(record_); }
    // Appends, so a second call with the same name makes the file grow, as a program still writing
    // it would.
    void WriteImage(const std::string& Name, const std::string& Bytes)
    {
        std::ofstream(images_ + "/" + Name, std::ios::binary | std::ios::app) << Bytes;
    }
    // Two looks: a file must stand still from one to the next.
    std::vector<std::string> TwoPolls()
    {
        // Drops earlier reports, so the result holds only what these two looks found.
        reported_.clear();
        watcher_.Poll();
        watcher_.Poll();
        return reported_;
    }
    std::vector<std::string> Errors() const { return core_.LogsAt(3); }

    // Declared first because the paths below are built from it; being destroyed last, the folder
    // outlives the members that use it.
    testing_support::TTempFolder root_{"medigate"};
    const std::string registry_ = root_.PathOf("registry");
    const std::string images_ = root_.PathOf("images");
    const std::string program_ = root_.PathOf("demedi") + "/Medigate.exe";
    const std::string record_ = root_.PathOf("record.txt");
    TScopedEnv registryEnv_{"ORBENTA_REGISTRY_DIR", registry_};
    TScopedEnv recordEnv_{test::FakeMedigateRecordVariable, record_};
    TScopedEnv scriptEnv_{test::FakeMedigateScriptVariable, std::nullopt};
    TScopedProgramList programs_{root_.PathOf("admin"), {}};
    TCoreTestDouble core_;
    TMedigateDriver watcher_;
    std::vector<std::string> reported_;
    int finished_ = 0;
};

TEST_F(MedigateDriverTest, TheProgramIsTheFirstUninstallEntryNamedDemediInAnyLetterCase)
{
    EXPECT_EQ(program_, FindMedigateProgram());
    // "Demedix" begins with the wanted name but is not equal to it, so the whole display name must
    // match, not just its start.
    SetRegistry("[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Viewer]\r\nDisplayName=Demedix\r\n", "");
    EXPECT_EQ("", FindMedigateProgram());
}

TEST_F(MedigateDriverTest, EachMissingPieceIsNamedInItsOrderAndNothingStarts)
{
    // Allowed, so that each refusal below comes from the missing piece and not from the program
    // list.
    programs_.Allow(program_);
    const std::string user = "[Software\\DIGIRAY_SCAN]\r\nDIR_TEMP=" + images_ + "\r\n";
    const struct {
        std::string LocalMachine, CurrentUser, Error;
    } cases[] = {
        {"", user, "Medigate is not found"},
        {UninstallEntries(root_.PathOf("nowhere")), user, "Medigate is not found: " + root_.PathOf("nowhere") + "/Medigate.exe"},
        {UninstallEntries(root_.PathOf("demedi")), "", "Medigate temp directory is not defined"},
        {UninstallEntries(root_.PathOf("demedi")), "[Software\\DIGIRAY_SCAN]\r\nDIR_TEMP=" + root_.PathOf("gone") + "\r\n",
         "Medigate temp directory does not exist: " + root_.PathOf("gone")},
    };
    // Each case supplies what the one before lacked: no uninstall entry, an entry whose folder has
    // no program, no user key, then a key naming a folder that does not exist. A new core and
    // watcher per case keep the logged errors apart, so exactly one line is expected.
    for (const auto& c : cases) {
        SetRegistry(c.LocalMachine, c.CurrentUser);
        TCoreTestDouble core;
        TMedigateDriver watcher;
        EXPECT_FALSE(watcher.Start()) << c.Error;
        EXPECT_FALSE(watcher.IsRunning());
        EXPECT_EQ(std::vector<std::string>{c.Error}, core.LogsAt(3));
    }
    EXPECT_EQ(0, Starts());
}

TEST_F(MedigateDriverTest, AProgramOffTheAdministratorsListIsNotStarted)
{
    // Registry, program and image folder are all in place here; only the empty program list stands
    // in the way.
    EXPECT_FALSE(watcher_.Start());
    EXPECT_FALSE(watcher_.IsRunning());
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(1u, errors.size());
    // Only the beginning is compared; the rest of the message is printed if the check fails.
    EXPECT_TRUE(errors[0].starts_with("Error creating process \"" + program_ + "\": The program")) << errors[0];
    EXPECT_EQ(0, Starts());
}

TEST_F(MedigateDriverTest, StartedOnceEachSettledDicomFileIsReportedOncePerStart)
{
    programs_.Allow(program_);
    ASSERT_TRUE(watcher_.Start()) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(watcher_.IsRunning());
    const pid_t pid = watcher_.ProcessId();
    ASSERT_NE(0, pid);
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return Starts() == 1; }));
    ASSERT_TRUE(watcher_.Start()) << "a second start confirms the running link";
    EXPECT_EQ(pid, watcher_.ProcessId());

    testing_support::TTempFolder elsewhere("medigate-elsewhere");
    // The link's target has the same kind of content as the accepted files and lies outside the
    // folder, so only its being a link can keep it out. The directory, the hidden file and the
    // text file below each differ from an accepted file in one way too.
    fs::create_symlink(elsewhere.WriteFile("other.dcm", "DICM"), images_ + "/link.dcm");
    fs::create_directories(images_ + "/folder.dcm");
    WriteImage(".hidden.dcm", "DICM");
    WriteImage("notes.txt", "DICM");
    WriteImage("a.dcm", "DICM a");
    WriteImage("B.DCM", "DICM b");
    std::vector<std::string> reported = TwoPolls();
    // The order of reports is not part of the check. After sorting, "B.DCM" comes before "a.dcm"
    // because capitals have the lower character codes.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ((std::vector<std::string>{images_ + "/B.DCM", images_ + "/a.dcm"}), reported);
    EXPECT_TRUE(TwoPolls().empty()) << "once, though they stay in the folder";

    // Medigate still writes: the file waits until it stood still.
    WriteImage("c.dcm", "DICM half");
    // The looks are made singly because the file must grow between them. The first sees 9 bytes
    // and the second 22, so neither may report it; the third sees 22 again and does.
    reported_.clear();
    watcher_.Poll();
    WriteImage("c.dcm", " and the rest");
    watcher_.Poll();
    EXPECT_TRUE(reported_.empty());
    watcher_.Poll();
    EXPECT_EQ(std::vector<std::string>{images_ + "/c.dcm"}, reported_);

    // Stopped, the program goes on; the next start adopts it and reports the files again.
    watcher_.Stop();
    EXPECT_FALSE(watcher_.IsRunning());
    EXPECT_EQ(pid, FindOwnProgramProcess(program_));
    ASSERT_TRUE(watcher_.Start());
    EXPECT_EQ(pid, watcher_.ProcessId());
    // a.dcm, B.DCM and c.dcm: the new start has forgotten what was reported before Stop.
    EXPECT_EQ(3u, TwoPolls().size());
    EXPECT_EQ(1, Starts());
    // Stopping the link does not count as the program's end, so OnFinished has not been called.
    EXPECT_EQ(0, finished_);
    // The message after << is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(MedigateDriverTest, ARunningMedigateIsAdoptedAndItsEndSeenByTheNextLook)
{
    // Started before the link and not on the list: adopted all the same, as nothing is started.
    ASSERT_EQ(0, StartProcess(TProcessCommand{program_, {}}, ""));
    // StartProcess may return before the process can be found by its path, and Start would then
    // have nothing to adopt.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return FindOwnProgramProcess(program_) != 0; }));
    const pid_t pid = FindOwnProgramProcess(program_);
    ASSERT_TRUE(watcher_.Start()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(pid, watcher_.ProcessId());
    watcher_.Poll();
    EXPECT_EQ(0, finished_);

    ::kill(pid, SIGTERM);
    // The process must be gone before the next look, or that look could still find it running and
    // report no end.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return FindOwnProgramProcess(program_) == 0; }));
    watcher_.Poll();
    EXPECT_EQ(1, finished_);
    EXPECT_FALSE(watcher_.IsRunning());
    // The one start is the test's own; the link added none.
    EXPECT_EQ(1, Starts());
}

TEST_F(MedigateDriverTest, TheTimerLooksByItselfAndAHandlerStoppingTheLinkEndsTheLook)
{
    programs_.Allow(program_);
    // Both files are there before the link starts, so a single look can meet both and the
    // handler's Stop falls between them.
    WriteImage("a.dcm", "DICM a");
    WriteImage("b.dcm", "DICM b");
    // Replaces the handler from SetUp and calls Stop from inside the look that is reporting the
    // file.
    watcher_.OnNewImage = [this](TMedigateDriver& Sender, const std::string& File) {
        reported_.push_back(File);
        Sender.Stop();
    };
    ASSERT_TRUE(watcher_.Start()) << ::testing::PrintToString(Errors());
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !reported_.empty(); }, std::chrono::seconds(10)));
    // The condition is never true, so events are handled for the full 1.5 seconds, time in which a
    // timer still running could report the second file.
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    // Either file may come first, so only the number of reports is checked.
    EXPECT_EQ(1u, reported_.size());
    EXPECT_FALSE(watcher_.IsRunning());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqVideo
