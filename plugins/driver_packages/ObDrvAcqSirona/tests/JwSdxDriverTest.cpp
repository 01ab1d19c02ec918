// The JW SDX driver against the stand-in component (jwsdx.so) in the installation's vendor folder
// jwsdx: the climb through its states, the image blocks it hands back, the type sent again for
// another type, its error texts, a component that lacks an entry or is missing, and Configure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"
#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaPicture.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

class JwSdxDriverTest : public ::testing::Test {
protected:
    void SetUp() override { Install(OB_FAKE_JWSDX); }
    void TearDown() override
    {
        // The driver goes first because freeing it still calls into the component. It also has to
        // happen before the members are destroyed: errors_ and states_, which its callbacks fill,
        // are declared after driver_ and would be gone before it.
        driver_.reset();
        fs::remove_all(Root().parent_path());
    }

    static fs::path Root() { return VendorSdkFolder(JwSdxSdkName); }
    // Overwriting lets a test replace the component SetUp installed, as long as it does so before
    // the driver first loads it.
    static void Install(const char* Fake)
    {
        fs::create_directories(Root());
        fs::copy_file(Fake, Root() / JwSdxFileName, fs::copy_options::overwrite_existing);
    }
    // Made on first use, so a test can change the vendor folder beforehand. After driver_.reset()
    // the next call starts with a new driver, but errors_ and states_ keep their entries.
    TSironaJwSdxDriver& Driver()
    {
        if (!driver_) {
            driver_ = std::make_unique<TSironaJwSdxDriver>();
            driver_->ShowError = [this](const std::string& Text) { errors_.push_back(Text); };
            driver_->OnStateChanged = [this](TSironaJwSdxDriver&, int32_t, int32_t New) {
                states_.push_back(JwSdxStateName(New));
            };
        }
        return *driver_;
    }
    bool Acquire(int32_t Type)
    {
        void* header = nullptr;
        void* bits = nullptr;
        const bool ok = Driver().Acquire(0x1234, "Orbenta", Type, header, bits);
        EXPECT_EQ(ok, header != nullptr);
        EXPECT_EQ(ok, bits != nullptr);
        if (ok) {
            header_ = *static_cast<const TBitmapInfoHeader*>(header);
            const auto* rows = static_cast<const uint8_t*>(bits);
            bottomLeft_ = rows[0];
            // The rows are stored bottom-up and padded to four bytes. For 41 x 30 a row takes 44
            // bytes, so the top left pixel lies at 29 * 44 = 1276.
            topLeft_ = rows[static_cast<size_t>(header_.biHeight - 1) * ((header_.biWidth + 3) / 4 * 4)];
        }
        std::free(header);
        std::free(bits);
        return ok;
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void Script(const std::string& Lines) { std::ofstream(script_) << Lines; }

    // The order of these members matters: the paths need temp_, and the environment variables need
    // the paths.
    TTempFolder temp_{"jwsdx"};
    std::string record_ = temp_.PathOf("calls");
    std::string script_ = temp_.PathOf("script");
    TScopedEnv recordEnv_{"FAKE_JWSDX_RECORD", record_};
    TScopedEnv scriptEnv_{"FAKE_JWSDX_SCRIPT", script_};
    std::unique_ptr<TSironaJwSdxDriver> driver_;
    std::vector<std::string> errors_;
    std::vector<std::string> states_;
    TBitmapInfoHeader header_{};
    int bottomLeft_ = 0;
    int topLeft_ = 0;
};

TEST_F(JwSdxDriverTest, AnAcquisitionClimbsToTheTypeAndHandsBackHeaderAndBits)
{
    // A width of 41 is no multiple of four, so wrong row padding would show in the top left
    // sample.
    Script("image 41 30 19685\nimage 41 30 19685\nimage 41 30 19685\n");
    ASSERT_TRUE(Acquire(jwImgPanoramic)) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ((std::vector<std::string>{"jwLoaded", "jwInitialized", "jwDeviceTypeSet", "jwAcquiring",
                                        "jwDeviceTypeSet"}),
              states_);
    EXPECT_EQ(41, header_.biWidth);
    EXPECT_EQ(30, header_.biHeight);
    EXPECT_EQ(19685, header_.biXPelsPerMeter);
    // The expected samples are 20 + 170 = 190 at the bottom left and 20 at the top left; a flipped
    // image would swap them.
    EXPECT_EQ(test::FakeSironaSample(0, 29, 41, 30), bottomLeft_);
    EXPECT_EQ(test::FakeSironaSample(0, 0, 41, 30), topLeft_);

    // The component stays initialised; the same type is not sent again, another one is.
    ASSERT_TRUE(Acquire(jwImgPanoramic));
    ASSERT_TRUE(Acquire(jwImgCephalometric));
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 2", "Acquire", "Acquire",
                                        "SetType 3", "Acquire"}),
              Calls());
    EXPECT_EQ(jwDeviceTypeSet, Driver().State());

    // Freeing the driver uninitialises the component.
    driver_.reset();
    EXPECT_EQ("Uninitialize Orbenta", Calls().back());
}

TEST_F(JwSdxDriverTest, FailedAcquisitionsShowTheComponentsErrorUnlessCancelled)
{
    const struct {
        const char* Script;
        std::vector<std::string> Errors;
    } cases[] = {
        {"fail 1\n", {}},
        {"fail 19\n", {"Error: No x-ray component available"}},
        {"fail 39\n", {"Error: Requested JWSDX_API version no. not supported"}},
        {"fail 40\n", {"Error: Unknown error: 40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        driver_.reset();
        errors_.clear();
        Script(c.Script);
        EXPECT_FALSE(Acquire(jwImgIntraOral));
        EXPECT_EQ(c.Errors, errors_);
        // A failed acquisition falls back to the state with the type set, not to an unloaded or
        // uninitialised component.
        EXPECT_EQ(jwDeviceTypeSet, Driver().State());
    }
    EXPECT_EQ("", JwSdxErrorText(0));
    EXPECT_EQ("JWSDX_IMG_TYPE_TS", JwSdxImageTypeName(4));
    // A number without a state name comes back as its digits.
    EXPECT_EQ("7", JwSdxStateName(7));
}

TEST_F(JwSdxDriverTest, AComponentThatLacksOneEntryIsRefusedAsAWhole)
{
    Install(OB_FAKE_JWSDX_INCOMPLETE);
    EXPECT_FALSE(Acquire(jwImgIntraOral));
    EXPECT_EQ(std::vector<std::string>{"Missing entry points in DLL: " + (Root() / JwSdxFileName).string()}, errors_);
    EXPECT_EQ(jwUnloaded, Driver().State());
    // No record file means that not one entry was called, not even CheckVersion.
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(JwSdxDriverTest, WithoutTheComponentTheErrorNamesTheMissingFile)
{
    fs::remove(Root() / JwSdxFileName);
    EXPECT_FALSE(Acquire(jwImgIntraOral));
    ASSERT_EQ(1u, errors_.size());
    // Only the start and the file path are compared, because the text between them comes from the
    // system's loader.
    EXPECT_EQ(0u, errors_[0].find("Error loading DLL: jwsdx.so\r\n\r\n")) << errors_[0];
    EXPECT_NE(std::string::npos, errors_[0].find((Root() / JwSdxFileName).string())) << errors_[0];
    // Configure tries to load the component again and reports the failure itself, hence the second
    // error.
    Driver().Configure(0);
    EXPECT_EQ(2u, errors_.size());
    EXPECT_EQ(jwUnloaded, Driver().State());
}

TEST_F(JwSdxDriverTest, ConfigureLeavesTheComponentLoadedAndTheNextAcquisitionInitialisesIt)
{
    ASSERT_TRUE(Acquire(jwImgIntraOral));
    Driver().Configure(0x1234);
    EXPECT_EQ(jwLoaded, Driver().State());
    ASSERT_TRUE(Acquire(jwImgIntraOral));
    // Configure uninitialises the component first, and the chosen type is lost with that: "SetType
    // 1" is sent again although the type is the same.
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 1", "Acquire",
                                        "Uninitialize Orbenta", "Configure", "Initialize Orbenta", "SetType 1",
                                        "Acquire"}),
              Calls());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
