// A raw image file through the vendor's 2D processing as a Kodak device runs it, against the
// fake processing and presets libraries found where the machine's registry says: the filters of
// each device kind recorded by the fake, the preset of the image type or the given state file,
// the missing type id, the processed bitmap upright with the resolution of its pixel spacing
// (row spacing first), and a missing library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"
#include "acquisition/loader/VendorLibrary.h"
#include "plugins/driver_packages/ObDrvAcqKodak/tests/KodakTestDevices.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

// Runs small text images through a device's ProcessImageFile, with fake libraries copied to where
// the vendor's SDK is looked up. The fake processing library writes what it is told to a journal
// file, named to it by an environment variable, and the tests read that journal back by line
// prefix. Messages are read from the core test double. The resulting bitmap handle is kept in
// dib_, which the fixture owns until a test frees it. The journal has to be removed between runs,
// or lines of an earlier run could be counted again.
class KodakImageProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installation's folder of the SDK beside this program.
        const fs::path sdk = VendorSdkFolder("trophy");
        // Must come before the copies, which do not create missing folders themselves.
        fs::create_directories(sdk);
        // Overwriting lets the setup succeed when an aborted run has left its copy behind.
        fs::copy_file(OB_FAKE_TROPHY_PROCESSING, sdk / "processings2D.so", fs::copy_options::overwrite_existing);
        fs::copy_file(OB_FAKE_TROPHY_PRESETS, sdk / "presets.so", fs::copy_options::overwrite_existing);
        ::setenv("FAKE_TROPHY_JOURNAL", folder_.PathOf("journal").c_str(), 1);
        ::unsetenv("FAKE_TROPHY_FAVORITES");
    }
    void TearDown() override
    {
        // Removes the parent along with the SDK folder, so nothing that must outlast a test may be
        // kept there; the next SetUp creates both again.
        fs::remove_all(fs::path(VendorSdkFolder("trophy")).parent_path());
        ::unsetenv("FAKE_TROPHY_JOURNAL");
        ::unsetenv("FAKE_TROPHY_FAVORITES");
    }
    std::string Image(const std::string& TypeId, int32_t TypeNumber = 16)
    {
        // Each call replaces the same image.txt. The pixels run row by row from the top: 10, 20,
        // 30, then 40, 50, 60. The default type number 16 is the one the preset names in this
        // fixture begin with.
        return folder_.WriteFile("image.txt", "TypeId=" + TypeId + "\nTypeNumber=" + std::to_string(TypeNumber) +
                                                  "\nWidth=3\nHeight=2\nPixels=10,20,30,40,50,60\n");
    }
    // The journal's lines that begin with Prefix, from the last run on.
    std::vector<std::string> Journal(const std::string& Prefix) const
    {
        // A journal that does not exist gives an empty list, the same as one without matching
        // lines. An empty result alone thus does not show that the library ran, which is why tests
        // look at dib_ as well.
        std::ifstream in(folder_.PathOf("journal"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(Prefix)) lines.push_back(line);
        return lines;
    }
    void Process(TKodakDevice& Device, const std::string& TypeId, const std::string* Spacing = nullptr)
    {
        // Removing a file that is not there is no error, so this also works on the first run.
        fs::remove(folder_.PathOf("journal"));
        // The old handle is overwritten, not freed, so a test that processes repeatedly frees it
        // first.
        dib_ = Device.ProcessImageFile(Image(TypeId), "", Spacing, nullptr);
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        // Keeps category 0 from level 2 up; lower levels and other categories are left out.
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
        return texts;
    }
    ~KodakImageProcessingTest() override
    {
        // Frees the bitmap when a test ends early on a failed ASSERT or simply leaves it. A test
        // that frees it must then clear dib_ or give it a new handle, or it would be freed twice.
        if (dib_ != nullptr) GlobalFree(dib_);
    }

    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"kodakproc"};
    HGLOBAL dib_ = nullptr;
};

TEST_F(KodakImageProcessingTest, EachDeviceKindsFiltersReachTheProcessingLibrary)
{
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    const IntfPtr<TTestPanoCephCt> unit = MakeIntf<TTestPanoCephCt>();
    const IntfPtr<TTestOtherDevice> trophy = MakeIntf<TTestOtherDevice>();
    rvg->SetFilterMode(2);
    unit->SetCephFilterEnabled(false);
    struct TCase {
        TKodakDevice* Device;
        const char* TypeId;
        bool Sharpness;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {rvg.get(), "RVG_6", false, {"EnableAlgo 2 20006 1"}},
        {rvg.get(), "RVG_5HS", true, {"EnableAlgo 2 20003 1", "EnableAlgo 1 10014 1"}},
        {unit.get(), "pano", true, {"EnableAlgo 2 20017 1", "EnableAlgo 1 10015 1"}},
        {unit.get(), "CEPHV1", true, {"EnableAlgo 2 20029 1"}},
        {unit.get(), "CEPHV2", true, {"EnableAlgo 2 20033 1"}},
        {unit.get(), "CEPHV3", true, {"EnableAlgo 2 20037 1"}},
        {trophy.get(), "RVG_7", false, {"EnableAlgo 2 20008 1", "EnableAlgo 1 10001 1"}},
    };
    for (const TCase& c : cases) {
        // Only the RVG device is changed here. The last row has false and still expects 10001,
        // because the other device always asks for sharpness.
        rvg->SetSharpnessEnabled(c.Sharpness);
        Process(*c.Device, c.TypeId);
        EXPECT_EQ(c.Expected, Journal("EnableAlgo")) << c.TypeId;
        EXPECT_NE(nullptr, dib_) << c.TypeId;
        if (dib_ != nullptr) GlobalFree(dib_);
        dib_ = nullptr;
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(KodakImageProcessingTest, AnImageWithoutTypeIdIsReportedAndGetsNoFilter)
{
    const IntfPtr<TTestOtherDevice> trophy = MakeIntf<TTestOtherDevice>();
    Process(*trophy, "");
    EXPECT_TRUE(Journal("EnableAlgo").empty());
    EXPECT_EQ((std::vector<std::string>{"Cannot determine image Type ID: please update the Trophy Processings2D SDK"}),
              BoxTexts());
    // The missing type id costs only the filter: the message is logged and the image is still
    // delivered.
    EXPECT_NE(nullptr, dib_);
}

TEST_F(KodakImageProcessingTest, TheFavouritePresetOfTheTypeWinsOverTheStateFile)
{
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    // The entry whose number equals the image's type number counts: 16 leads to Sharp and so to
    // the preset 16/Sharp, while the entry for 14 is passed over.
    const std::vector<std::string> mappings = {"14=Soft", "16=Sharp"};
    ::setenv("FAKE_TROPHY_FAVORITES", "16/Sharp;16/acqdefault", 1);
    dib_ = rvg->ProcessImageFile(Image("RVG_6"), "/states/mine.ini", nullptr, &mappings);
    EXPECT_EQ((std::vector<std::string>{"SetState state of 16/Sharp"}), Journal("SetState"));
    GlobalFree(dib_);
    fs::remove(folder_.PathOf("journal"));
    // Without mappings the name acqdefault is looked up under the same type number, and it too
    // goes before the state file.
    dib_ = rvg->ProcessImageFile(Image("RVG_6"), "/states/mine.ini", nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"SetState state of 16/acqdefault"}), Journal("SetState"));
    GlobalFree(dib_);
    fs::remove(folder_.PathOf("journal"));
    ::unsetenv("FAKE_TROPHY_FAVORITES");
    // The mapping still names Sharp, but the presets library now has no favourites, so the given
    // state file is loaded instead.
    dib_ = rvg->ProcessImageFile(Image("RVG_6"), "/states/mine.ini", nullptr, &mappings);
    EXPECT_TRUE(Journal("SetState").empty());
    EXPECT_EQ((std::vector<std::string>{"LoadState /states/mine.ini"}), Journal("LoadState"));
}

TEST_F(KodakImageProcessingTest, TheBitmapIsUprightWithTheResolutionOfItsSpacingRowFirst)
{
    const IntfPtr<TTestOtherDevice> trophy = MakeIntf<TTestOtherDevice>();
    struct TCase {
        std::string Spacing;
        int32_t Vertical;
        int32_t Horizontal;
    };
    // The spacing is in millimetres and the header wants pixels per metre: 1000 / 0.02 = 50000 and
    // 1000 / 0.04 = 25000. 1000 / 0.018 = 55555.6 is rounded to 55556. Zero, negative, non-numeric
    // and absent values give 0, each side on its own, so "-1\0.1" still has 10000 across.
    for (const TCase& c : std::vector<TCase>{{"0.02\\0.04", 50000, 25000}, {"0\\nan", 0, 0}, {"-1\\0.1", 0, 10000},
                                             {"0.018", 55556, 0}}) {
        Process(*trophy, "UNKNOWN", &c.Spacing);
        // Stops the test here, since the header is read through this handle next.
        ASSERT_NE(nullptr, dib_);
        const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(dib_));
        EXPECT_EQ(c.Vertical, info->biYPelsPerMeter) << c.Spacing;
        EXPECT_EQ(c.Horizontal, info->biXPelsPerMeter) << c.Spacing;
        EXPECT_EQ(3, info->biWidth);
        // A positive height is what marks the rows of a bitmap as stored bottom-up.
        EXPECT_EQ(2, info->biHeight);
        EXPECT_EQ(8, info->biBitCount);
        // Rows bottom-up: the bottom row (40, 50, 60) first.
        const auto* rows = reinterpret_cast<const uint8_t*>(info) + info->biSize + 256 * 4;
        EXPECT_EQ(40, rows[0]);
        // Rows are padded to a multiple of four bytes, so the three-pixel row takes four and the
        // upper row starts at index 4.
        EXPECT_EQ(10, rows[4]);
        GlobalUnlock(dib_);
        GlobalFree(dib_);
        dib_ = nullptr;
    }
}

TEST_F(KodakImageProcessingTest, WithoutTheProcessingLibraryThereIsNoImageAndALogLine)
{
    // SetUp has just copied it; the presets library stays, so only the processing library is
    // missing.
    fs::remove(fs::path(VendorSdkFolder("trophy")) / "processings2D.so");
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    Process(*rvg, "RVG_6");
    EXPECT_EQ(nullptr, dib_);
    bool logged = false;
    // Searches all levels and categories, as the exact text matters here; the check on BoxTexts
    // below adds that something was also logged at level 2 or higher.
    for (const auto& call : core_.Logs()) logged |= call.Text == "Could not load Trophy Img processing library";
    EXPECT_TRUE(logged);
    EXPECT_FALSE(BoxTexts().empty());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
