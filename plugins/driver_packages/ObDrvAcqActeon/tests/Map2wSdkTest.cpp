// The climb of the MAP2W launcher with the stand-in program in the vendor folder: launching once
// with the image folder prepared, using a MAP2W that runs on, reporting images on its ticks, the
// grace time after the user closed MAP2W, and the errors that keep it from starting.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wSdk.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

class Map2wSdkTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: record_ needs scratch_, and env_ needs
    // record_, so these must keep their order below.
    Map2wSdkTest() : data_("acteon-data"), scratch_("acteon-run"), record_(scratch_.PathOf("argv")), env_("FAKE_MAP2W_RECORD", record_) {}

    void SetUp() override
    {
        // Also called by hand between the cases of ErrorsKeepItFromStarting, so it has to restore
        // a complete installation whatever was removed or added.
        fs::remove_all(Root());
        fs::create_directories(Root());
        fs::copy_file(OB_FAKE_MAP2W, Root() / Map2wProgramName, fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // Ended here while the hooks' targets still exist. log_, errors_ and images_ are declared
        // after sdk_ and would otherwise be destroyed before it.
        sdk_.reset();
        fs::remove_all(fs::path(VendorSdkFolder(Map2wSdkName)).parent_path());
    }

    static fs::path Root() { return VendorSdkFolder(Map2wSdkName); }

    TMap2wSdk& Sdk()
    {
        // After sdk_.reset() the next call makes a fresh launcher, so settings such as SdkPath
        // must be set again.
        if (!sdk_) {
            sdk_ = std::make_unique<TMap2wSdk>(
                TMap2wHooks{[this](const std::string& line) { log_.push_back(line); },
                            [this](const std::string& text) { errors_.push_back(text); }, [this] { return now_; },
                            [this](bool on) { timer_ = on; }},
                data_.Path().string());
            // Stores a copy, so the checks do not depend on how long the launcher keeps its own
            // object.
            sdk_->OnImage = [this](const TImageInfo& info) { images_.push_back(info); };
        }
        return *sdk_;
    }

    // An empty result means that no record appeared within about 5 s, which is why tests assert
    // that it is not empty.
    std::vector<std::string> WaitForRecord()
    {
        for (int i = 0; i < 250 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool Logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }

    TTempFolder data_;
    TTempFolder scratch_;
    std::string record_;
    TScopedEnv env_;
    std::unique_ptr<TMap2wSdk> sdk_;
    std::vector<std::string> log_;
    std::vector<std::string> errors_;
    std::vector<TImageInfo> images_;
    // The launcher's clock. It stands still between ticks unless a test adds to it.
    int64_t now_ = 1000;
    // The last on or off the launcher asked for.
    bool timer_ = false;
};

TEST_F(Map2wSdkTest, LaunchedOnceWithThePreparedFolderAndUsedOn)
{
    const std::string folder = data_.PathOf("Orbenta/Acteon/PsPix-2") + "/";
    fs::create_directories(folder);
    // Put there before the start, to show that Start empties a folder that already exists.
    std::ofstream(folder + "old.bmp") << "left from before";
    Sdk().Doctor = "DENT_NAME";
    Sdk().Patient = "Ann \"Bo\"";
    // Host language 9 gives id 1033, which is 0x409: hence "/lang 409" below and "English" in the
    // log.
    Sdk().Language = Map2wLanguageId(9);
    Sdk().Start();
    ASSERT_EQ(Sdk().State(), TMap2wState::msMonitoringFolder) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_TRUE(timer_);
    EXPECT_EQ(WaitForRecord(), (std::vector<std::string>{"/image_path", folder, "/lang", "409", "/doctor", "DENT_NAME",
                                                          "/patient", "Ann Bo", "/output16"}));
    EXPECT_FALSE(fs::exists(folder + "old.bmp"));
    EXPECT_TRUE(Logged("MAP2W state changed from 'msStarting' to 'msStarted'"));
    EXPECT_TRUE(Logged("Language: English"));

    // A second acquisition while MAP2W runs: no second launch.
    fs::remove(record_);
    Sdk().Start();
    EXPECT_EQ(Sdk().State(), TMap2wState::msMonitoringFolder);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record_));

    // An image: reported on the tick after it stood still, once; other files ignored.
    std::ofstream(folder + "img1.nfo") << "[acquisition]\nwidth=3\nheight=2\nPixelWidth=0.03\nFile16=img1.raw\n";
    std::ofstream(folder + "img1.raw") << "pixels";
    Sdk().OnTimer();
    EXPECT_TRUE(images_.empty());
    Sdk().OnTimer();
    ASSERT_EQ(images_.size(), 1U);
    EXPECT_EQ(images_[0].FileName, "img1.nfo");
    EXPECT_EQ(images_[0].Width, 3);
    EXPECT_TRUE(Logged("Found image " + folder + "img1.nfo"));
    // The file gives no PixelHeight, so the log shows 0 for it.
    EXPECT_TRUE(Logged("PixW/PixH: 0.03/0"));
    Sdk().OnTimer();
    EXPECT_EQ(images_.size(), 1U);
    EXPECT_EQ(Sdk().State(), TMap2wState::msMonitoringFolder);
    EXPECT_TRUE(timer_);

    Sdk().Stop();
    EXPECT_EQ(Sdk().State(), TMap2wState::msNone);
    EXPECT_TRUE(Logged("MAP2W closed"));
    // Checked without waiting: the process must be gone by the time Stop returns.
    EXPECT_EQ(FindRunningMap2w((Root() / Map2wProgramName).string()), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Map2wSdkTest, MAP2WClosedByTheUserIsWatchedForTheGraceTime)
{
    Sdk().Start();
    ASSERT_EQ(Sdk().State(), TMap2wState::msMonitoringFolder);
    ASSERT_FALSE(WaitForRecord().empty());
    const pid_t pid = FindRunningMap2w((Root() / Map2wProgramName).string());
    ASSERT_NE(pid, 0);
    ::kill(pid, SIGTERM);
    // The tick below must find the process gone, or it would go on monitoring as before.
    for (int i = 0; i < 250 && FindRunningMap2w((Root() / Map2wProgramName).string()) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    Sdk().OnTimer();
    EXPECT_EQ(Sdk().State(), TMap2wState::msStoppingMonitoring);
    EXPECT_TRUE(timer_);
    // The grace time began at the tick above, with the clock at 1000. At 2999 it still runs; the 1
    // added below makes 3000, a full 2000, and ends it.
    now_ += 1999;
    Sdk().Stop();  // changes nothing in the grace time
    Sdk().OnTimer();
    EXPECT_EQ(Sdk().State(), TMap2wState::msStoppingMonitoring);
    now_ += 1;
    Sdk().OnTimer();
    EXPECT_EQ(Sdk().State(), TMap2wState::msNone);
    EXPECT_FALSE(timer_);

    // The next acquisition launches MAP2W again.
    fs::remove(record_);
    // The old record was removed first, so the one read below can only come from this launch.
    Sdk().Start();
    EXPECT_EQ(Sdk().State(), TMap2wState::msMonitoringFolder);
    EXPECT_FALSE(WaitForRecord().empty());
}

TEST_F(Map2wSdkTest, ErrorsKeepItFromStarting)
{
    struct TCase {
        const char* what;
        std::function<void()> arrange;
        std::string sdkPath;
        std::string error;
        TMap2wState state;
    };
    const std::string root = Root().string();
    const TCase cases[] = {
        {"no program", [] { fs::remove(Root() / Map2wProgramName); }, "",
         "Acteon PSPIX-2 SDK not found (" + root + "/MAP2W).\r\n\r\nThe Acteon SDK must be installed before you can used PSPIX-2.",
         TMap2wState::msNone},
        {"release folder without the program", [] { fs::create_directory(Root() / "v2"); }, "v2",
         "Acteon PSPIX-2 SDK does not exist: " + root + "/v2/MAP2W", TMap2wState::msNone},
        {"image folder taken by a file",
         [this] {
             // SetUp does not clean the data folder, so this file stays for whatever follows. The
             // case therefore comes last.
             fs::create_directories(data_.PathOf("Orbenta/Acteon"));
             std::ofstream(data_.PathOf("Orbenta/Acteon/PsPix-2")) << "x";
         },
         "", "Error creating PsPix2 images folder: " + data_.PathOf("Orbenta/Acteon/PsPix-2") + "/", TMap2wState::msNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Order matters: restore the installation, drop the old launcher and its errors, then
        // arrange the fault, and only then start.
        SetUp();
        sdk_.reset();
        errors_.clear();
        c.arrange();
        Sdk().SdkPath = c.sdkPath;
        Sdk().Start();
        EXPECT_EQ(Sdk().State(), c.state);
        // Exactly one message, so a failure is neither reported twice nor followed by a second
        // error.
        EXPECT_EQ(errors_, std::vector<std::string>{c.error});
        EXPECT_FALSE(timer_);
        EXPECT_FALSE(fs::exists(record_));
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqActeon
