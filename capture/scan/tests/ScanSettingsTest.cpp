// A scan profile negotiated with a scripted source, per driver model: which capabilities are set
// to which values in which order, the message when the source refuses one, and the settings read
// back from a source.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/TwainNames.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

// Values are held as double so that integer, boolean and fixed-point capabilities can share one
// expected list and be compared in the same form.
struct TExpectedSet {
    uint16_t Cap;
    double Value;
};

// Both sides of a comparison go through this text, so a failure prints the whole sequence by
// capability name. Order counts: the same sets in another order give another string.
std::string Describe(const std::vector<TExpectedSet>& Sets)
{
    std::string text;
    for (const TExpectedSet& set : Sets) text += CapName(set.Cap) + "=" + std::to_string(set.Value) + " ";
    return text;
}

// Turns what the scripted source recorded into the form of the expected lists, keeping the order
// in which the sets arrived.
std::vector<TExpectedSet> SetsOf(const TScriptedTwain& Twain)
{
    std::vector<TExpectedSet> sets;
    for (const TScriptedTwain::TSet& set : Twain.Sets) {
        // The recorded item is a raw integer. For TWTY_FIX32 its bits hold a packed whole and
        // fraction and must be unpacked; for the other types the integer is the value itself.
        const double value = set.ItemType == TWTY_FIX32 ? Fix32ToFloat(ItemToFix32(set.Item)) : static_cast<double>(set.Item);
        // FIX32 has 16 fraction bits, so 2.2 is stored as 144179/65536, about 2.199997. Rounding
        // to thousandths brings it back to 2.2; without it the six decimals printed by Describe
        // would differ.
        sets.push_back({set.Cap, std::round(value * 1000) / 1000});
    }
    return sets;
}

// Fills only the fields the driver model rules work on. The rest keep the profile's defaults, and
// the gray pixel type and 300 dpi expected in most rows come from there.
THvxScannerProfile Profile(TTwainDriverModel Model, int32_t Contrast, int32_t Brightness, int32_t Scale = 0)
{
    THvxScannerProfile profile;
    profile.DriverModel = static_cast<uint8_t>(Model);
    profile.Contrast = Contrast;
    profile.Brightness = Brightness;
    profile.ExposureScale = Scale;
    return profile;
}

TEST(ScanSettingsTest, EachDriverModelGetsItsCapabilities)
{
    TestApp();
    using M = TTwainDriverModel;
    // The start shared by most rows: pixel type, then both resolutions. The "no resolution" row
    // shows that a resolution of 0 drops both resolution sets.
    const TExpectedSet gray{ICAP_PIXELTYPE, TWPT_GRAY}, x300{ICAP_XRESOLUTION, 300}, y300{ICAP_YRESOLUTION, 300};
    // Takes the profile by value and returns the changed copy, so a table row can adjust further
    // fields inside one expression.
    auto with = [](THvxScannerProfile P, const std::function<void(THvxScannerProfile&)>& Change) {
        Change(P);
        return P;
    };
    struct TCase {
        const char* Name;
        THvxScannerProfile Profile;
        std::vector<TExpectedSet> Sets;
        // Null where the row does not check the log.
        const char* LogLine;
    };
    // The rows pin how a percentage p becomes a device value. Range 0 is (p - 50) * 20, so 75
    // gives 500; range 1 is (p - 50) * 2, so 75 gives 50; range 2 is p * 10, so 60 gives 600;
    // range 3 is 2 + p * 2.52, so 1 gives 4.52 and 100 gives 254. Only the generic model follows
    // the profile's scale, the other models named with a range keep their own. A percentage of 0
    // means "leave alone", not the lowest value.
    const std::vector<TCase> cases = {
        {"generic, range 0", Profile(M::Generic, 50, 50), {gray, x300, y300, {ICAP_CONTRAST, 0}, {ICAP_BRIGHTNESS, 0}},
         "Contrast=0.00, Brightness=0.00"},
        {"generic, range 1", Profile(M::Generic, 75, 25, 1),
         {gray, x300, y300, {ICAP_CONTRAST, 50}, {ICAP_BRIGHTNESS, -50}}, nullptr},
        {"generic, range 3", Profile(M::Generic, 100, 1, 3),
         {gray, x300, y300, {ICAP_CONTRAST, 254}, {ICAP_BRIGHTNESS, 4.52}}, nullptr},
        {"generic, a range beyond the four reads as range 0", Profile(M::Generic, 75, 25, 9),
         {gray, x300, y300, {ICAP_CONTRAST, 500}, {ICAP_BRIGHTNESS, -500}}, nullptr},
        {"Genius: range 2", Profile(M::Genius, 60, 40, 3),
         {gray, x300, y300, {ICAP_CONTRAST, 600}, {ICAP_BRIGHTNESS, 400}}, nullptr},
        {"ScanRom: range 1", Profile(M::ScanRom, 50, 100), {gray, x300, y300, {ICAP_CONTRAST, 0}, {ICAP_BRIGHTNESS, 100}},
         nullptr},
        {"ScanWizard: range 0 whatever the scale", Profile(M::ScanWizard, 25, 75, 3),
         {gray, x300, y300, {ICAP_CONTRAST, -500}, {ICAP_BRIGHTNESS, 500}}, nullptr},
        {"AGFA ScanWise: range 0", Profile(M::AgfaScanWise, 25, 75, 1),
         {gray, x300, y300, {ICAP_CONTRAST, -500}, {ICAP_BRIGHTNESS, 500}}, nullptr},
        {"HP: shadow and highlight", Profile(M::HpPrecisionScan, 60, 40),
         {gray, x300, y300, {ICAP_SHADOW, 255}, {ICAP_HIGHLIGHT, 51}}, "Shadow=255.00, Highlight=51.00"},
        {"AGFA Fotolook: shadow and highlight inverted", Profile(M::AgfaFotolook, 60, 40),
         {gray, x300, y300, {ICAP_SHADOW, 1}, {ICAP_HIGHLIGHT, 204}}, nullptr},
        {"HP without a contrast sets neither", Profile(M::HpPrecisionScan, 0, 40), {gray, x300, y300}, nullptr},
        {"contrast and brightness 0 set neither", Profile(M::Generic, 0, 0), {gray, x300, y300}, nullptr},
        {"contrast alone", Profile(M::Generic, 100, 0), {gray, x300, y300, {ICAP_CONTRAST, 1000}}, nullptr},
        {"no resolution", with(Profile(M::Generic, 0, 0), [](auto& p) { p.Resolution = 0; }), {gray}, nullptr},
        {"gamma and automatic brightness",
         with(Profile(M::Generic, 0, 0), [](auto& p) { p.Gamma = 2.2; p.AutoBright = 1; p.PixelType = TWPT_RGB; }),
         {{ICAP_PIXELTYPE, TWPT_RGB}, x300, y300, {ICAP_GAMMA, 2.2}, {ICAP_AUTOBRIGHT, 1}}, "AutoBrightness ON"},
        {"automatic brightness off", with(Profile(M::Generic, 0, 0), [](auto& p) { p.AutoBright = 2; }),
         {gray, x300, y300, {ICAP_AUTOBRIGHT, 0}}, "AutoBrightness OFF"},
        {"transparency", with(Profile(M::Generic, 0, 0), [](auto& p) { p.LightPath = 1; }),
         {gray, x300, y300, {ICAP_LIGHTPATH, 1}}, nullptr},
        {"ScanWizard keeps its light path to itself", with(Profile(M::ScanWizard, 0, 0), [](auto& p) { p.LightPath = 1; }),
         {gray, x300, y300}, nullptr},
        {"Epson Pro's film type first", with(Profile(M::EpsonPro, 0, 0), [](auto& p) { p.LightPath = 1; }),
         {{CAP_FILMTYPE_CUSTOM, 1}, gray, x300, y300, {ICAP_LIGHTPATH, 1}}, nullptr},
        {"a frame in centimetres",
         with(Profile(M::Generic, 0, 0), [](auto& p) { p.NoFrame = false; p.Units = TWUN_CENTIMETERS; p.Frame = {1, 2, 5, 6}; }),
         {gray, x300, y300, {ICAP_UNITS, TWUN_CENTIMETERS}}, "frame area (1.00, 2.00) - (5.00, 6.00)"},
        {"a frame of no width is not set",
         with(Profile(M::Generic, 0, 0), [](auto& p) { p.NoFrame = false; p.Frame = {1, 2, 1.005, 6}; }),
         {gray, x300, y300}, "Not setting frame"},
        {"parameters not set", with(Profile(M::HpPrecisionScan, 60, 40), [](auto& p) { p.SetParameters = false; }), {},
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        // Capabilities can be negotiated only while the source is open and not yet enabled, so the
        // manager is brought to that state before the profile is applied.
        scan.Manager->OpenToState(tsSourceOpen);
        scan.Manager->ScanSettings() = c.Profile;
        EXPECT_TRUE(scan.Manager->ApplyScanSettings());
        EXPECT_EQ(Describe(SetsOf(*scan.Twain)), Describe(c.Sets));
        // Holds in every row, even the one that sets no parameters, and no expected list contains
        // a capability for it: applying the settings only notes which mechanism to ask for.
        EXPECT_EQ(scan.Manager->RequestedTransferMechanism, TWSX_MEMORY);
        if (c.LogLine != nullptr) {
            EXPECT_TRUE(scan.Logged(c.LogLine)) << c.LogLine;
        }
        // The frame is sent as an image layout, not as a capability, so it is missing from Sets
        // and counted by its own message. It needs a width above 0.01: from 1 to 5 is sent, from 1
        // to 1.005 is not.
        const bool framed = !c.Profile.NoFrame && c.Profile.Frame.Right - c.Profile.Frame.Left > 0.01;
        EXPECT_EQ(scan.Twain->CountOf("DG_IMAGE/DAT_IMAGELAYOUT/MSG_SET"), framed ? 1 : 0);
        // Skipped frames and unset values are told in the log at most, never in a message box.
        EXPECT_TRUE(boxes.Texts.empty());
    }
}

TEST(ScanSettingsTest, ARefusedCapabilityIsNamedAndTheRestIsLeft)
{
    TestApp();
    struct TCase {
        uint16_t Refused;
        const char* Item;
        // How many sets the source had accepted when it refused. A refused one is not recorded, so
        // Gamma has 5 before it: pixel type, two resolutions, contrast and brightness.
        size_t SetsBefore;
    };
    for (const TCase& c : {TCase{ICAP_PIXELTYPE, "Image Format (PixelType)", 0}, TCase{ICAP_YRESOLUTION, "Y Resolution", 2},
                           TCase{ICAP_CONTRAST, "Contrast", 3}, TCase{ICAP_GAMMA, "Gamma", 5}}) {
        SCOPED_TRACE(c.Item);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->RefusedCaps = {c.Refused};
        scan.Manager->OpenToState(tsSourceOpen);
        // A gamma of 0 is not sent at all, so it needs a value here for the source to have
        // something to refuse.
        scan.Manager->ScanSettings().Gamma = 1.5;
        EXPECT_FALSE(scan.Manager->ApplyScanSettings());
        // Comparing the whole list also proves that one refusal gives exactly one message.
        EXPECT_EQ(boxes.Texts, (std::vector<std::string>{std::string("Unable to set scanner parameter <") + c.Item +
                                                          ">\r\nSet the corresponding configuration parameter to zero or to "
                                                          "Default."}));
        // Nothing may follow the refused capability; a larger count would mean that negotiation
        // went on after the failure.
        EXPECT_EQ(scan.Twain->Sets.size(), c.SetsBefore);
    }
}

TEST(ScanSettingsTest, ACapabilityTheSourceLacksIsSkippedInTheLog)
{
    TestApp();
    TCapturedBoxes boxes;
    TScriptedScan scan;
    // Missing differs from refused: a source without the capability does not fail the profile,
    // while one that has it and rejects the value does.
    scan.Twain->MissingCaps = {ICAP_CONTRAST, ICAP_GAMMA};
    scan.Manager->OpenToState(tsSourceOpen);
    scan.Manager->ScanSettings().Gamma = 1.5;
    EXPECT_TRUE(scan.Manager->ApplyScanSettings());
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_TRUE(scan.Logged("Scanner parameter <Contrast> not supported by the device: skipped"));
    EXPECT_TRUE(scan.Logged("Scanner parameter <Gamma> not supported by the device: skipped"));
    // The one between them is set all the same.
    EXPECT_TRUE(std::any_of(scan.Twain->Sets.begin(), scan.Twain->Sets.end(),
                            [](const auto& Set) { return Set.Cap == ICAP_BRIGHTNESS; }));
}

// Here OpenToState applies the profile by itself on the way up, so a refusal has to stop the climb
// and not just return false.
TEST(ScanSettingsTest, TheClimbStopsWithTheReportWhenASettingIsRefused)
{
    TestApp();
    TCapturedBoxes boxes;
    TScriptedScan scan;
    // Keeps the scripted source from announcing an image as soon as it is enabled, so that a climb
    // which got that far would rest in tsSourceEnabled.
    scan.Twain->ReadyOnEnable = false;
    scan.Twain->RefusedCaps = {ICAP_CONTRAST};
    // Without this switch the manager would climb with its own properties and leave the profile
    // unused.
    scan.Manager->UseScanSettings = true;
    // Must be a reference: the edits below have to reach the manager's own profile, not a copy.
    THvxScannerProfile& profile = scan.Manager->ScanSettings();
    profile.SourceName = "Scanner B";
    profile.ShowUI = false;
    scan.Manager->OpenToState(tsSourceEnabled);
    // The manager falls back below tsSourceOpen, so the source that refused is closed again.
    EXPECT_EQ(scan.Manager->State(), tsSourceMgrOpened) << "no scan with the other settings";
    EXPECT_EQ(boxes.Texts.size(), 1u);
    // The enable message was never sent, so the device did not start even for a moment.
    EXPECT_EQ(0, scan.Twain->CountOf("DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS"));
}

TEST(ScanSettingsTest, TheClimbTakesTheProfile)
{
    TestApp();
    TCapturedBoxes boxes;
    TScriptedScan scan;
    scan.Twain->ReadyOnEnable = false;
    // A missing capability must not hinder the climb, in contrast to the refused one in the test
    // before.
    scan.Twain->MissingCaps = {ICAP_CONTRAST};
    scan.Manager->UseScanSettings = true;
    THvxScannerProfile& profile = scan.Manager->ScanSettings();
    profile.SourceName = "Scanner B";
    profile.ShowUI = false;
    profile.AfterImagesTransferredAction = 1;
    // The profile's source name, user interface switch and after-transfer action replace the
    // manager's own values during this call; the checks below read them from the manager.
    scan.Manager->OpenToState(tsSourceEnabled);
    EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_STREQ(scan.Manager->SourceIdentity().ProductName, "Scanner B");
    EXPECT_FALSE(scan.Manager->ShowUI);
    // The profile stores the action as a number, and 1 has to arrive as aitDisableSource.
    EXPECT_EQ(scan.Manager->AfterImagesTransferredAction, TAfterImagesTransferredAction::aitDisableSource);
    // The mechanism in force after negotiating with the source, as opposed to the merely requested
    // one checked in the first test.
    EXPECT_EQ(scan.Manager->ActualTransferMechanism(), TWSX_MEMORY);
}

TEST(ScanSettingsTest, SettingsAreReadBackFromTheSource)
{
    TestApp();
    {
        TScriptedScan scan;
        // Each current value carries its TWAIN type, because the reader checks the type before it
        // takes the value.
        scan.Twain->Current[ICAP_GAMMA] = {TWTY_FIX32, Fix32ToItem(FloatToFix32(1.8))};
        scan.Twain->Current[ICAP_AUTOBRIGHT] = {TWTY_BOOL, 1};
        scan.Twain->Current[ICAP_LIGHTPATH] = {TWTY_UINT16, TWLP_TRANSMISSIVE};
        // A scripted answer is the return code, the condition code and a function that fills the
        // caller's structure. The cast must fit the message named by the key, here a
        // TW_IMAGELAYOUT.
        scan.Twain->Answers["DG_IMAGE/DAT_IMAGELAYOUT/MSG_GET"] = {{TWRC_SUCCESS, 0, [](void* Data) {
                                                                       auto& layout = *static_cast<TW_IMAGELAYOUT*>(Data);
                                                                       layout.Frame = {FloatToFix32(0.5), FloatToFix32(1),
                                                                                       FloatToFix32(4), FloatToFix32(5.25)};
                                                                   }}};
        THvxScannerProfile read;
        scan.Manager->ReadScanSettings(read);
        // No OpenToState was called: reading opens the source itself and leaves it open.
        EXPECT_EQ(scan.Manager->State(), tsSourceOpen);
        // 1.8 has no exact form in 16 fraction bits, hence the tolerance. The frame values below,
        // such as 5.25, are exact and can be compared as they are.
        EXPECT_NEAR(read.Gamma, 1.8, 1e-4);
        EXPECT_EQ(read.AutoBright, 1);
        EXPECT_EQ(read.LightPath, TWLP_TRANSMISSIVE);
        EXPECT_FALSE(read.NoFrame);
        EXPECT_DOUBLE_EQ(read.Frame.Left, 0.5);
        EXPECT_DOUBLE_EQ(read.Frame.Bottom, 5.25);
    }
    {
        // What cannot be read keeps its default; a value of the wrong type is told.
        TCapturedBoxes boxes;
        TScriptedScan scan;
        // Gamma is expected as TWTY_FIX32. With another type the number is not converted: gamma
        // stays 0 and a box names both types.
        scan.Twain->Current[ICAP_GAMMA] = {TWTY_UINT16, 2};
        scan.Twain->Answers["DG_IMAGE/DAT_IMAGELAYOUT/MSG_GET"] = {{TWRC_FAILURE, TWCC_BADPROTOCOL, {}}};
        THvxScannerProfile read;
        scan.Manager->ReadScanSettings(read);
        EXPECT_EQ(read.Gamma, 0.0);
        EXPECT_EQ(read.AutoBright, -1);
        EXPECT_EQ(read.LightPath, -1);
        EXPECT_TRUE(read.NoFrame);
        // Only the wrong type reaches a box. The failed layout and the unsupported capabilities
        // add none, and the latter are told in the log.
        EXPECT_EQ(boxes.Texts,
                  (std::vector<std::string>{"Error getting ICAP_GAMMA capability: data type TWTY_FIX32 expected but TWTY_UINT16 found"}));
        EXPECT_TRUE(scan.Logged("Error getting ICAP_AUTOBRIGHT capability (returncode: TWRC_FAILURE, conditioncode: TWCC_CAPUNSUPPORTED"));
    }
    {
        // Without a source nothing is read.
        TScriptedScan scan(TTwainLoadResult::LibraryMissing);
        // No TCapturedBoxes catches messages in this block, so error display is switched off
        // before the load fails.
        scan.Manager->ShowErrors = false;
        THvxScannerProfile read;
        // A value that is neither the default nor plausible. It ends as 300, which shows that the
        // profile is reset to its defaults even when no source can be reached.
        read.Resolution = 1;
        scan.Manager->ReadScanSettings(read);
        EXPECT_EQ(read.Resolution, 300);
    }
}

}  // namespace
}  // namespace orbenta::testing
