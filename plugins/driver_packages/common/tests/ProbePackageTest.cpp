// The test package on the package base as a host meets it: a copy of the built library in a
// package folder, loaded through the host's package loader. Its still-image driver acquires the
// fake vendor library's pictures for the host's acquisition manager; without the fake library it
// names the missing library and hands over nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "tests/fakesdk/FakeImages.h"
#include "tests/fakesdk/FakeSdk.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;

// Loads the package in SetUp and leaves the fake vendor library out. A test that wants pictures
// calls InstallFakeSdk before it acquires, and the missing-library test relies on the file not
// being there.
class ProbePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QWidget needs a running QApplication, and both the tests and the driver's dialogs create
        // widgets.
        orbenta::testing::TestApp();
        // The host's data version, as its start-up sets it.
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string path = folder_.PathOf("ObDrvAcqBaseProbe.so");
        fs::copy_file(OB_BASE_PROBE_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        // The folder holds just the one copied file, so the count must be 1. A fatal assertion in
        // SetUp makes GoogleTest skip the test body, so no test goes on with a null package_.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The package object's code lives in the loaded library, so the test lets go of its own
        // reference before the manager clears its packages.
        package_.reset();
        packages_.Clear();
        // Removes the whole "vendor" folder above the SDK's folder. remove_all does not fail on a
        // missing path, so this also suits tests that installed nothing.
        fs::remove_all(fs::path(VendorSdkFolder(FakeSdkFolderName)).parent_path());
    }
    void InstallFakeSdk()
    {
        const std::string folder = VendorSdkFolder(FakeSdkFolderName);
        fs::create_directories(folder);
        // Overwriting lets a copy left behind by an interrupted run be replaced, where a plain
        // copy_file would throw.
        fs::copy_file(OB_FAKE_SDK_LIBRARY, folder + "/" + FakeSdkFileName, fs::copy_options::overwrite_existing);
    }
    IntfPtr<IImageAcquireDriver> Driver()
    {
        return Supports<IImageAcquireDriver>(package_->GetDriver(0));
    }

    // Members are destroyed in reverse order: the package first, then the manager, then the host,
    // whose raw pointer the manager was given, and last the folder the library was loaded from.
    testing_support::TTempFolder folder_{"basepackages"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(ProbePackageTest, TheHostFindsOneStillImageDriverWithItsInformation)
{
    EXPECT_EQ("Base probe driver package", package_->GetPackageName());
    ASSERT_EQ(1, package_->GetDriverCount());
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    ASSERT_TRUE(driver);
    EXPECT_EQ("BaseProbe", driver->GetDriverId());
    EXPECT_EQ("Base probe X-ray sensor", driver->GetDescription());
    const IntfPtr<IPersistentValues> info = driver->GetDriverInfo();
    // Both calls must give the same object: the information is kept, not rebuilt for each
    // question.
    EXPECT_EQ(info.get(), driver->GetDriverInfo().get());
    EXPECT_EQ(1, info->GetValues("AcquireButtons", false)->GetCount());
    EXPECT_EQ("Intra", info->GetValues("SupportedCategories", false)->GetStringAt(0, ""));
}

TEST_F(ProbePackageTest, TheFakeSensorsPictureReachesTheManagerUprightWithItsPixelSize)
{
    InstallFakeSdk();
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Acquire returns only after its modal dialog has closed, so what the manager recorded can be
    // checked right away.
    ASSERT_TRUE(Driver()->Acquire(nullptr, &parent, mgr.get()));
    ASSERT_EQ(1u, mgr->Images.size());
    EXPECT_EQ(1, mgr->DoneQuestions);
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
    TImageDataCore& core = image->GetCore();
    EXPECT_DOUBLE_EQ(18.5, core.GetImageRes().X);
    size_t size = 0;
    HGLOBAL dib = core.ConvertToDib(size, false);  // as the host takes it: a DIB, bottom-up
    ASSERT_NE(nullptr, dib);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 0;
    uint32_t colours = 0;
    // The offsets are those of BITMAPINFOHEADER: width at 4, height at 8, bits per pixel at 14 and
    // colours used at 32.
    std::memcpy(&width, bytes + 4, 4);
    std::memcpy(&height, bytes + 8, 4);
    std::memcpy(&bits, bytes + 14, 2);
    std::memcpy(&colours, bytes + 32, 4);
    EXPECT_EQ(7, width);
    EXPECT_EQ(5, std::abs(height));
    ASSERT_EQ(8, bits);
    // The pixels follow the 40-byte header and a palette of 4-byte entries. A colour count of 0
    // means the full 256 at 8 bits, which puts the pixels at 40 + 1024 = 1064.
    const uint8_t* pixels = bytes + 40 + 4 * (colours == 0 ? 256 : colours);
    // DIB rows are padded to a multiple of 4 bytes, so 7 one-byte pixels take 8.
    const size_t stride = 8;
    // Growing left to right and top to bottom, as the sensor's picture does.
    int previous = -1;
    // Each of the 35 pixels must be greater than the one before, so a flipped or mirrored picture
    // fails. Starting from -1 lets the first pixel be 0.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // A negative height means the top row is stored first. Otherwise the bottom row is,
            // and picture row 0 is stored row 4, at byte 32.
            const size_t row = height < 0 ? static_cast<size_t>(y) : static_cast<size_t>(4 - y);
            const int value = pixels[row * stride + static_cast<size_t>(x)];
            EXPECT_GT(value, previous) << x << "," << y;
            previous = value;
        }
    GlobalUnlock(dib);
    GlobalFree(dib);
}

TEST_F(ProbePackageTest, WithoutTheVendorLibraryTheDriverNamesItAndHandsOverNothing)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    EXPECT_FALSE(Driver()->Acquire(nullptr, &parent, mgr.get()));
    EXPECT_TRUE(mgr->Images.empty());
    // Load fails before any dialog opens, and the driver's ShowErrorMsg arrives as the single line
    // in the host's log.
    ASSERT_EQ(1u, host_->Log->Lines.size());
    EXPECT_EQ("The vendor library libObFakeSdk.so is not installed: " + VendorSdkFolder(FakeSdkFolderName) +
                  "/libObFakeSdk.so is missing.",
              host_->Log->Lines[0].Text);
    EXPECT_EQ(3, host_->Log->Lines[0].Level);
}

}  // namespace
}  // namespace orbenta
