// The program's scan engine against a scripted source: a definition becomes the negotiated
// profile, a second scan while the scanner window is open asks first, every received image is
// turned, mirrored and made gray as the definition says before its owner gets it, and the texts
// the user sees are the program's own.
#include <gtest/gtest.h>

#include "capture/scan/Ob3TwainManager.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

// A 24-bit DIB of Width x Height whose pixel (x, y) (y counted from the top) is Pixel(x, y) as
// (red, green, blue).
HGLOBAL ColourDib(int32_t Width, int32_t Height, const std::function<TRGBQuad(int32_t, int32_t)>& Pixel)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(Width, Height, 24, 0, size);
    TLockedBlock locked(dib);
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Data()));
    const int64_t stride = DibRowBytes(locked.Data());
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const TRGBQuad p = Pixel(x, y);
            uint8_t* at = bits + (Height - 1 - y) * stride + 3 * x;
            at[0] = p.rgbBlue;
            at[1] = p.rgbGreen;
            at[2] = p.rgbRed;
        }
    return dib;
}

// The pixel (x, y), y from the top, of an 8- or 24-bit DIB as (red, green, blue).
TRGBQuad PixelAt(HGLOBAL Dib, int32_t X, int32_t Y)
{
    TLockedBlock locked(Dib);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    const uint8_t* row = bits + (DibHeight(locked.Data()) - 1 - Y) * DibRowBytes(locked.Data());
    if (DibBitCount(locked.Data()) == 8) {
        const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(locked.Data()));
        return table[row[X]];
    }
    return {row[3 * X], row[3 * X + 1], row[3 * X + 2], 0};
}

// A manager of the program's kind on a scripted source, and the images it handed on.
struct TScriptedProgramScan {
    std::shared_ptr<TScriptedTwain> Twain = std::make_shared<TScriptedTwain>();
    TOb3TwainManager Manager{ScriptedLibrary(Twain)};
    std::vector<HGLOBAL> Images;

    TScriptedProgramScan()
    {
        Manager.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { Images.push_back(Dib); };
    }
    ~TScriptedProgramScan()
    {
        for (HGLOBAL image : Images) GlobalFree(image);
    }
};

class Ob3TwainManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
};

TEST_F(Ob3TwainManagerTest, ADefinitionBecomesTheProfileTheSourceIsOpenedWith)
{
    struct TCase {
        const char* Name;
        int32_t PixelType, Units, XferMech;
        bool KeepOpen;
        int32_t ProfilePixelType, ProfileUnits, Mechanism;
        uint8_t After;
    };
    const std::vector<TCase> cases = {
        {"black and white in pixels, memory, unloaded after", 0, 1, 1, false, TWPT_BW, TWUN_PIXELS, TWSX_MEMORY, 2},
        {"colour in centimetres, native, kept open", 2, 2, 0, true, TWPT_RGB, TWUN_CENTIMETERS, TWSX_NATIVE, 0},
        {"anything else is gray in inches", 5, 7, 3, true, TWPT_GRAY, TWUN_INCHES, TWSX_MEMORY, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScannerDef def;
        def.ScannerName = "Scanner B";
        def.PixelType = c.PixelType;
        def.Units = c.Units;
        def.XferMech = c.XferMech;
        def.KeepOpen = c.KeepOpen;
        def.UseUi = false;
        def.Resolution = 150;
        def.Gamma = 2.2;
        def.NoFrame = false;
        def.FrameRight = 4;
        def.FrameBottom = 5;
        const THvxScannerProfile profile = ScanProfileOf(def);
        EXPECT_EQ(profile.PixelType, c.ProfilePixelType);
        EXPECT_EQ(profile.Units, c.ProfileUnits);
        EXPECT_EQ(profile.TransferMechanism, c.Mechanism);
        EXPECT_EQ(profile.AfterImagesTransferredAction, c.After);
        EXPECT_EQ(profile.SourceName, "Scanner B");
        EXPECT_FALSE(profile.ShowUI);
        EXPECT_EQ(profile.Resolution, 150);
        EXPECT_DOUBLE_EQ(profile.Gamma, 2.2);
        EXPECT_FALSE(profile.NoFrame);
        EXPECT_DOUBLE_EQ(profile.Frame.Bottom, 5);
    }

    // Started, the named source is opened and gets the definition's capabilities.
    TScriptedProgramScan scan;
    scan.Twain->ReadyOnEnable = false;
    TScannerDef def;
    def.ScannerName = "Scanner B";
    def.PixelType = 2;
    def.Resolution = 200;
    def.Rotation = 3;
    def.Mirror = 2;
    StartScanWithDef(scan.Manager, def, nullptr);
    EXPECT_EQ(scan.Manager.State(), tsSourceEnabled);
    EXPECT_EQ(scan.Manager.SourceIdentity().Id, 2u);
    EXPECT_EQ(scan.Manager.Rotation, 3);
    EXPECT_EQ(scan.Manager.Mirror, 2);
    auto setTo = [&](uint16_t Cap) -> std::optional<uint32_t> {
        for (const TScriptedTwain::TSet& set : scan.Twain->Sets)
            if (set.Cap == Cap) return set.Item;
        return {};
    };
    EXPECT_EQ(setTo(ICAP_PIXELTYPE), TWPT_RGB);
    EXPECT_EQ(setTo(ICAP_XRESOLUTION), Fix32ToItem(FloatToFix32(200)));
    EXPECT_EQ(setTo(ICAP_XFERMECH), TWSX_NATIVE);
}

TEST_F(Ob3TwainManagerTest, AScanWhileTheScannerWindowIsOpenAsksBeforeItIsCancelled)
{
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrNo ? "No" : "Yes");
        TScriptedProgramScan scan;
        scan.Twain->ReadyOnEnable = false;
        scan.Manager.SourceName = "Scanner A";
        scan.Manager.Acquire(nullptr);
        ASSERT_EQ(scan.Manager.State(), tsSourceEnabled);
        TCapturedBoxes boxes;
        boxes.Answer = answer;
        scan.Manager.Acquire(nullptr);
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_EQ(boxes.Texts[0], "Already scanning from TWAIN source 'Scanner A'. Cancel the scanning process?");
        EXPECT_EQ(scan.Manager.State(), tsSourceEnabled);
        // No leaves the open scan as it was; Yes closes its window and opens it anew.
        EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS"), answer == mrYes ? 1 : 0);
        EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS"), answer == mrYes ? 2 : 1);
    }
}

TEST_F(Ob3TwainManagerTest, TheReceivedImageIsTurnedMirroredAndMadeGrayBeforeItsOwnerGetsIt)
{
    // A 3 x 2 picture whose every pixel is told apart: red counts the column, green the row.
    const auto colour = [](int32_t X, int32_t Y) {
        return TRGBQuad{0, static_cast<uint8_t>(100 + 50 * Y), static_cast<uint8_t>(10 + 40 * X), 0};
    };
    const auto gray = [](int32_t X, int32_t Y) {
        const auto level = static_cast<uint8_t>(20 + 30 * X + 100 * Y);
        return TRGBQuad{level, level, level, 0};
    };
    struct TCase {
        const char* Name;
        int32_t Rotation, Mirror;
        std::function<TRGBQuad(int32_t, int32_t)> Picture;
        int32_t Width, Height, Bits;
        // Where the source's pixel (0, 0) and (2, 1) end up.
        int32_t X00, Y00, X21, Y21;
    };
    const std::vector<TCase> cases = {
        {"unchanged colour", 0, 0, colour, 3, 2, 24, 0, 0, 2, 1},
        {"a quarter turn, then mirrored in X and Y", 1, 3, colour, 2, 3, 24, 0, 2, 1, 0},
        {"half a turn", 2, 0, colour, 3, 2, 24, 2, 1, 0, 0},
        {"three quarters, mirrored in X", 3, 1, colour, 2, 3, 24, 1, 2, 0, 0},
        {"mirrored in Y", 0, 2, colour, 3, 2, 24, 0, 1, 2, 0},
        {"a colour scan of a gray page becomes 8-bit gray", 0, 0, gray, 3, 2, 8, 0, 0, 2, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedProgramScan scan;
        scan.Manager.Rotation = c.Rotation;
        scan.Manager.Mirror = c.Mirror;
        scan.Manager.ImageReady(ColourDib(3, 2, c.Picture));
        ASSERT_EQ(scan.Images.size(), 1u);
        HGLOBAL image = scan.Images[0];
        EXPECT_EQ(DibHandleBitCount(image), c.Bits);
        TLockedBlock locked(image);
        EXPECT_EQ(DibWidth(locked.Data()), c.Width);
        EXPECT_EQ(DibHeight(locked.Data()), c.Height);
        const TRGBQuad first = PixelAt(image, c.X00, c.Y00);
        const TRGBQuad last = PixelAt(image, c.X21, c.Y21);
        EXPECT_EQ(first.rgbRed, c.Picture(0, 0).rgbRed);
        EXPECT_EQ(first.rgbGreen, c.Picture(0, 0).rgbGreen);
        EXPECT_EQ(last.rgbRed, c.Picture(2, 1).rgbRed);
        EXPECT_EQ(last.rgbGreen, c.Picture(2, 1).rgbGreen);
    }

    // Nobody to take it: the image is let go without further work.
    TScriptedProgramScan scan;
    std::vector<std::string> log;
    scan.Manager.OnLog = [&](THvxTwainManager&, const std::string& Text) { log.push_back(Text); };
    scan.Manager.OnImage = nullptr;
    scan.Manager.ImageReady(ColourDib(3, 2, colour));
    EXPECT_EQ(log, (std::vector<std::string>{"TOb3TwainManager.ImageEvent"}));
}

TEST_F(Ob3TwainManagerTest, TheUserSeesTheProgramsOwnTexts)
{
    TScriptedProgramScan scan;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Error opening source", "Error connecting TWAIN device"},
        {"%s (returncode: %s)", "%s (return code: %s)"},
        {"Error enabling source", "Error enabling source"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(scan.Manager.TranslateText(text), shown);

    // A source that cannot be opened is told in the program's words, with the source's reason.
    scan.Twain->Answers["DG_CONTROL/DAT_IDENTITY/MSG_OPENDS"] = {{TWRC_FAILURE, TWCC_MAXCONNECTIONS, {}}};
    TCapturedBoxes boxes;
    scan.Manager.Acquire(nullptr);
    EXPECT_EQ(scan.Manager.State(), tsSourceMgrOpened);
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{
                               "Error connecting TWAIN device (DS is connected to max possible applications)"}));
}

}  // namespace
}  // namespace orbenta::testing
