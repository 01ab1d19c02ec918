// A vendor library loads only from its SDK's folder of the installation, binds its entries by name
// with one report of every missing required entry, and tells its version.
#include <gtest/gtest.h>

#include <filesystem>

#include "acquisition/loader/VendorLibrary.h"
#include "platform/win/ProgramFiles.h"
#include "tests/fakesdk/FakeSdk.h"

namespace orbenta {
namespace {

// The test program's library folder is its own; its vendor folder holds the fake library as an
// installation holds the real one.
class VendorLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = VendorSdkFolder(FakeSdkFolderName);
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(OB_FAKE_SDK_LIBRARY, folder_ + "/" + FakeSdkFileName,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(folder_).parent_path()); }

    std::string folder_;
};

TEST_F(VendorLibraryTest, TheSdkFolderLiesInTheProgramsLibraryFolder)
{
    EXPECT_EQ(ProgramLibraryFolder() + "/vendor/MPS4", VendorSdkFolder("MPS4"));
}

TEST_F(VendorLibraryTest, RequiredEntriesAreBoundAndAMissingOptionalOneStaysUnbound)
{
    TVendorLibrary library(FakeSdkFolderName, FakeSdkFileName);
    TFakeSdkOpen open = nullptr;
    void* absent = reinterpret_cast<void*>(1);
    ASSERT_TRUE(library.Load({{"FakeSdkOpen", reinterpret_cast<void**>(&open)}, {"FakeSdkCalibrate", &absent, false}}))
        << library.Problem();
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(nullptr, absent);
    EXPECT_EQ(0, open());
    EXPECT_EQ("3.1.4", library.VersionText());
}

TEST_F(VendorLibraryTest, MissingRequiredEntriesAreNamedInOneReport)
{
    TVendorLibrary library(FakeSdkFolderName, FakeSdkFileName);
    void* open = nullptr;
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_FALSE(library.Load({{"FakeSdkOpen", &open}, {"FakeSdkCalibrate", &first}, {"FakeSdkShutter", &second}}));
    EXPECT_EQ("The vendor library " + library.Path() + " lacks the entries FakeSdkCalibrate, FakeSdkShutter.",
              library.Problem());
    EXPECT_EQ(nullptr, open);
    EXPECT_FALSE(library.IsLoaded());
}

TEST_F(VendorLibraryTest, AMissingLibraryIsNamedAndNothingIsLoaded)
{
    TVendorLibrary library("NoSuchSdk", "libnosuch.so");
    void* entry = nullptr;
    EXPECT_FALSE(library.IsInstalled());
    EXPECT_FALSE(library.Load({{"Anything", &entry}}));
    EXPECT_EQ("The vendor library libnosuch.so is not installed: " + library.Path() + " is missing.", library.Problem());
    EXPECT_EQ("(no versioninfo)", library.VersionText());
}

}  // namespace
}  // namespace orbenta
