/*
 * Checks the tooth whitener at two levels. The rule tests call the free functions for colour
 * windows, whitening and preview scaling with plain numbers; the form tests drive the dialog with
 * mouse events on a synthetic picture and read back its mask, preview and result. Colour builds
 * that picture and DibPixel reads one back, so expected colours are known exactly.
 * WhitenerSettings() and ObSettingsMgr outlive a single test: the fixture resets the first before
 * each form test, and the ini test clears the second itself. The DIB handles stay the tests' to
 * free.
 */
#include "viewer/tools/ToothWhitener.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <vector>

#include "foundation/testing/SettingsMgrTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/tools/tests/ToolsTestSupport.h"

namespace orbenta {
namespace {

// A 24-bit DIB whose pixel (x, y) (y downwards) is Pixel(x, y).
HGLOBAL Colour(int Width, int Height, const std::function<QRgb(int, int)>& Pixel) {
    size_t Size = 0;
    HGLOBAL Handle = DibCreateHandle(Width, Height, 24, 0, Size);
    void* Dib = GlobalLock(Handle);
    auto* Bits = static_cast<uint8_t*>(DibGetBits(Dib));
    const int64_t Row = DibRowBytes(Dib);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            // DIB rows are stored bottom-up and pixels as blue, green, red. With Height 120, Y 0
            // lands in stored row 119. Rows are stepped by DibRowBytes, since a DIB pads each row
            // to a multiple of four bytes and 3 * Width can fall short of that.
            uint8_t* P = Bits + (Height - 1 - Y) * Row + 3 * X;
            P[0] = uint8_t(qBlue(Pixel(X, Y)));
            P[1] = uint8_t(qGreen(Pixel(X, Y)));
            P[2] = uint8_t(qRed(Pixel(X, Y)));
        }
    GlobalUnlock(Handle);
    return Handle;
}

// The reverse of Colour for one pixel, with Y again counted downwards. It assumes 24 bits per
// pixel and does not check the coordinates, so callers verify the size and bit count first.
QRgb DibPixel(HGLOBAL Handle, int X, int Y) {
    void* Dib = GlobalLock(Handle);
    const TDibSize Size = DibGetSize(Dib);
    const auto* P = static_cast<const uint8_t*>(DibGetBits(Dib)) + (Size.Height - 1 - Y) * DibRowBytes(Dib) + 3 * X;
    const QRgb C = qRgb(P[2], P[1], P[0]);
    GlobalUnlock(Handle);
    return C;
}

// Qt's hue is 60 * (200 - 150) / 80 = 37.5 degrees, scaled to 0-255 about 27; the saturation is 80
// / 230 of 255. Both lie inside the default windows (hue 3-129, saturation 15-115), so this colour
// joins the region by its own hue.
const QRgb Tooth = qRgb(230, 200, 150);  // hue 27, saturation 89 of 255
// Hue 162 lies above the default window's end of 129, and the saturation is far too high for the
// glare filter, so gum stays out with or without it.
const QRgb Gum = qRgb(50, 80, 220);      // hue 162
// Below the default saturation window, so it can join the region by the glare filter alone.
const QRgb Glare = qRgb(250, 250, 245);  // saturation 5

TEST(WhitenerRules, HueWindowWrapsAroundTheCircle) {
    struct Case {
        int Level, Tolerance;
        std::vector<int> In, Out;
    };
    // Hues run from 0 to 255 and wrap by 256. Level 10 with tolerance 63 starts at -53, which
    // becomes 203, and ends at 73; level 240 with tolerance 30 ends at 270, which becomes 14. Both
    // ends belong to the window, and the Out lists probe the first hue beyond them.
    const std::vector<Case> Cases = {
        {10, 63, {203, 230, 255, 0, 73}, {202, 74, 128}},
        {240, 30, {210, 255, 0, 14}, {209, 15, 100}},
        {66, 63, {3, 66, 129}, {2, 130, 255}},
    };
    for (const Case& C : Cases) {
        for (int Hue : C.In)
            EXPECT_TRUE(HueInWindow(Hue, C.Level, C.Tolerance)) << C.Level << "±" << C.Tolerance << " " << Hue;
        for (int Hue : C.Out)
            EXPECT_FALSE(HueInWindow(Hue, C.Level, C.Tolerance)) << C.Level << "±" << C.Tolerance << " " << Hue;
    }
}

TEST(WhitenerRules, GlareJoinsWhateverItsHueAndTheSaturationWindowIsTheIntensityMirrored) {
    TWhitenerSettings S;  // hue 66 ± 63 (3-129), intensity 190 ± 50: saturation 15-115
    struct Case {
        uint8_t Hue, Saturation;
        bool Glare, In;
    };
    // Mirroring intensity 190 gives saturation 255 - 190 = 65, and ± 50 makes 15-115 with both
    // ends included. The glare filter adds pixels of saturation below 40 at whatever hue: 39
    // joins, 40 does not. It widens the region only, so 116 stays out although the filter is on.
    for (const Case& C : std::vector<Case>{{200, 39, true, true},
                                           {200, 39, false, false},
                                           {200, 40, true, false},
                                           {60, 15, false, true},
                                           {60, 115, false, true},
                                           {60, 116, true, false},
                                           {60, 14, false, false},
                                           {140, 60, true, false}}) {
        S.GlareFilter = C.Glare;
        EXPECT_EQ(PixelInRegion(C.Hue, C.Saturation, S), C.In)
            << int(C.Hue) << "/" << int(C.Saturation) << " glare " << C.Glare;
    }
}

TEST(WhitenerRules, WhiteningFormula) {
    struct Case {
        int Effect, Value, Saturation;
        uint8_t S, V, ExpectS, ExpectV;
    };
    // Value and Saturation are parts of 255. At full effect, 34 / 255 raises V 150 by 13.3 % to
    // 170, and 77 / 255 scales S 200 down to 60. Where V would pass 255 it is limited, and S drops
    // to 0 only if the scaled saturation is already low: 30 turns white, 45 does not.
    for (const Case& C :
         std::vector<Case>{{0, 34, 77, 200, 100, 200, 100},      // no effect
                           {100, 34, 77, 200, 150, 60, 170},     // +13.3 % value, saturation to 30.2 %
                           {100, 34, 77, 100, 230, 0, 255},      // S' 30, V' 261: pure white
                           {100, 34, 77, 150, 240, 45, 255},     // value limited, not white (S' 45)
                           {50, 255, 255, 80, 200, 80, 255}}) {  // saturation effect 255 keeps saturation
        uint8_t S = C.S, V = C.V;
        WhitenPixel(S, V, C.Effect, C.Value, C.Saturation);
        EXPECT_EQ(S, C.ExpectS) << C.Effect << " " << int(C.S) << "/" << int(C.V);
        EXPECT_EQ(V, C.ExpectV) << C.Effect << " " << int(C.S) << "/" << int(C.V);
    }
}

TEST(WhitenerRules, PreviewFitsBySideAndKeepsSilverMargins) {
    // The tighter side sets the scale. 200 x 100 shrinks by 160 / 200 = 0.8 to 160 x 80, while 100
    // x 200 shrinks by 120 / 200 = 0.6 to 60 x 120.
    EXPECT_EQ(PreviewScaledSize({200, 100}, {160, 120}), QSize(160, 80));
    EXPECT_EQ(PreviewScaledSize({100, 200}, {160, 120}), QSize(60, 120));
    EXPECT_EQ(PreviewScaledSize({160, 120}, {160, 120}), QSize(160, 120));
    HGLOBAL Dib = Colour(200, 100, [](int, int) { return Tooth; });
    const QImage Preview = BuildPreview(Dib, {160, 120});
    GlobalFree(Dib);
    ASSERT_EQ(Preview.size(), QSize(160, 120));
    // The picture is 80 rows high and centred in 120, so it fills rows 20 to 99. Rows 19 and 100
    // are the nearest margin rows on either side.
    EXPECT_EQ(Preview.pixel(0, 19), qRgb(192, 192, 192));
    EXPECT_EQ(Preview.pixel(80, 60), Tooth);
    EXPECT_EQ(Preview.pixel(159, 100), qRgb(192, 192, 192));
}

class WhitenerForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::ActivateToolTexts(); }
    void SetUp() override {
        // The form works on these process-wide settings and can change them, so without the reset
        // one test's values would become the next one's defaults.
        WhitenerSettings() = TWhitenerSettings();
        // Left half tooth, right half gum, a glare spot on the gum.
        Source = Colour(160, 120, [](int X, int Y) {
            if (X >= 100 && X < 110 && Y >= 50 && Y < 60) return Glare;
            return X < 80 ? Tooth : Gum;
        });
    }
    // Frees only the fixture's own picture. A DIB that the form puts in SourceDib in its place
    // must be freed by the test that asked for it.
    void TearDown() override { GlobalFree(Source); }
    // Plays a whole left-button drag in the coordinates of the region image. When the preview is
    // larger than the picture, these include the silver margin.
    void Select(TToothWhitenerForm& Form, QPoint From, QPoint To) {
        QTest::mousePress(Form.regionimg, Qt::LeftButton, Qt::NoModifier, From);
        QTest::mouseMove(Form.regionimg, To);
        QTest::mouseRelease(Form.regionimg, Qt::LeftButton, Qt::NoModifier, To);
    }
    HGLOBAL Source = nullptr;
};

TEST_F(WhitenerForm, TheDragFindsTheToothAndGlarePixelsInsideTheSelection) {
    // The preview has the picture's own size, so there is no scaling or margin and the widget,
    // mask and picture coordinates are the same.
    TToothWhitenerForm Form(nullptr, {160, 120});
    Form.SourceDib = Source;
    // A rectangle keeps the corner pixel (20, 20) in the selection, and smoothing 0 below leaves
    // hard mask edges, so each probe can expect exactly 255 or something else.
    Form.ellipticselck->setChecked(false);
    Form.regionautonextck->setChecked(false);
    Form.smoothingfactorsb->setValue(0);
    Form.show();
    EXPECT_FALSE(Form.nextbtn->isEnabled()) << "no region yet";
    Select(Form, {20, 20}, {140, 100});
    const QImage& Mask = Form.Mask();
    ASSERT_FALSE(Mask.isNull());
    struct Probe {
        QPoint P;
        bool In;
    };
    // The drag from (20, 20) to (140, 100) covers columns 20 to 139 and rows 20 to 99. So (139,
    // 99) is inside but fails by its gum colour, while (20, 100) is tooth and fails by lying one
    // row below.
    for (const Probe& C : std::vector<Probe>{{{20, 20}, true},  // tooth, the selection's corner
                                             {{79, 60}, true},
                                             {{80, 60}, false},  // gum
                                             {{105, 55}, true},  // glare on the gum
                                             {{139, 99}, false},
                                             {{10, 60}, false},  // tooth outside the selection
                                             {{20, 100}, false}}) {
        EXPECT_EQ(qGray(Mask.pixel(C.P)) == 255, C.In) << C.P.x() << "," << C.P.y();
    }
    EXPECT_TRUE(Form.nextbtn->isEnabled());
    EXPECT_EQ(Form.notebook->currentIndex(), 0) << "without Auto-Next the page stays";

    // Without the glare filter the spot stays out; a round selection leaves out its corners.
    Form.glarefilterck->setChecked(false);
    // No new drag is made: switching the filter has to rebuild the mask for the selection already
    // there.
    EXPECT_EQ(qGray(Form.Mask().pixel(105, 55)), 0);
    Form.ellipticselck->setChecked(true);
    // The ellipse has its centre at (80, 60) and half axes 60 and 40. The point (40, 60) lies 40 /
    // 60 of the way out and is inside; the box corner (20, 20) is outside.
    Select(Form, {20, 20}, {140, 100});
    EXPECT_EQ(qGray(Form.Mask().pixel(20, 20)), 0);
    EXPECT_EQ(qGray(Form.Mask().pixel(40, 60)), 255);
}

TEST_F(WhitenerForm, ASelectionEndingLeftOfItsStartKeepsTwoPixels) {
    TToothWhitenerForm Form(nullptr, {160, 120});
    Form.SourceDib = Source;
    Form.ellipticselck->setChecked(false);
    Form.show();
    Select(Form, {40, 40}, {10, 10});
    // The end lies 30 pixels before the start in both directions. The selection is not flipped: it
    // keeps its start and falls back to the smallest size, 2 x 2.
    EXPECT_EQ(Form.Selection(), QRect(40, 40, 2, 2));
    EXPECT_EQ(Form.notebook->currentIndex(), 1) << "Auto-Next moves on";
}

TEST_F(WhitenerForm, SaveNewHandsBackThePreviewAsShownWhitened) {
    // The preview is 40 pixels wider than the picture, which leaves a margin of 20 on each side.
    // Preview x is therefore picture x plus 20: tooth spans 20 to 99, gum starts at 100 and the
    // picture ends at 179.
    TToothWhitenerForm Form(nullptr, {200, 120});
    Form.SourceDib = Source;
    Form.ellipticselck->setChecked(false);
    Form.smoothingfactorsb->setValue(0);
    Form.show();
    // Auto-Next is left on here, so the release both builds the mask and turns to the retouch page
    // that the brush needs.
    Select(Form, {30, 10}, {190, 110});
    ASSERT_EQ(Form.notebook->currentIndex(), 1);
    // The brush removes a disc of the region with the right button.
    QTest::mousePress(Form.regionimg, Qt::RightButton, Qt::NoModifier, {60, 60});
    QTest::mouseRelease(Form.regionimg, Qt::RightButton, Qt::NoModifier, {60, 60});
    EXPECT_EQ(qGray(Form.Mask().pixel(60, 60)), 0);
    // Probes two pixels beyond the radius, so the result does not hang on how the disc's edge is
    // rounded.
    EXPECT_EQ(qGray(Form.Mask().pixel(60 + Form.BrushRadius() + 2, 60)), 255);

    QTest::mouseClick(Form.nextbtn, Qt::LeftButton);
    ASSERT_EQ(Form.notebook->currentIndex(), 2);
    Form.effecttb->setValue(0);
    EXPECT_EQ(Form.Preview().pixel(50, 40), Tooth) << "effect 0 changes nothing";
    Form.effecttb->setValue(100);
    const QRgb Whitened = Form.Preview().pixel(50, 40);
    // Tooth has saturation 89, so the integer half is 44 and the whitened pixel must be at 43 or
    // less.
    EXPECT_LT(QColor(Whitened).hsvSaturation(), QColor(Tooth).hsvSaturation() / 2);
    EXPECT_GT(QColor(Whitened).value(), QColor(Tooth).value());
    EXPECT_EQ(Form.Preview().pixel(60, 60), Tooth) << "the retouched hole stays";
    EXPECT_EQ(Form.Preview().pixel(150, 40), Gum);
    // With this button off the preview shows the unwhitened picture and saving is blocked, because
    // what gets saved is the preview as it stands.
    Form.showsmilebtn->setChecked(false);
    EXPECT_FALSE(Form.savenewbtn->isEnabled());
    EXPECT_EQ(Form.Preview().pixel(50, 40), Tooth);
    Form.showsmilebtn->setChecked(true);
    ASSERT_TRUE(Form.savenewbtn->isEnabled());

    QTest::mouseClick(Form.savenewbtn, Qt::LeftButton);
    EXPECT_EQ(Form.result(), TToothWhitenerForm::ResultYes);
    // An assertion rather than an expectation: if the handle were still Source, the GlobalFree
    // below and the one in TearDown would free it twice.
    ASSERT_NE(Form.SourceDib, Source);
    HGLOBAL Result = Form.SourceDib;
    void* Dib = GlobalLock(Result);
    EXPECT_EQ(DibGetSize(Dib), (TDibSize{200, 120})) << "the preview's size";
    EXPECT_EQ(DibBitCount(Dib), 24);
    GlobalUnlock(Result);
    EXPECT_EQ(DibPixel(Result, 5, 60), qRgb(192, 192, 192)) << "the silver margin";
    EXPECT_EQ(DibPixel(Result, 50, 40), Whitened);
    GlobalFree(Result);
}

// The program ini lives in a folder of the test's.
class TProgramIniSettings : public TSettingsMgrTestDouble {
public:
    explicit TProgramIniSettings(std::string File) : file_(std::move(File)) {}
    std::string GetMainIniFileName() override { return file_; }

private:
    std::string file_;
};

TEST_F(WhitenerForm, TheFormReadsItsSectionAndSavesWhatTheButtonsAndClosingStore) {
    testing_support::TTempFolder Folder("whitener");
    const std::string Ini =
        Folder.WriteFile("program.ini", "[Whitener]\nDefHueLevel=10\nGlareFilter=0\nBrushSize=4\nDefEffect=40\n");
    TProgramIniSettings Settings(Ini);
    ObSettingsMgr = &Settings;
    {
        // The form lives in its own scope so that it is destroyed, and stores its closing values,
        // while Settings is still installed.
        TToothWhitenerForm Form(nullptr, {160, 120});
        Form.SourceDib = Source;
        Form.show();
        EXPECT_EQ(Form.huelevsb->value(), 10);
        EXPECT_EQ(Form.huetolsb->value(), 63) << "a missing key keeps the value in use";
        EXPECT_FALSE(Form.glarefilterck->isChecked());
        EXPECT_EQ(Form.effecttb->value(), 40);
        EXPECT_EQ(Form.BrushRadius(), 4);
        Form.regionautonextck->setChecked(false);
        Select(Form, {20, 20}, {140, 100});
        Form.advregionctrlsck->setChecked(true);
        Form.huetolsb->setValue(20);
        QTest::mouseClick(Form.saveregionctrlsdefbtn, Qt::LeftButton);
        // Changed after the save button was clicked, so the EllipticSelection=0 expected below can
        // only come from closing the form.
        Form.ellipticselck->setChecked(false);
    }
    // Settings is a local object, so the global pointer must be cleared before the test ends.
    ObSettingsMgr = nullptr;
    // Python's own ini parser reads what was written.
    std::string Lines;
    // Each expectation becomes one tab-separated line of file, section, key, kind and value.
    // DefIntensityLevel was absent from the ini and must appear with its default, while BrushSize
    // and DefEffect must survive unchanged.
    for (auto [Key, Value] : std::vector<std::pair<const char*, const char*>>{{"DefHueLevel", "10"},
                                                                              {"DefHueTolerance", "20"},
                                                                              {"GlareFilter", "0"},
                                                                              {"DefIntensityLevel", "190"},
                                                                              {"EllipticSelection", "0"},
                                                                              {"SelectionAutoNext", "0"},
                                                                              {"BrushSize", "4"},
                                                                              {"DefEffect", "40"}})
        Lines += Ini + "\tWhitener\t" + Key + "\ttext\t" + Value + "\n";
    const std::string Expectations = Folder.WriteFile("expectations.tsv", Lines);
    const auto Result = testing_support::RunToolCapture({OB_PYTHON3, OB_CHECK_INI_SCRIPT, Expectations});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    // Saving also updates the shared settings, so a form opened later in the same run starts from
    // 20.
    EXPECT_EQ(WhitenerSettings().DefHueTolerance, 20) << "the value in use";
}

}  // namespace
}  // namespace orbenta
