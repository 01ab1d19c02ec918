// The Kodak devices' settings: the defaults of a fresh record, what a write keeps, a value of the
// wrong kind or an unreadable number reading as the default; and the button images.
#include <gtest/gtest.h>

#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqKodak/tests/KodakTestDevices.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Exercises the settings getters and setters of test devices and, in the last test, the shared
// button image lists. Each device test makes a device of its own, so nothing written in one
// reaches another. Setters and getters meet in the driver settings, a store of values under text
// keys: one test writes through the setters and also looks under a key, another fills the store by
// key and reads through the getters. A getter that finds nothing usable under its key answers with
// its default.
TEST(KodakDeviceTest, AFreshRvgUsesTheTrophySdkKeepsItInitialisedAndFiltersInEndoMode)
{
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    EXPECT_EQ("", rvg->GetSdkLocation());
    EXPECT_EQ(ksTrophyAcquisition, rvg->GetSdkUsed());
    EXPECT_EQ(2, rvg->GetStopState());
    EXPECT_TRUE(rvg->GetBinningEnabled());
    EXPECT_FALSE(rvg->GetCcxInstalled());
    EXPECT_TRUE(rvg->GetFilterEnabled());
    EXPECT_EQ(1, rvg->GetFilterMode());
    EXPECT_FALSE(rvg->GetSharpnessEnabled());
}

// No setter is called before the reads, so the values come from the getters' defaults; changing a
// default alters what an untouched device does.
TEST(KodakDeviceTest, AFreshPanoCephCtFiltersWithBestContrastAndEnhanceAndKeepsAllCtRecordings)
{
    const IntfPtr<TTestPanoCephCt> unit = MakeIntf<TTestPanoCephCt>();
    EXPECT_TRUE(unit->GetPanoFilterEnabled());
    EXPECT_EQ(1, unit->GetPanoContrastMode());
    EXPECT_TRUE(unit->GetPanoSharpnessEnabled());
    EXPECT_EQ(3, unit->GetPanoFilterStrength());
    EXPECT_TRUE(unit->GetCephFilterEnabled());
    EXPECT_EQ(3, unit->GetCephFilterType());
    EXPECT_TRUE(unit->GetSaveAllCtRecordings());
}

TEST(KodakDeviceTest, WrittenSettingsAreReadBackFromTheDriverSettings)
{
    const IntfPtr<TTestPanoCephCt> unit = MakeIntf<TTestPanoCephCt>();
    unit->SetSdkLocation("gip-2");
    unit->SetSdkUsed(ksGip);
    unit->SetStopState(0);
    unit->SetBinningEnabled(false);
    unit->SetCcxInstalled(true);
    unit->SetFilterMode(2);
    unit->SetPanoContrastMode(2);
    // The values differ from the defaults where a getter could hide a lost write: strength 9
    // against 3, contrast mode 2 against 1, ceph filter type 8 against 3.
    unit->SetPanoFilterStrength(9);
    unit->SetCephFilterEnabled(false);
    unit->SetCephFilterType(8);
    unit->SetSaveAllCtRecordings(false);
    EXPECT_EQ("gip-2", unit->GetSdkLocation());
    EXPECT_EQ(ksGip, unit->GetSdkUsed());
    EXPECT_EQ(0, unit->GetStopState());
    EXPECT_FALSE(unit->GetBinningEnabled());
    EXPECT_TRUE(unit->GetCcxInstalled());
    EXPECT_EQ(2, unit->GetFilterMode());
    EXPECT_EQ(2, unit->GetPanoContrastMode());
    EXPECT_EQ(9, unit->GetPanoFilterStrength());
    EXPECT_FALSE(unit->GetCephFilterEnabled());
    EXPECT_EQ(8, unit->GetCephFilterType());
    EXPECT_FALSE(unit->GetSaveAllCtRecordings());
    // Reads past the getter, with 0 as the fallback, so 8 can come only from this key. Renaming
    // the key in setter and getter alike would still fail here.
    EXPECT_EQ(8, unit->GetDriverSettings()->GetInteger("CephFilterType", 0));
}

TEST(KodakDeviceTest, AValueOfAnotherKindIsReadFromItsTextAndAnUnreadableOneGivesTheDefault)
{
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    const IntfPtr<IPersistentValues> values = rvg->GetDriverSettings();
    values->SetString("FilterMode", "2");
    values->SetString("StopState", "two");
    // The default is true, so a false result shows that the text itself was understood.
    values->SetString("BinningEnabled", "False");
    // Neither a true nor a false word, so the default, false, is what the getter gives.
    values->SetString("SharpnessEnabled", "maybe");
    values->SetInteger("SdkLocation", 5);
    EXPECT_EQ(2, rvg->GetFilterMode());
    EXPECT_EQ(2, rvg->GetStopState());
    EXPECT_FALSE(rvg->GetBinningEnabled());
    EXPECT_FALSE(rvg->GetSharpnessEnabled());
    EXPECT_EQ("5", rvg->GetSdkLocation());
}

TEST(KodakDeviceTest, TheButtonImagesHoldTheDevicePicturesAtTheSameIndexInEverySize)
{
    orbenta::testing::TestApp();
    const TKodakImagesModule& images = TKodakImagesModule::Instance();
    for (auto [list, size] : {std::pair{&images.Images16, 16}, {&images.Images24, 24}, {&images.Images32, 32}}) {
        ASSERT_EQ(12u, list->size());
        // These are the last five of the twelve entries; the lists must keep the same order, since
        // one index picks the picture in each size.
        for (int32_t index : {7, 8, 9, 10, 11}) {
            const QImage& image = list->at(static_cast<size_t>(index));
            EXPECT_EQ(size, image.width()) << index;
            EXPECT_EQ(size, image.height()) << index;
        }
        // QImage compares contents, so one picture loaded into both places fails here although its
        // size is right.
        EXPECT_NE(list->at(7), list->at(8));
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
