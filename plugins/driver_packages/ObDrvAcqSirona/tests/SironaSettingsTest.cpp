// The settings view: the link chosen by "SdkUsed" or the older "UseSidiin", and the defaults of
// the keys without a value.
#include <gtest/gtest.h>

#include <optional>

#include "foundation/values/PersistentValues.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

TEST(SironaSettingsTest, TheLinkComesFromSdkUsedOrTheOlderUseSidiin)
{
    // An empty optional means the key is never written. With neither key the link is sdkSidiin;
    // UseSidiin decides only while SdkUsed is absent. A stored SdkUsed of 0 still counts as
    // present, so {0, true} gives sdkJwSdx, and 3 comes back as stored.
    const struct {
        std::optional<int32_t> SdkUsed;
        std::optional<bool> UseSidiin;
        int32_t Link;
    } cases[] = {
        {{}, {}, sdkSidiin},      {{}, false, sdkJwSdx}, {{}, true, sdkSidiin},
        {2, false, sdkSlida},     {0, true, sdkJwSdx},   {3, {}, 3},
    };
    for (const auto& c : cases) {
        // Fresh values for each case, so a key set by one row cannot decide the next.
        const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Sirona");
        // The test is for presence, not for the number, so a 0 is written too.
        if (c.SdkUsed) values->SetInteger("SdkUsed", *c.SdkUsed);
        if (c.UseSidiin) values->SetBoolean("UseSidiin", *c.UseSidiin);
        EXPECT_EQ(c.Link, TSironaSettings(values.get()).SdkUsed());
    }
}

TEST(SironaSettingsTest, AbsentKeysGiveTheirDefaultsAndAViewWithoutValuesKeepsNothing)
{
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Sirona");
    // A view on empty values and a view on null must answer alike.
    for (TSironaSettings settings : {TSironaSettings(values.get()), TSironaSettings(nullptr)}) {
        EXPECT_EQ("TIF", settings.FileFormat());
        EXPECT_TRUE(settings.DoAutoPostProc());
        EXPECT_TRUE(settings.Assure8Bit());
        EXPECT_TRUE(settings.PassParentWnd());
        EXPECT_FALSE(settings.DemoMode());
        EXPECT_TRUE(settings.SidiinUsesUtf8());
        EXPECT_TRUE(settings.SidiinCanRestartServer());
        EXPECT_EQ(2000, settings.WaitTimeBetween());
        EXPECT_EQ(0, settings.SidexisType());
        EXPECT_FALSE(settings.ChangeTakeXrayToOpenPatient());
        EXPECT_EQ(0, settings.SlidaCodePage());
        EXPECT_EQ("", settings.DataPath());
    }
    // With no values behind the view, the setter has to return without dereferencing null.
    TSironaSettings(nullptr).SetWaitTimeBetween(5);
    TSironaSettings settings(values.get());
    settings.SetWaitTimeBetween(750);
    settings.SetSdkUsed(sdkJwSdx);
    // Read past the view with fallback 0, so 750 shows that the setter wrote this very key.
    EXPECT_EQ(750, values->GetInteger("WaitTimeBetween", 0));
    EXPECT_EQ(sdkJwSdx, settings.SdkUsed());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
