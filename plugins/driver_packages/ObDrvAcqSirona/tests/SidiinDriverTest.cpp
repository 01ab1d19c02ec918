// The SIDIIN exchange against the stand-in for the SIDIIN program in the installation's vendor
// folder sidiin: what the program is started with and told in "sidiin_in.ini", the image it
// leaves, its errors and the one retry after error 19, the pause between acquisitions on the
// driver's clock, the private exchange folder and the folders a setting may name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/system/Processes.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using Clock = std::chrono::steady_clock;

std::string ReadText(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SidiinDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::create_directories(Root());
        // Overwriting lets a run start even if an earlier one ended without its TearDown.
        fs::copy_file(OB_FAKE_SIDIIN, Root() / SidiinProgramName, fs::copy_options::overwrite_existing);
        driver_.ShowError = [this](const std::string& Text) { errors_.push_back(Text); };
        driver_.Clock = [this] { return now_; };
        // Moves now_ on by the requested time, so the driver sees the pause as having passed
        // without the test waiting.
        driver_.Sleep = [this](std::chrono::milliseconds Ms) {
            sleeps_.push_back(Ms);
            now_ += Ms;
        };
        driver_.OnImage = [this](TSironaSidiinDriver&, const std::string& File, const std::string& Type) {
            images_.push_back(File + " " + Type);
        };
        driver_.OnStateChanged = [this](TSironaSidiinDriver&, int32_t Old, int32_t New) {
            states_.push_back(SidiinStateName(Old) + ">" + SidiinStateName(New));
        };
        // The folder is not created here: the driver has to make it, and one test puts a link at
        // this path instead.
        driver_.DataPath = temp_.PathOf("exchange");
        driver_.ImageType = "XI";
        // A bare number, not a real window. It comes back in the program's arguments padded to
        // eight digits, 0x0000ABCD.
        driver_.ParentWnd = 0xABCD;
    }
    void TearDown() override
    {
        // Zero means there is no server left to end. The check matters because kill with process
        // number 0 signals the test's own process group.
        if (server_ != 0) {
            ::kill(server_, SIGKILL);
            ::waitpid(server_, nullptr, 0);
        }
        // The vendor folder lies outside temp_, so it is not cleaned up with it. The parent goes
        // too, and with it whatever else is in there.
        fs::remove_all(Root().parent_path());
    }

    static fs::path Root() { return VendorSdkFolder(SidiinSdkName); }
    // A SidiinServer of this user in the SIDIIN folder: a program that waits.
    void StartServer()
    {
        fs::copy_file("/bin/sleep", Root() / SidiinServerName);
        // The program waits 60 seconds unless it is ended. A failure here leaves this helper but
        // not the calling test.
        ASSERT_EQ(0, SpawnProcess({(Root() / SidiinServerName).string(), {"60"}}, "", {}, server_));
        // Waits up to 100 times 20 ms, two seconds in all, until the process can be found by its
        // path, as the driver will have to find it.
        for (int i = 0; i < 100 && FindProgramProcess((Root() / SidiinServerName).string(), true, false, true) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void Answers(const std::string& Lines) { std::ofstream(answers_) << Lines; }
    // One line for each program start; the list is empty if nothing was started.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The paths and variables below are built from this folder in declaration order, so it has to
    // stay in front of them.
    TTempFolder temp_{"sidiin"};
    std::string record_ = temp_.PathOf("record");
    std::string answers_ = temp_.PathOf("answers");
    TScopedEnv recordEnv_{"FAKE_SIDIIN_RECORD", record_};
    TScopedEnv answersEnv_{"FAKE_SIDIIN_ANSWERS", answers_};
    TSironaSidiinDriver driver_{std::make_unique<TSironaSidiinExeLauncher>()};
    // Starts an hour after the clock's epoch, so the test's time is not itself the zero value.
    Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
    std::vector<std::string> errors_;
    std::vector<std::string> images_;
    std::vector<std::string> states_;
    std::vector<std::chrono::milliseconds> sleeps_;
    pid_t server_ = 0;
};

TEST_F(SidiinDriverTest, TheProgramGetsTheExchangeFolderAndWindowAsArgumentsAndTheImageComesBack)
{
    // A semicolon, quotes and a shell command in the name must reach the input file as plain text,
    // unchanged.
    driver_.LastName = "Berg; rm -rf \"x\"";
    driver_.FirstName = "Anna";
    driver_.PatientId = "P-17";
    driver_.BirthDate = "19800517";
    ASSERT_TRUE(driver_.Acquire()) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_TRUE(errors_.empty());
    const std::string folder = temp_.PathOf("exchange");
    // Comparing the whole list also proves that there was one start with exactly two arguments.
    EXPECT_EQ(std::vector<std::string>{"[/datapath=" + folder + "][/parentwnd=0x0000ABCD]"}, Recorded());
    EXPECT_EQ(std::vector<std::string>{folder + "/Img_XI.tif XI"}, images_);
    EXPECT_EQ((std::vector<std::string>{"sstStopped>sstPreparing", "sstPreparing>sstAcquiring",
                                        "sstAcquiring>sstStopped"}),
              states_);
    const std::string input = ReadText(record_ + ".in");
    // The line break is part of the search, so a value with anything after it does not match.
    for (const char* line : {"fDoAutoPostProc=1", "fAssure8Bit=0", "FileFormat=TIF", "LastName=Berg; rm -rf \"x\"",
                             "FirstName=Anna", "BirthDate=19800517", "ID=P-17", "Type=XI"})
        EXPECT_NE(std::string::npos, input.find(std::string(line) + "\r\n")) << line << "\n" << input;
    EXPECT_EQ(std::string::npos, input.find("ImageDataPath")) << input;

    // Without the parent window the switch is left out.
    driver_.PassParentWnd = false;
    ASSERT_TRUE(driver_.Acquire());
    // Entry 1 is the second start; at() throws if that start did not happen.
    EXPECT_EQ("[/datapath=" + folder + "]", Recorded().at(1));
}

TEST_F(SidiinDriverTest, AnImageFolderOfItsOwnIsNamedAndEmptiedOfOldImages)
{
    const std::string images = temp_.PathOf("images");
    fs::create_directories(images);
    // The upper-case ending shows that old images are recognised whatever the case of their
    // suffix.
    std::ofstream(images + "/old.TIF") << "x";
    std::ofstream(images + "/keep.txt") << "x";
    // Has an image suffix but is a link. Its target is not created in this test, so exists() would
    // be false, and the check below asks for the link itself.
    fs::create_symlink(temp_.PathOf("answers"), images + "/link.bmp");
    driver_.ImagePath = images;
    ASSERT_TRUE(driver_.Acquire());
    EXPECT_NE(std::string::npos, ReadText(record_ + ".in").find("ImageDataPath=" + images + "\r\n"));
    EXPECT_EQ(std::vector<std::string>{images + "/Img_XI.tif XI"}, images_);
    EXPECT_FALSE(fs::exists(images + "/old.TIF"));
    EXPECT_TRUE(fs::exists(images + "/keep.txt"));
    // A link is never followed nor removed.
    EXPECT_TRUE(fs::is_symlink(images + "/link.bmp"));
}

TEST_F(SidiinDriverTest, ErrorsOfTheOutputFileAreShownUnlessTheUserAborted)
{
    const struct {
        const char* Answer;
        std::vector<std::string> Errors;
    } cases[] = {
        {"error 1 Abort", {}},
        {"error abc Broken", {}},
        {"error 7 Sensor busy", {"7: Sensor busy\r\nfake"}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        errors_.clear();
        Answers(std::string(c.Answer) + "\n");
        EXPECT_FALSE(driver_.Acquire());
        EXPECT_EQ(c.Errors, errors_);
        EXPECT_TRUE(images_.empty());
        EXPECT_EQ(sstStopped, driver_.State());
    }
}

TEST_F(SidiinDriverTest, Error19EndsTheUsersSidiinServerOnceAndTriesAgain)
{
    StartServer();

    // The first start gets the error. The driver then ends the server, pauses for 1000 ms and
    // starts the program again, which gets the image.
    Answers("error 19 No x-ray component\nimage 40 30\n");
    EXPECT_TRUE(driver_.Acquire());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(2u, Recorded().size());
    EXPECT_EQ(1u, images_.size());
    int status = 0;
    // The server is a child of the test, so waitpid both collects it and tells how it ended: by
    // SIGTERM, not by running out its time.
    ASSERT_EQ(server_, ::waitpid(server_, &status, 0));
    // The process number is released by now and may be given to another process, so TearDown must
    // not signal it.
    server_ = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Searches instead of comparing the list, so other pauses may stand beside this one.
    EXPECT_NE(sleeps_.end(), std::find(sleeps_.begin(), sleeps_.end(), std::chrono::milliseconds(1000)));

    // Without a server there is nothing to end: no second attempt, the error shows.
    errors_.clear();
    images_.clear();
    // The image line would be reached only by a second attempt. The total of three starts, two
    // from above and one here, shows there was none.
    Answers("error 19 No x-ray component\nimage 40 30\n");
    EXPECT_FALSE(driver_.Acquire());
    EXPECT_EQ(std::vector<std::string>{"19: No x-ray component\r\nfake"}, errors_);
    EXPECT_EQ(3u, Recorded().size());
}

TEST_F(SidiinDriverTest, Error19TwiceShowsTheErrorAfterTheOneRetry)
{
    StartServer();
    // The third answer would succeed, so a second retry would turn the expected failure into an
    // image.
    Answers("error 19 No x-ray component\nerror 19 Still none\nimage 40 30\n");
    EXPECT_FALSE(driver_.Acquire());
    EXPECT_EQ(std::vector<std::string>{"19: Still none\r\nfake"}, errors_);
    EXPECT_EQ(2u, Recorded().size());
}

TEST_F(SidiinDriverTest, TheNextAcquisitionWaitsForTheRestOfThePause)
{
    ASSERT_TRUE(driver_.Acquire());
    EXPECT_TRUE(sleeps_.empty());
    // 500 ms of the 2000 ms pause have passed, so the driver has to sleep for the remaining 1500
    // ms.
    now_ += std::chrono::milliseconds(500);
    ASSERT_TRUE(driver_.Acquire());
    EXPECT_EQ(std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1500)}, sleeps_);
    // 2500 ms is longer than the whole pause, so no sleep may follow.
    now_ += std::chrono::milliseconds(2500);
    sleeps_.clear();
    ASSERT_TRUE(driver_.Acquire());
    EXPECT_TRUE(sleeps_.empty());
}

TEST_F(SidiinDriverTest, WithoutDataPathTheExchangeIsAPrivateFolderOfTheTempFolder)
{
    // Puts the driver's temporary folder below the test's own; the old value returns at the end of
    // the test.
    TScopedEnv cache("XDG_CACHE_HOME", temp_.PathOf("cache"));
    driver_.DataPath.clear();
    ASSERT_TRUE(driver_.Acquire()) << (errors_.empty() ? "" : errors_[0]);
    const fs::path folder = driver_.ResolvedDataPath();
    EXPECT_EQ("Sirona", folder.parent_path().filename());
    EXPECT_EQ("sidiin", folder.filename());
    EXPECT_EQ(fs::path(temp_.PathOf("cache")) / "Orbenta/tmp/Sirona/sidiin", folder);
    struct stat st {};
    ASSERT_EQ(0, ::stat(folder.c_str(), &st));
    // The mask drops the file type bits. 0700 gives the folder to its owner alone.
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    EXPECT_EQ("[/datapath=" + folder.string() + "][/parentwnd=0x0000ABCD]", Recorded().at(0));
}

TEST_F(SidiinDriverTest, AnExchangeFolderSettingKeepsAVariableThatIsNotSet)
{
    ::unsetenv("OB_SIDIIN_NOT_SET");
    TScopedEnv set("OB_SIDIIN_SET", temp_.PathOf("set"));
    // The name between percent signs that is set gets replaced. The other stays as literal text
    // and becomes a folder name, percent signs included.
    driver_.DataPath = "%OB_SIDIIN_SET%/%OB_SIDIIN_NOT_SET%";
    ASSERT_TRUE(driver_.Acquire()) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(temp_.PathOf("set") + "/%OB_SIDIIN_NOT_SET%", driver_.ResolvedDataPath());
    EXPECT_TRUE(fs::is_directory(temp_.PathOf("set") + "/%OB_SIDIIN_NOT_SET%"));
}

TEST_F(SidiinDriverTest, AnExchangeFolderThatIsALinkIsRefused)
{
    fs::create_directories(temp_.PathOf("elsewhere"));
    // The target is a proper folder, so being a link is the one thing that can make the driver
    // refuse it.
    fs::create_symlink(temp_.PathOf("elsewhere"), temp_.PathOf("exchange"));
    EXPECT_FALSE(driver_.Acquire());
    ASSERT_EQ(1u, errors_.size());
    // Position 0 means the text starts this way; the reason that follows is left open.
    EXPECT_EQ(0u, errors_[0].find("Error checking Sidiin data directory (" + temp_.PathOf("exchange") + "): "))
        << errors_[0];
    // No record file means the program was not started.
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(SidiinDriverTest, TheProgramComesOnlyFromTheInstallationsSidiinFolder)
{
    // The first folder lies elsewhere, the second starts with the right path but climbs out of it,
    // and the third is a relative name taken below the installation's folder, where the program is
    // still absent.
    const struct {
        std::string Folder;
        std::string Error;
    } cases[] = {
        {temp_.PathOf("own"), "Sidiin folder is not part of the installation (" + Root().string() + "): " +
                                  temp_.PathOf("own")},
        {(Root() / ".." / "..").string(), "Sidiin folder is not part of the installation (" + Root().string() +
                                              "): " + (Root() / ".." / "..").string()},
        {"v2", "Sidiin not found: " + (fs::canonical(Root()) / "v2" / SidiinProgramName).string()},
    };
    fs::create_directories(temp_.PathOf("own"));
    fs::copy_file(OB_FAKE_SIDIIN, temp_.PathOf("own/sidiin"));
    fs::create_directories(Root() / "v2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        errors_.clear();
        driver_.SidiinFolder = c.Folder;
        EXPECT_FALSE(driver_.Acquire());
        EXPECT_EQ(std::vector<std::string>{c.Error}, errors_);
    }
    EXPECT_FALSE(fs::exists(record_));

    // A release folder below the installation's is taken.
    fs::copy_file(OB_FAKE_SIDIIN, Root() / "v2" / SidiinProgramName);
    // SidiinFolder still holds "v2" from the last case, and the program now exists there.
    errors_.clear();
    EXPECT_TRUE(driver_.Acquire());
    EXPECT_TRUE(errors_.empty());

    // Without the program at all.
    driver_.SidiinFolder.clear();
    fs::remove(Root() / SidiinProgramName);
    EXPECT_FALSE(driver_.Acquire());
    EXPECT_EQ(std::vector<std::string>{"Sidiin not found: " + (Root() / SidiinProgramName).string()}, errors_);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
