// The filters a Kodak image gets from its type id and the device: the tables of the RVG,
// panoramic and cephalometric filters, the device kinds' own settings, and the log lines of
// refused filters.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImageFilters.h"
#include "plugins/driver_packages/ObDrvAcqKodak/tests/KodakTestDevices.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using TCalls = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

// Stands in for the SDK's enable function and keeps each call as step, algorithm and on value, so
// that a test can compare the whole list. The filter functions choose algorithms from type id,
// mode and sharpness and pass them to the function that Enable returns. A missing, extra or
// reordered call therefore fails the comparison. Answer is what the filter code gets back: 1
// accepts, and 0 makes it log a refusal. The last test reaches the same functions through the
// devices and their settings.
struct TRecorder {
    TCalls Calls;
    int32_t Answer = 1;
    TEnableAlgo Enable()
    {
        // The function holds a pointer to this recorder, so the recorder must stay alive and in
        // place while it is in use; Answer is read at each call and may be set afterwards.
        return [this](int32_t Step, int32_t Algo, int32_t On) {
            Calls.emplace_back(Step, Algo, On);
            return Answer;
        };
    }
};

TEST(KodakImageFiltersTest, TheRvgFilterFollowsThePrefixAndModeAndTheSharpnessTheExactType)
{
    struct TCase {
        const char* TypeId;
        int32_t Mode;
        bool Sharpness;
        TCalls Expected;
    };
    // Filter numbers rise with the mode: RVG_6 has 20004 for mode 0 and 20006 for mode 2. The
    // filter's prefix is matched with its case, so "rvg_5hr" gets no step 2 call, but the
    // sharpness lookup ignores case and still finds 10013. RVG_5 has a filter but no sharpness of
    // its own. Mode 3 has no filter, yet RVG_6 still gets its sharpness.
    const std::vector<TCase> cases = {
        {"RVG_6A", 2, false, {{2, 20006, 1}}},
        {"RVG_5HS", 0, true, {{2, 20001, 1}, {1, 10014, 1}}},
        {"rvg_5hr", 1, true, {{1, 10013, 1}}},
        {"RVG_5", 1, true, {{2, 20002, 1}}},
        {"RVG_7_FLASH", 1, true, {{2, 20008, 1}, {1, 10001, 1}}},
        {"RVG_8_V2", 0, true, {{2, 20010, 1}, {1, 10001, 1}}},
        {"RVG_6", 3, true, {{1, 10016, 1}}},
        {"RVG_9", 1, true, {}},
    };
    for (const TCase& c : cases) {
        TRecorder sdk;
        FilterRvgImage(sdk.Enable(), c.TypeId, c.Mode, c.Sharpness);
        EXPECT_EQ(c.Expected, sdk.Calls) << c.TypeId << " mode " << c.Mode;
    }
}

TEST(KodakImageFiltersTest, ThePanoramicFilterNeedsTheWholeTypeInAnyCaseAndOnlyPanoGetsSharpness)
{
    struct TCase {
        const char* TypeId;
        int32_t Mode;
        TCalls Expected;
    };
    // Sharpness is asked for in each row, but only the plain type gets 10015. PANOV3 fails on its
    // mode, PANOV7 and PANO_X on their type: a known beginning is not enough here.
    const std::vector<TCase> cases = {
        {"pano", 1, {{2, 20017, 1}, {1, 10015, 1}}},
        {"PANOV2", 0, {{2, 20019, 1}}},
        {"PANOV6", 2, {{2, 20064, 1}}},
        {"PANOV3", 3, {}},
        {"PANOV7", 1, {}},
        {"PANO_X", 1, {}},
    };
    for (const TCase& c : cases) {
        TRecorder sdk;
        FilterPanoImage(sdk.Enable(), c.TypeId, c.Mode, true);
        EXPECT_EQ(c.Expected, sdk.Calls) << c.TypeId;
    }
}

TEST(KodakImageFiltersTest, TheCephFilterTableByTypeAndFilterIndex)
{
    struct TCase {
        const char* TypeId;
        int32_t Index;
        std::optional<int32_t> Expected;
    };
    // An empty result means that no filter is to be enabled, as for index 0 or the unknown CEPHV4.
    // The same index can mean different filters: 9 gives 20029 for CEPHV1 but 20035 for CEPHV2.
    // CEPHV2 with 7 and CEPHV3 with 12 both end at 20029.
    const std::vector<TCase> cases = {
        {"CEPHV1", 0, std::nullopt}, {"CEPHV1", 2, 20028}, {"CEPHV1", 9, 20029}, {"cephv2", 1, 20032},
        {"CEPHV2", 5, 20033},        {"CEPHV2", 8, 20034}, {"CEPHV2", 9, 20035}, {"CEPHV2", 7, 20029},
        {"CEPHV3", 4, 20037},        {"CEPHV3", 8, 20038}, {"CEPHV3", 12, 20029}, {"CEPHV4", 3, std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Expected, CephFilter(c.TypeId, c.Index)) << c.TypeId << " " << c.Index;
}

TEST(KodakImageFiltersTest, ARefusedFilterIsLogged)
{
    TCoreTestDouble core;
    TRecorder sdk;
    sdk.Answer = 0;
    FilterRvgImage(sdk.Enable(), "RVG_6", 0, false);
    FilterCephImage(sdk.Enable(), "CEPHV2", 3);
    // Index 0 selects no filter, so the SDK is not asked and the refusing answer plays no part:
    // one line is logged, with no failure after it.
    FilterCephImage(sdk.Enable(), "CEPHV2", 0);
    std::vector<std::string> lines;
    for (const auto& call : core.Logs()) lines.push_back(call.Text);
    EXPECT_EQ((std::vector<std::string>{"Filtering (LUTJOBS) RVG image with filtertype=20004",
                                        "Filtering Rvg image with filtertype=20004 failed",
                                        "Filtering Ceph image with filtertype=20033",
                                        "Filtering Ceph image with filtertype=20033 failed", "Not filtering Ceph image"}),
              lines);
}

TEST(KodakImageFiltersTest, EachDeviceKindFiltersWithItsOwnSettings)
{
    const IntfPtr<TTestRvg> rvg = MakeIntf<TTestRvg>();
    const IntfPtr<TTestPanoCephCt> unit = MakeIntf<TTestPanoCephCt>();
    const IntfPtr<TTestOtherDevice> other = MakeIntf<TTestOtherDevice>();
    // Mode 2 shows in 20006 for RVG_6, while the panoramic image on the same device still gets
    // 20017, the filter of mode 1.
    rvg->SetFilterMode(2);
    rvg->SetSharpnessEnabled(true);
    unit->SetCephFilterEnabled(false);
    // With the ceph filter on, type 9 would give 20035 for CEPHV2; the expected 20033 shows that
    // the stored type is passed over while the filter is off.
    unit->SetCephFilterType(9);
    unit->SetPanoSharpnessEnabled(false);
    struct TCase {
        // Plain pointers that own nothing; the three IntfPtr variables above keep the devices
        // alive for the whole test.
        TKodakDevice* Device;
        const char* TypeId;
        TCalls Expected;
    };
    const std::vector<TCase> cases = {
        {rvg.get(), "RVG_6", {{2, 20006, 1}, {1, 10016, 1}}},
        {rvg.get(), "PANO", {{2, 20017, 1}, {1, 10015, 1}}},
        {rvg.get(), "CEPHV2", {}},
        // Ceph filter off still filters, with "Enhance".
        {unit.get(), "CEPHV1", {{2, 20029, 1}}},
        {unit.get(), "CEPHV2", {{2, 20033, 1}}},
        {unit.get(), "CEPHV3", {{2, 20037, 1}}},
        {unit.get(), "pano", {{2, 20017, 1}}},
        {unit.get(), "RVG_7", {{2, 20008, 1}, {1, 10001, 1}}},
        // Other devices: mode 1 with sharpness, whatever their settings say.
        {other.get(), "RVG_7", {{2, 20008, 1}, {1, 10001, 1}}},
        {other.get(), "CEPHV2", {}},
        {other.get(), "DX_PANO", {}},
    };
    for (const TCase& c : cases) {
        TRecorder sdk;
        c.Device->ApplyImageTypeFilters(sdk.Enable(), c.TypeId);
        EXPECT_EQ(c.Expected, sdk.Calls) << c.TypeId;
    }
    TRecorder off;
    // Sharpness is still enabled on this device from above, so the empty list shows that switching
    // the filter off drops the sharpness call too.
    rvg->SetFilterEnabled(false);
    rvg->ApplyImageTypeFilters(off.Enable(), "RVG_6");
    unit->SetPanoFilterEnabled(false);
    unit->ApplyImageTypeFilters(off.Enable(), "PANO");
    EXPECT_TRUE(off.Calls.empty());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
