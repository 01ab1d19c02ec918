// The RayScan road against our stand-ins: the RayScan server (a loopback HTTP server of python's,
// scripted and recording what it got) and RayScanS in the vendor folder (recording its argument
// vector and writing the output file). The patient's registration and its errors, the private
// exchange folder, the program allowed to run, the waiting thread and the images handed on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanSdk.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/tests/RayScanServer.h"

namespace orbenta::ObDrvAcqSamsung {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;

// Runs the Qt event loop of the calling thread until Done is true or the time is up, so that calls
// queued for this thread can be delivered while a test waits. Done is asked once more after the
// loop, so a condition met in the last round still counts; it is called many times and must not
// change anything.
bool WaitFor(const std::function<bool()>& Done, std::chrono::seconds Time = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + Time;
    while (!Done() && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

// A file that cannot be opened gives an empty list, so callers that take front() must first know
// that the file was written.
std::vector<std::string> Lines(const std::string& File)
{
    std::vector<std::string> lines;
    std::ifstream in(File);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RayScanSdkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::remove_all(VendorSdkFolder(RayScanSdkName));
        fs::create_directories(VendorSdkFolder(RayScanSdkName));
        fs::copy_file(OB_FAKE_RAYSCANS, InstalledRayScanProgram(), fs::copy_options::overwrite_existing);
        fs::create_directories(folder_.PathOf("record"));
        fs::create_directories(folder_.PathOf("images"));
    }
    void TearDown() override
    {
        // The SDK goes first: its callbacks write to states_, files_ and the other results, which
        // are declared after sdk_ and would otherwise be destroyed before it.
        sdk_.reset();
        // Removes the parent folder of the vendor folder, not just RayScan's own part of it.
        fs::remove_all(fs::path(VendorSdkFolder(RayScanSdkName)).parent_path());
    }

    // Source images for the stand-in, in this order.
    void Images(int Count)
    {
        // The paths are joined with colons and no leading one: Images(2) gives
        // ".../slice1.dcm:.../slice2.dcm".
        std::string list;
        for (int i = 1; i <= Count; ++i) {
            const std::string file = folder_.PathOf("images") + "/slice" + std::to_string(i) + ".dcm";
            testing_support::WriteWholeFile(file, "image " + std::to_string(i));
            list += (list.empty() ? "" : ":") + file;
        }
        // emplace destroys the earlier setting before it makes the new one, so a test may call
        // Images repeatedly without two settings overlapping.
        images_.emplace(std::string("OB_FAKE_RAYSCAN_IMAGES"), list);
    }

    // Each call replaces the SDK, so a reference from an earlier call is dead afterwards. The
    // recorded results are not reset: a test that starts a second run and waits on files_ has to
    // clear it itself.
    TRayScanAlphaPlusSdk& Sdk(int Port)
    {
        sdk_ = std::make_unique<TRayScanAlphaPlusSdk>();
        sdk_->ServerHost = "127.0.0.1";
        sdk_->ServerPort = Port;
        sdk_->OnStateChanged = [this](TRayScanState, TRayScanState New) { states_.push_back(New); };
        // The callback for a single image. It leaves several_ alone, which is how the tests tell
        // the two callbacks apart.
        sdk_->OnImageAcquired = [this](const std::string& File, const std::string& Modality, double X, double Y, TDateTime Time) {
            files_ = {File};
            modality_ = Modality;
            size_ = {X, Y};
            time_ = Time;
        };
        sdk_->OnImagesAcquired = [this](const std::vector<std::string>& Files, TDateTime Time) {
            files_ = Files;
            time_ = Time;
            several_ = true;
        };
        return *sdk_;
    }

    std::string Exchange() const { return TRayScanAlphaPlusSdk::ExchangeFolder(); }
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> texts;
        for (const auto& call : core_.Logs()) texts.push_back(call.Text);
        return texts;
    }

    const TRayScanAlphaPlusSdkParameters patient_{"P-7", "Anna Müller", EncodeDate(1980, 2, 29), "F", "PANO"};
    // The query expected for patient_: the space becomes %20 rather than a plus sign, and the ü
    // its two UTF-8 bytes C3 BC, written %C3%BC. The two constants must be changed together.
    const std::string query_ = "?id=P-7&name=Anna%20M%C3%BCller&birthday=1980-02-29&sex=F";
    TCoreTestDouble core_;
    // Declared before cache_ and record_, whose initialisers call PathOf on it, and therefore
    // destroyed after them.
    testing_support::TTempFolder folder_{"rayscan"};
    TScopedEnv cache_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    TScopedEnv record_{"OB_FAKE_RAYSCAN_DIR", folder_.PathOf("record")};
    std::optional<TScopedEnv> images_;
    std::unique_ptr<TRayScanAlphaPlusSdk> sdk_;
    std::vector<TRayScanState> states_;
    std::vector<std::string> files_;
    std::string modality_;
    std::pair<double, double> size_;
    TDateTime time_ = 0;
    bool several_ = false;
};

TEST_F(RayScanSdkTest, TheRegisteredPatientsImageComesBackWithItsSpacingInMicrometres)
{
    testing_support::TRayScanServer server({"0"});
    Images(1);
    Sdk(server.Port()).StartAcquisition(patient_);
    // The handover needs this thread's event loop, which does not run between the two calls, so
    // the state seen here is the one StartAcquisition left behind.
    EXPECT_EQ(TRayScanState::sprtRayScanStarted, sdk_->State());
    ASSERT_TRUE(WaitFor([&] { return !files_.empty(); })) << "the waiting thread hands the output over";
    EXPECT_EQ((std::vector<std::string>{"/WebAdapter.asmx/InsertPatient" + query_}), server.Requests(1));
    EXPECT_EQ(std::vector<std::string>{Exchange() + "/slice1.dcm"}, files_);
    EXPECT_EQ("PANO", modality_);
    EXPECT_DOUBLE_EQ(100, size_.first);
    EXPECT_DOUBLE_EQ(100, size_.second);
    EXPECT_EQ(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), time_) << "the misspelt element's time";
    EXPECT_FALSE(several_);
    // The whole list is compared, so an extra, missing or repeated state change fails the test as
    // well as a wrong order.
    EXPECT_EQ((std::vector<TRayScanState>{TRayScanState::sprtRayScanStarting, TRayScanState::sprtRayScanStarted,
                                          TRayScanState::sprtLoadingImages, TRayScanState::sprtNone}),
              states_);
    // Started as [program, input file], no shell; the input names the output beside it.
    EXPECT_EQ((std::vector<std::string>{InstalledRayScanProgram(), Exchange() + "/RayScan_in.xml"}),
              Lines(folder_.PathOf("record") + "/argv.txt"));
    const std::string input = testing_support::ReadWholeFile(folder_.PathOf("record") + "/RayScan_in.xml");
    EXPECT_NE(std::string::npos, input.find("<OutPath value=\"" + Exchange() + "/RayScan_out.xml\"")) << input;
    // In the XML input the name stands as plain UTF-8, unlike its percent-encoded form in the
    // request.
    EXPECT_NE(std::string::npos, input.find("<Name value=\"Anna Müller\"")) << input;
    // The folder is the user's own, marked as ours.
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and report the permissions of its
    // target.
    ASSERT_EQ(0, ::lstat(Exchange().c_str(), &st));
    // The mask drops the file type bits and keeps the permissions: 040700 & 0777 is 0700, access
    // for the owner alone.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // The log names the request's path, never the patient's data.
    const std::vector<std::string> log = Logged();
    const std::string path = "InsertPatient: http://127.0.0.1:" + std::to_string(server.Port()) + "/WebAdapter.asmx/InsertPatient";
    // A whole log line must equal the path, so a line with the query appended would not match.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), path));
    for (const std::string& line : log) EXPECT_EQ(std::string::npos, line.find("M%C3%BCller")) << line;
    for (const std::string& line : log) EXPECT_EQ(std::string::npos, line.find("1980")) << line;
}

// With more than one image the SDK calls OnImagesAcquired instead of OnImageAcquired, once for the
// whole list and in the order in which Images named the files.
TEST_F(RayScanSdkTest, SeveralFilesAreHandedOnTogether)
{
    testing_support::TRayScanServer server({"0"});
    Images(3);
    Sdk(server.Port()).StartAcquisition(patient_);
    ASSERT_TRUE(WaitFor([&] { return !files_.empty(); }));
    EXPECT_TRUE(several_);
    EXPECT_EQ((std::vector<std::string>{Exchange() + "/slice1.dcm", Exchange() + "/slice2.dcm", Exchange() + "/slice3.dcm"}),
              files_);
}

TEST_F(RayScanSdkTest, TheServersAnswersDecideWhetherTheProgramStarts)
{
    struct TCase {
        std::vector<std::string> Replies;
        size_t Requests;
        std::string Error;  // empty: the program starts
    };
    // A 5 to InsertPatient means that the patient exists and leads to a second request,
    // EditPatient; "--" parts the replies to the two. The same 5 to EditPatient is an error, and a
    // 3 ends the start after one request. "plain:0" fails although it carries the success code,
    // because the form of the answer is checked too.
    const std::vector<TCase> cases = {
        {{"5", "--", "0"}, 2, ""},
        {{"5", "--", "5"}, 2, "Error modfying patient: Patient already exists"},
        {{"5", "--", "plain:0"}, 2, "Unexpected output from RayScan server (EditPatient)"},
        {{"3"}, 1, "Error inserting patient: Patient birthday is empty"},
        {{"plain:0"}, 1, "Unexpected output from RayScan server (InsertPatient)"},
        {{"text:zero"}, 1, "'zero' is not a valid integer value"},
    };
    for (const TCase& c : cases) {
        std::string joined;
        for (const std::string& r : c.Replies) joined += r + " ";
        SCOPED_TRACE(joined);
        // The file's existence is the sign that the program started, so the one left by an earlier
        // case has to go first.
        fs::remove(folder_.PathOf("record") + "/argv.txt");
        testing_support::TRayScanServer server(c.Replies);
        Images(1);
        std::string error;
        try {
            Sdk(server.Port()).StartAcquisition(patient_);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(c.Error, error);
        const std::vector<std::string> requests = server.Requests(c.Requests);
        // Fatal on a mismatch, because requests[1] is read below when two are expected.
        ASSERT_EQ(c.Requests, requests.size());
        if (c.Requests == 2) {
            EXPECT_EQ("/WebAdapter.asmx/EditPatient" + query_, requests[1]) << "the same query";
        }
        if (c.Error.empty()) {
            // The program is a process of its own and writes its file some time after
            // StartAcquisition returns. Waiting for it here also keeps it from turning up late in
            // the next case, which expects no such file.
            EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_.PathOf("record") + "/argv.txt"); }));
        } else {
            EXPECT_FALSE(fs::exists(folder_.PathOf("record") + "/argv.txt"));
            EXPECT_EQ(TRayScanState::sprtNone, sdk_->State());
        }
    }
}

TEST_F(RayScanSdkTest, ASilentOrMissingServerEndsTheStartWithAnError)
{
    testing_support::TRayScanServer silent({"silent"});
    TRayScanAlphaPlusSdk& sdk = Sdk(silent.Port());
    // Half a second for the request keeps the test short; the server accepts the question and
    // never answers it.
    sdk.TotalTimeoutMs = 500;
    try {
        sdk.StartAcquisition(patient_);
        ADD_FAILURE() << "a silent server must not be waited for";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Timeout")) << e.what();
    }
    EXPECT_FALSE(fs::exists(folder_.PathOf("record") + "/argv.txt"));
    // A port where nobody listens.
    const int closed = [] {
        // The server lives only inside this lambda. Its port number is copied out before the
        // server ends, which gives a port that was valid but is no longer served.
        testing_support::TRayScanServer gone({"0"});
        return gone.Port();
    }();
    EXPECT_THROW(Sdk(closed).StartAcquisition(patient_), std::exception);
}

TEST_F(RayScanSdkTest, StoppingWhileTheServerIsAskedEndsTheRequestAndStartsNothing)
{
    testing_support::TRayScanServer silent({"silent"});
    TRayScanAlphaPlusSdk& sdk = Sdk(silent.Port());
    bool stopped = false;
    // The timer can fire only if StartAcquisition keeps the event loop running while it waits for
    // the answer, so the test also proves that Stop can be reached from the user interface during
    // the request.
    QTimer::singleShot(300, [&] {
        stopped = true;
        sdk.Stop();
    });
    try {
        sdk.StartAcquisition(patient_);
        ADD_FAILURE() << "a stopped request must not go on";
    } catch (const std::exception& e) {
        // Shows that the error came after Stop and not from an earlier failure of the request.
        EXPECT_TRUE(stopped) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("stopped")) << e.what();
    }
    EXPECT_EQ(1u, silent.Requests(1).size());
    EXPECT_FALSE(fs::exists(folder_.PathOf("record") + "/argv.txt"));
    EXPECT_EQ(TRayScanState::sprtNone, sdk.State());
}

TEST_F(RayScanSdkTest, TheExchangeFolderIsEmptiedOnlyWhenItIsOurs)
{
    testing_support::TRayScanServer server({"0"});
    // An output file of an earlier run must not end the new one at once.
    Images(1);
    Sdk(server.Port()).StartAcquisition(patient_);
    ASSERT_TRUE(WaitFor([&] { return !files_.empty(); }));
    testing_support::WriteWholeFile(Exchange() + "/stale.txt", "old");
    // Without this the next wait on files_ would be satisfied by the first run's result.
    files_.clear();
    images_.reset();
    images_.emplace(std::string("OB_FAKE_RAYSCAN_IMAGES"), "");
    Sdk(server.Port()).StartAcquisition(patient_);
    // Checked as soon as the start returns: emptying the folder is part of StartAcquisition, not
    // of the later handover.
    EXPECT_FALSE(fs::exists(Exchange() + "/stale.txt"));
    EXPECT_FALSE(fs::exists(Exchange() + "/slice1.dcm"));
    // The stand-in program's last step puts its output in place: only then is it done with the folder.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Exchange() + "/RayScan_out.xml"); }));
    // Ends the waiting for the output before the test itself removes the folder.
    sdk_.reset();

    // A folder of that name that we did not make stays as it is; so does the target of a link.
    fs::remove_all(Exchange());
    // Made by hand, so it has the right name but not the mark the SDK leaves in its own folder.
    fs::create_directories(Exchange());
    testing_support::WriteWholeFile(Exchange() + "/theirs.txt", "theirs");
    EXPECT_THROW(Sdk(server.Port()).StartAcquisition(patient_), std::exception);
    EXPECT_TRUE(fs::exists(Exchange() + "/theirs.txt"));
    // The folder moves away with its file and a link takes its place, so emptying through the link
    // would delete theirs.txt at its new path.
    fs::rename(Exchange(), folder_.PathOf("elsewhere"));
    fs::create_directory_symlink(folder_.PathOf("elsewhere"), Exchange());
    EXPECT_THROW(Sdk(server.Port()).StartAcquisition(patient_), std::exception);
    EXPECT_TRUE(fs::exists(folder_.PathOf("elsewhere") + "/theirs.txt"));
}

TEST_F(RayScanSdkTest, AProgramOutsideTheInstallationRunsOnlyWhenListed)
{
    testing_support::TRayScanServer server({"0"});
    const std::string other = folder_.PathOf("RayScanS");
    fs::copy_file(OB_FAKE_RAYSCANS, other);
    TRayScanAlphaPlusSdk& sdk = Sdk(server.Port());
    sdk.ExeFn = other;
    try {
        sdk.StartAcquisition(patient_);
        ADD_FAILURE() << "an unlisted program ran";
    } catch (const std::exception& e) {
        EXPECT_EQ("RayScan acquisition program is not allowed: " + other, std::string(e.what()));
    }
    EXPECT_TRUE(server.Requests(0).empty()) << "nothing is sent before the program is known";
    testing_support::TScopedProgramList programs(folder_.PathOf("admin"), {});
    programs.Allow(other);
    Images(1);
    // The same SDK object is used again: a refused program leaves it able to start once the
    // program is listed.
    sdk.StartAcquisition(patient_);
    ASSERT_TRUE(WaitFor([&] { return !files_.empty(); }));
    EXPECT_EQ(other, Lines(folder_.PathOf("record") + "/argv.txt").front());
    // This path is not on the list either, so the message expected below shows that a missing file
    // is reported before the list is consulted.
    sdk.ExeFn = folder_.PathOf("missing");
    try {
        sdk.StartAcquisition(patient_);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ("RayScan acquisition program does not exist: " + folder_.PathOf("missing"), std::string(e.what()));
    }
}

TEST_F(RayScanSdkTest, TheNotificationsKeepTheirTableAndEveryStateChangeIsLogged)
{
    // The port is arbitrary: the test calls SetState and NotificationWndProc directly and starts
    // no acquisition.
    TRayScanAlphaPlusSdk& sdk = Sdk(1);
    struct TCase {
        uint32_t Message;
        uintptr_t WParam;
        TRayScanState Before;
        TRayScanState After;
        std::string Line;  // the line after "NotificationWndProc Msg=<n>"; empty for none
    };
    const std::vector<TCase> cases = {
        {1124, 0, TRayScanState::sprtRayScanStarted, TRayScanState::sprtNone, "ACQ_ERROR"},
        {1125, 0, TRayScanState::sprtRayScanStarted, TRayScanState::sprtNone, "ACQ_CANCEL"},
        {0x8002, 0x103, TRayScanState::sprtNone, TRayScanState::sprtLoadingImages, ""},
        {0x8002, 0x1, TRayScanState::sprtNone, TRayScanState::sprtRayScanStarting, ""},
        {42, 3, TRayScanState::sprtRayScanStarted, TRayScanState::sprtRayScanStarted, ""},
        // No output file: nothing is read, the state stays.
        {1126, 0, TRayScanState::sprtRayScanStarted, TRayScanState::sprtRayScanStarted, "ACQ_FINISH"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        sdk.SetState(c.Before);
        // Counted after SetState, which may log a line of its own; log[before] is then the first
        // line written by the notification.
        const size_t before = Logged().size();
        sdk.NotificationWndProc(c.Message, c.WParam);
        EXPECT_EQ(c.After, sdk.State());
        const std::vector<std::string> log = Logged();
        ASSERT_LT(before, log.size());
        EXPECT_EQ("NotificationWndProc Msg=" + std::to_string(c.Message), log[before]);
        if (!c.Line.empty()) {
            ASSERT_LT(before + 1, log.size());
            EXPECT_EQ(c.Line, log[before + 1]);
        }
    }
    // The last case leaves the state at sprtRayScanStarted. Going to sprtNone first gives the next
    // change a known old state for the log line.
    sdk.SetState(TRayScanState::sprtNone);
    sdk.SetState(TRayScanState::sprtRayScanStarting);
    EXPECT_EQ("RayScan state changed from 'sprtNone' to 'sprtRayScanStarting'", Logged().back());
    // A value without a name is given as its number.
    EXPECT_EQ("7", RayScanStateName(static_cast<TRayScanState>(7)));
}

TEST(RayScanWaitingThread, HandsOverOnTheReceiversThreadOrNeverOnceStopped)
{
    orbenta::testing::TestApp();
    testing_support::TTempFolder folder("rayscan-wait");
    const std::string file = folder.PathOf("RayScan_out.xml");
    QObject receiver;
    int found = 0;
    // A default id stands for no thread, so the comparison at the end fails if the callback has
    // not set it.
    std::thread::id on;
    {
        TWaitForAcquisitionThread stopped(&receiver, file, [&] { ++found; });
        // The file is written only after the thread has ended, so the thread cannot have found it
        // before the stop.
        stopped.StopAndWait();
        testing_support::WriteWholeFile(file, "<RAYSCAN/>");
        QApplication::processEvents(QEventLoop::AllEvents, 1500);
        // The condition is never true, so this runs the event loop for the full two seconds and
        // would deliver a handover that was still queued.
        WaitFor([] { return false; }, std::chrono::seconds(2));
    }
    EXPECT_EQ(0, found) << "a stopped thread hands nothing over";
    // The file already exists here, so the thread finds it without further help. The object is
    // declared last and destroyed first, while receiver, found and on are still there for its
    // callback.
    TWaitForAcquisitionThread waiting(&receiver, file, [&] {
        ++found;
        on = std::this_thread::get_id();
    });
    ASSERT_TRUE(WaitFor([&] { return found == 1; }));
    EXPECT_EQ(std::this_thread::get_id(), on);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSamsung
