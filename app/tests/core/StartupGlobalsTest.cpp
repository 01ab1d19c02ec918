// The work folder and the fitting and date helpers of the start-up globals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/CoreStages.h"
#include "app/core/ObAppCore.h"
#include "app/core/ProgramVersion.h"
#include "app/core/StartupGlobals.h"
#include "foundation/log/EventLog.h"
#include "foundation/system/GlobalData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DisplayDefaults.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::startup_globals_test {
namespace {

// The user's program ini is made once in the user's configuration folder, from the
// administrator's ini when there is one, else from the installation's default; the installation
// itself is only read.
TEST(StartupGlobalsTest, TheWorkFolderIsTheUsersConfigurationFolderWithACopiedProgramIni)
{
    // Both configuration places are moved below the temporary folder, so the real ones of the user
    // and the machine play no part. The "etc" folder is not made yet, which leaves the
    // installation's default as the first source.
    testing_support::TTempFolder temp{"work-folder"};
    testing_support::TScopedEnv config("XDG_CONFIG_HOME", temp.PathOf("config"));
    testing_support::TScopedEnv admin("ORBENTA_ADMIN_CONFIG", temp.PathOf("etc"));
    std::filesystem::create_directories(temp.PathOf("prefix/bin"));
    std::filesystem::create_directories(temp.PathOf("prefix/share/orbenta"));
    temp.WriteFile("prefix/share/orbenta/Orbenta.ini", "[Options]\r\nFrom=default\r\n");
    // No program file is written here: the path alone leads from "prefix/bin" to the default ini
    // in "prefix/share/orbenta".
    const std::string exe = temp.PathOf("prefix/bin/Orbenta");
    const std::string ini = temp.PathOf("config/Orbenta/Orbenta.ini");

    // The folder comes back with a closing slash, so a file name can be appended directly.
    EXPECT_EQ(temp.PathOf("config/Orbenta") + "/", PrepareWorkFolder(exe));
    EXPECT_EQ("default", TMemIniFile(ini).ReadString("Options", "From", ""));
    // Made once: the user's own changes stay, whatever the installation or administrator ship.
    temp.WriteFile("config/Orbenta/Orbenta.ini", "[Options]\r\nFrom=user\r\n");
    std::filesystem::create_directories(temp.PathOf("etc"));
    // The administrator's ini appears while the user's exists, and the next call must leave the
    // user's alone.
    temp.WriteFile("etc/Orbenta.ini", "[Options]\r\nFrom=admin\r\n");
    PrepareWorkFolder(exe);
    EXPECT_EQ("user", TMemIniFile(ini).ReadString("Options", "From", ""));
    // Removing the user's ini opens the choice again. The default is still in place, so reading
    // "admin" shows which of the two comes first.
    std::filesystem::remove(ini);
    PrepareWorkFolder(exe);
    EXPECT_EQ("admin", TMemIniFile(ini).ReadString("Options", "From", ""));

    // A build tree keeps the default beside the program.
    std::filesystem::remove(ini);
    // The administrator's ini has to go as well, or it would win over the one in the build folder.
    std::filesystem::remove(temp.PathOf("etc/Orbenta.ini"));
    std::filesystem::create_directories(temp.PathOf("build"));
    temp.WriteFile("build/Orbenta.ini", "[Options]\r\nFrom=build\r\n");
    PrepareWorkFolder(temp.PathOf("build/Orbenta"));
    EXPECT_EQ("build", TMemIniFile(ini).ReadString("Options", "From", ""));
}

TEST(StartupGlobalsTest, FitAspectRectCentresWithHalvesToEven)
{
    struct Case {
        TRect rect;
        int32_t aw, ah;
        int32_t left, top, width, height;
        bool result;
    };
    // The limiting side is filled and the other follows from the ratio: 200 by 100 at 4:3 gives
    // height 100 and width 133.3, so 133. Sizes round halves to even, but offsets are cut: (200 -
    // 133) / 2 = 33.5 gives 33, where rounding to even would give 34. A zero side makes the ratio
    // 1, so the rectangle without width becomes 40 by 40 and starts at 10 - 20 = -10. The result
    // is true where the height was filled and the width worked out.
    const Case cases[] = {
        {{0, 0, 200, 100}, 4, 3, 33, 0, 133, 100, true},
        {{0, 0, 100, 200}, 4, 3, 0, 62, 100, 75, false},
        {{0, 0, 5, 2}, 1, 2, 2, 0, 1, 2, true},     // 1.0 stays 1
        {{0, 0, 5, 1}, 5, 2, 1, 0, 2, 1, true},     // 2.5 -> 2
        {{0, 0, 7, 1}, 7, 2, 1, 0, 4, 1, true},     // 3.5 -> 4
        {{10, 10, 10, 50}, 4, 3, -10, 10, 40, 40, true},  // empty: both ratios 1
        {{0, 0, 30, 20}, 0, 3, 5, 0, 20, 20, true},
    };
    for (const Case& c : cases) {
        int32_t left, top, width, height;
        const bool result = FitAspectRect(c.rect, c.aw, c.ah, left, top, width, height);
        EXPECT_EQ((std::vector<int32_t>{c.left, c.top, c.width, c.height}),
                  (std::vector<int32_t>{left, top, width, height}))
            << c.rect.Right << "x" << c.rect.Bottom << " " << c.aw << ":" << c.ah;
        EXPECT_EQ(c.result, result);
    }
}

TEST(StartupGlobalsTest, FitRectToCalibratedAreaKeepsPhysicalProportions)
{
    // Equal values in both directions leave the proportions to the image and its pixel size.
    const TMonitorCalibration square{20, 20, 4, 4};
    struct Case {
        TDPoint pixel;
        TRect target;
        int32_t iw, ih;
        TMonitorCalibration calibration;
        int32_t width, height;
        bool result;
    };
    // The size of a pixel enters the ratio: 100 by 100 pixels of 10 by 20 are half as wide as
    // high, so height 100 gives width 50. A pixel size of zero is replaced from the calibration,
    // where 10 and 20 give the same 50. The calibration's last two numbers scale the ratio too: 2
    // and 4 double the width to 200. A zero in the image size or in those two numbers sets the
    // whole ratio to 1, so the last case gives 100 by 100 for an image of 200 by 100.
    const Case cases[] = {
        {{10, 10}, {0, 0, 300, 100}, 200, 100, square, 200, 100, true},
        {{10, 10}, {0, 0, 100, 300}, 200, 100, square, 100, 50, false},
        {{10, 20}, {0, 0, 300, 100}, 100, 100, square, 50, 100, true},   // taller pixels
        {{0, 0}, {0, 0, 300, 100}, 100, 100, {10, 20, 4, 4}, 50, 100, true},  // the default pixel size
        {{10, 10}, {0, 0, 300, 100}, 100, 100, {20, 20, 2, 4}, 200, 100, true},  // wide monitor dots
        {{10, 10}, {0, 0, 5, 2}, 5, 4, square, 2, 2, true},  // 2.5 -> 2
        {{10, 10}, {0, 0, 300, 100}, 0, 100, square, 100, 100, true},  // no image: ratios 1
        {{10, 10}, {0, 0, 300, 100}, 200, 100, {20, 20, 0, 4}, 100, 100, true},  // uncalibrated
    };
    for (const Case& c : cases) {
        // Starting at -1, which no case expects, a size the function did not set cannot pass.
        int32_t width = -1, height = -1;
        const bool result = FitRectToCalibratedArea(c.pixel, c.target, c.iw, c.ih, c.calibration, width, height);
        EXPECT_EQ(c.width, width) << c.iw << "x" << c.ih << " in " << c.target.Right << "x" << c.target.Bottom;
        EXPECT_EQ(c.height, height) << c.iw << "x" << c.ih << " in " << c.target.Right << "x" << c.target.Bottom;
        EXPECT_EQ(c.result, result);
    }
}

TEST(StartupGlobalsTest, YearsMonthsBetweenIgnoresDays)
{
    int32_t years, months;
    // The later date goes first. From May 2020 to March 2024 is 4 years less 2 months, so 3 years
    // and 10 months; counting days, from the 31st to the 1st, would leave only 9 months.
    YearsMonthsBetween(EncodeDate(2024, 3, 1), EncodeDate(2020, 5, 31), years, months);
    EXPECT_EQ(3, years);
    EXPECT_EQ(10, months);
    // The first date is 30 days before the second, yet both lie in the same month, so the result
    // is zero and not negative.
    YearsMonthsBetween(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31), years, months);
    EXPECT_EQ(0, years);
    EXPECT_EQ(0, months);
}

// Owned by the test, as the program entry owns its core.
class TOwnedCore : public TObAppCore {
public:
    // With counting off, references taken and dropped during start-up cannot end the core while
    // the test still uses it.
    explicit TOwnedCore(TObAppCoreOptions Options) : TObAppCore(std::move(Options)) { SetRefCounting(false); }
};

// Counts its scans.
class TRecordingVddsLink : public IVddsLink {
public:
    // The counter belongs to the test, so it can be read however long the link itself lives.
    explicit TRecordingVddsLink(int& Scans) : scans_(Scans) {}
    void ScanPvsModules() override { ++scans_; }
    void ExecuteTransferFile(const std::string&) override {}
    void SetHost(IVddsLinkHost*) override {}

private:
    int& scans_;
};

TEST(StartupGlobalsTest, InitGlobalsMakesTheRunsGlobalsInTheUsersFoldersAndFreeGlobalsEndsThem)
{
    testing_support::TTempFolder temp{"globals"};
    // These have to be set before InitGlobals, which makes its configuration and data folders
    // below them.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ORBENTA_COMMON_DATA"})
        setenv(variable, temp.PathOf(variable).c_str(), 1);
    // The program ini is named after the running program.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    std::filesystem::create_directories(temp.PathOf("bin"));
    std::filesystem::create_directories(temp.PathOf("elsewhere"));
    temp.WriteFile("bin/" + program + ".ini", "[Options]\r\n");
    // InitGlobals changes the current folder of the whole process, so the old one is kept for the
    // end of the test.
    const std::filesystem::path before = std::filesystem::current_path();
    // Starting in a folder that is neither the program's nor the work folder shows that the later
    // match is InitGlobals' doing.
    std::filesystem::current_path(temp.PathOf("elsewhere"));
    int scans = 0;
    // The factory holds a reference to the local counter, so the previous one is kept and put back
    // before the test returns.
    const TVddsLinkFactory previous = SetVddsLinkFactory([&](THvxLangImpl&) {
        return std::make_unique<TRecordingVddsLink>(scans);
    });

    TObAppCoreOptions options;
    // Waiting does nothing here, so the stages run without real delays.
    options.Wait = [](int32_t) {};
    auto core = MakeOwned<TOwnedCore>(options);
    core->SetSettingsProfile("O3");
    // The core is brought to the session stage before InitGlobals, which takes it on to
    // StageDbReady, as checked below.
    core->RequestStage(StageSession);
    InitGlobals(*core, temp.PathOf("bin/" + program));

    // The user's configuration folder is the work folder, with the program ini copied from the
    // default beside the program; the kept images go below the user's data folder.
    const std::string work = temp.PathOf("XDG_CONFIG_HOME/Orbenta");
    EXPECT_EQ(work + "/", Gd->WorkFolder);
    EXPECT_EQ(std::filesystem::path(work), std::filesystem::current_path());
    EXPECT_TRUE(FileExists(work + "/" + program + ".ini"));
    EXPECT_EQ(StageDbReady, core->GetStage());
    // The version text that the version panel and the database log carry.
    EXPECT_EQ(VersionStringsOf(ProgramVersion())->GetVersionText(), Gd->VersionText);
    EXPECT_FALSE(Gd->VersionText.empty());
    ASSERT_NE(nullptr, ObSaveLastImage);
    // The folder is reported with a closing slash, and it already exists although no image has
    // been kept yet.
    EXPECT_EQ(temp.PathOf("XDG_DATA_HOME/Orbenta/LastSavedImages") + "/", ObSaveLastImage->Folder());
    EXPECT_TRUE(DirectoryExists(temp.PathOf("XDG_DATA_HOME/Orbenta/LastSavedImages")));
    ASSERT_NE(nullptr, VddsLink);
    // The link was made through the factory above and asked to scan exactly once.
    EXPECT_EQ(1, scans);
    // The cast succeeds only for a real TObEventLog behind the log storage; another implementation
    // of the interface would give null.
    EXPECT_NE(nullptr, dynamic_cast<TObEventLog*>(LogStorage->EventLog()));
    ASSERT_NE(nullptr, GdDisplayDefaults) << "images are filtered with the image settings' defaults";

    // The globals are released first, while the core still stands at its stage; the core is taken
    // down after that.
    FreeGlobals();
    EXPECT_EQ(nullptr, GdDisplayDefaults);
    EXPECT_EQ(nullptr, VddsLink);
    EXPECT_EQ(nullptr, ObSaveLastImage);
    EXPECT_EQ(nullptr, Gd);
    core->StageDown(StageNothing);
    SetVddsLinkFactory(previous);
    // The current folder still lies below the temporary one, so the process goes back to where it
    // was.
    std::filesystem::current_path(before);
}

TEST(StartupGlobalsTest, TheImageLibraryFiltersWithTheLoadedImageSettings)
{
    // Each filter setting touches a different part of a different preset, so a mixed-up index or
    // field shows. The setting names count from 1 and the presets from 0: FilterThr4 lands in
    // SuperFilter[3].
    TGdGlobal settings;
    settings.DefSharpenFactor = 7;
    settings.DefSmoothFactor = 2;
    settings.FilterSD1 = 0.5;
    settings.FilterAm2 = 1.25;
    settings.FilterThr4 = 9;
    ShareDisplayDefaults(settings);
    ASSERT_NE(nullptr, GdDisplayDefaults);
    EXPECT_EQ(7, GdDisplayDefaults->DefSharpenFactor);
    EXPECT_EQ(2, GdDisplayDefaults->DefSmoothFactor);
    // FilterSD1 replaces the first value alone; 0.2 and 0 are what the settings hold when nothing
    // is assigned.
    EXPECT_EQ((TSuperFilterPreset{0.5, 0.2, 0}), GdDisplayDefaults->SuperFilter[0]);
    EXPECT_EQ((TSuperFilterPreset{2.4, 1.25, 0}), GdDisplayDefaults->SuperFilter[1]);
    // No setting of the third preset was changed, so it has to equal the built-in one.
    EXPECT_EQ(BuiltInSuperFilterPresets[2], GdDisplayDefaults->SuperFilter[2]);
    EXPECT_EQ((TSuperFilterPreset{3.0, 5.0, 9}), GdDisplayDefaults->SuperFilter[3]);
    // The pointer is global and would carry these values into later tests of the same process.
    GdDisplayDefaults.reset();
}

TEST(StartupGlobalsTest, ConfirmDeleteFileAsksOnlyForReadOnlyFiles)
{
    // The boxes are compared by their English wording, so those texts must be active first.
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder temp{"confirm-delete"};
    struct TCase {
        std::string Name;
        bool ReadOnly;
        bool Exists;
        TModalResult Answer;  // to the question
        TModalResult Result;
        // This means that no file is there afterwards, which also holds for the one that was
        // missing from the start.
        bool Gone;
        std::vector<std::string> Boxes;
    };
    const std::string question = "File is read-only, delete anyway?";
    // The plain file is given the answer No and still yields mrYes, which shows that no question
    // was put. No and Cancel both keep the file but come back as different results. The missing
    // file yields mrCancel with an error box, whatever answer was prepared.
    const std::vector<TCase> cases = {
        {"plain", false, true, mrNo, mrYes, true, {}},
        {"ro-yes", true, true, mrYes, mrYes, true, {question}},
        {"ro-no", true, true, mrNo, mrNo, false, {question}},
        {"ro-cancel", true, true, mrCancel, mrCancel, false, {question}},
        {"missing", false, false, mrYes, mrCancel, true, {"Error deleting file " + temp.PathOf("missing") + "."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = temp.PathOf(c.Name);
        if (c.Exists) {
            temp.WriteFile(c.Name, "data");
        }
        // The mode is changed after the text is written. On Linux deleting depends on the folder's
        // permissions, so the system would remove this file without a word; the question has to
        // come from the program's own check.
        if (c.ReadOnly) {
            ASSERT_EQ(0, ::chmod(file.c_str(), 0444));
        }
        // A new recorder for every case answers with that case's button and holds no boxes from
        // earlier ones.
        TMessageBoxRecorder boxes(c.Answer);
        EXPECT_EQ(c.Result, ConfirmDeleteFile(file));
        EXPECT_EQ(c.Gone, !std::filesystem::exists(file));
        std::vector<std::string> texts;
        for (const TMessageDlgRequest& box : boxes.Boxes()) texts.push_back(box.Text);
        EXPECT_EQ(c.Boxes, texts);
        if (c.ReadOnly) {
            // All three buttons must be offered, as the results tell No from Cancel.
            EXPECT_EQ(mbYesNoCancel, boxes.Boxes().at(0).Buttons);
        }
    }
    // A folder is not a file: it stays, whatever its name.
    std::filesystem::create_directories(temp.PathOf("folder"));
    TMessageBoxRecorder boxes;
    // The folder is empty, and the C library's remove would delete an empty folder, so its
    // survival is worth checking.
    EXPECT_EQ(mrCancel, ConfirmDeleteFile(temp.PathOf("folder")));
    EXPECT_TRUE(DirectoryExists(temp.PathOf("folder")));
}

}  // namespace
}  // namespace orbenta::startup_globals_test
