// The inference overlay of one window: the class-coloured outlines, the hit test's edges and
// order, the popup's lines, colours and place, the colour rules and the record's ownership. Drawn
// into images with QPainter on the offscreen platform; the popup's texts are measured by the
// fixed measurer, so that places do not depend on the machine's fonts.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

#include "cloud/inference/RovuduzeInferenceDisplay.h"
#include "cloud/secondopinion/tests/SoTestSupport.h"
#include "model/records/PhotoData.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/window/ImageViewCalculator.h"

namespace orbenta {
namespace {

// Opaque black, as alpha, red, green and blue from the highest byte down; the same form in which
// QImage::pixel returns a colour.
constexpr QRgb Background = 0xFF000000;

// A 200 x 100 image shown 1:1 in a 200 x 100 window.
class InferenceDisplayTest : public ::testing::Test {
protected:
    // The Qt application has to exist before fonts are used, so it is made once before the first
    // test of the suite.
    static void SetUpTestSuite() { testing::TestApp(); }
    void SetUp() override
    {
        // The settings are one object shared by the whole process. They are reset before and after
        // each test, as a test that recolours the classes would otherwise change what the next one
        // sees.
        GetRovuduzeInferenceDisplayCfg() = TRovuduzeInferenceDisplayCfg();
        // View and image have the same size, so image coordinates are window coordinates, and the
        // numbers in the tests serve for both.
        calculator.SetClientRect({0, 0, 200, 100});
        calculator.SetImageSize(200, 100);
    }
    void TearDown() override { GetRovuduzeInferenceDisplayCfg() = TRovuduzeInferenceDisplayCfg(); }
    // Puts the finding into the fixture's record, which the display shows once it is bound. The
    // default confidence of 0.5 reads "50.00%" in the popup.
    TObRovuduzeInferenceTensor& Add(int32_t Id, TRect Rect, uint8_t ClassCode, double Confidence = 0.5)
    {
        TObRovuduzeInferenceTensor& tensor = record.AddTensor();
        tensor.Identifier = Id;
        tensor.Rect = Rect;
        tensor.ClassCode = ClassCode;
        tensor.Confidence = Confidence;
        return tensor;
    }
    // Draws as a window would: the outlines first, the popup over them. Without a finding for the
    // popup the outlines stand alone.
    QImage Painted(const TObRovuduzeInferenceTensor* Popup = nullptr)
    {
        QImage image(200, 100, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so the probes for the background need this fill.
        image.fill(Background);
        QPainter canvas(&image);
        display.Draw(canvas);
        display.DrawPopup(canvas, Popup);
        return image;
    }
    // The popup placed for the finding.
    TRect PopupOf(const TObRovuduzeInferenceTensor& Finding)
    {
        // Init comes first, because it sets the lines of text that Layout then measures with the
        // display's font to size and place the popup.
        TRovuduzeInferencePopupInfo popup;
        popup.Init(&display, &Finding);
        popup.Layout(display.PopupFont());
        return popup.PopupRect;
    }

    so_test::TFixedMeasurerScope measurer;  // 7 pixels a character, 14 high
    TImageViewCalculator calculator;
    TObRovuduzeInferenceData record;
    // Declared last and so destroyed first: when it is bound to the calculator and the record it
    // borrows both, and they must outlive it.
    TRovuduzeInferenceDisplay display;
};

TEST_F(InferenceDisplayTest, EachFindingIsOutlinedOnePixelWideInItsClassColour)
{
    // The outline runs on the rectangle's own coordinates, right and bottom included: this one
    // colours x = 20 and x = 60, y = 20 and y = 50. The hit test treats those last two edges
    // differently.
    Add(1, {20, 20, 60, 50}, InferenceClassEnamel);
    Add(2, {100, 10, 120, 30}, InferenceClassDentine);
    Add(3, {130, 10, 150, 30}, InferenceClassSecondaryLesion);
    Add(4, {160, 10, 180, 30}, InferenceClassUnknown);
    Add(5, {}, InferenceClassEnamel);
    display.Bind(&calculator, &record, false);
    const QImage image = Painted();
    struct Probe {
        int X, Y;
        QRgb Colour;
    };
    // For the first finding, an edge is probed together with its neighbours: x = 20 is blue while
    // 19 and 21 stay black, which rules out a wider line or a filled rectangle.
    const Probe probes[] = {
        {20, 35, 0xFF0000FF}, {60, 35, 0xFF0000FF}, {40, 20, 0xFF0000FF}, {40, 50, 0xFF0000FF},  // blue edges
        {21, 35, Background}, {19, 35, Background}, {61, 35, Background}, {40, 51, Background},  // one pixel wide
        {40, 35, Background},                                                                      // inside
        {110, 10, 0xFF008000}, {140, 30, 0xFFFF0000}, {170, 10, 0xFFFFFFFF},
        {0, 0, Background},  // the empty rectangle draws nothing
    };
    for (const Probe& p : probes) EXPECT_EQ(image.pixel(p.X, p.Y), p.Colour) << p.X << "," << p.Y;

    // The link settings' colours replace the classes' colours; unknown stays white.
    GetRovuduzeInferenceDisplayCfg().SetClassColors(65535, 255, 16711680);
    // Drawn without binding again, so colours are looked up at each drawing. The settings hold red
    // in the lowest byte: 65535 is yellow, 255 red, 16711680 blue. They go to secondary lesion,
    // enamel and dentine in this order, which is the order of the class codes 1 to 3.
    const QImage recoloured = Painted();
    EXPECT_EQ(recoloured.pixel(20, 35), 0xFFFF0000u);
    EXPECT_EQ(recoloured.pixel(110, 10), 0xFF0000FFu);
    EXPECT_EQ(recoloured.pixel(140, 30), 0xFFFFFF00u);
}

TEST_F(InferenceDisplayTest, TheFirstFindingWhoseRectangleHoldsThePointIsHit)
{
    Add(1, {20, 20, 60, 50}, InferenceClassEnamel);
    Add(2, {40, 30, 80, 60}, InferenceClassDentine);
    Add(3, {}, InferenceClassEnamel);
    // The findings are in the record already, but the display does not know the record before
    // Bind.
    EXPECT_EQ(display.HitTest(30, 30), nullptr) << "nothing bound";
    display.Bind(&calculator, &record, false);
    struct Case {
        int X, Y;
        int32_t Id;  // 0: none
    };
    // Both rectangles hold (45, 35), and the one added first wins. At (60, 35) the first has just
    // ended, as its right edge is outside, so the second is hit. At (60, 25) the first has ended
    // too, and the second starts at y = 30, so there is none.
    const Case cases[] = {
        {20, 20, 1}, {59, 49, 1}, {45, 35, 1},  // left and top edges inside; the earlier of two
        {60, 35, 2}, {70, 59, 2},               // right edge of the first outside
        {60, 25, 0}, {80, 40, 0}, {70, 60, 0},  // right and bottom edges outside
        {0, 0, 0},                              // an empty rectangle is never hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        const TAnalysisFinding* hit = display.HitTest(c.X, c.Y);
        // A hit is a general finding object; FindingOf leads back to the record's tensor. It is
        // not called when nothing was hit.
        const TObRovuduzeInferenceTensor* finding = hit ? display.FindingOf(*hit) : nullptr;
        EXPECT_EQ(finding ? finding->Identifier : 0, c.Id);
    }
    // Two points in the same finding give the same pointer, so comparing pointers is enough to
    // tell whether the hit has changed.
    EXPECT_EQ(display.HitTest(45, 35), display.HitTest(21, 21)) << "one hit object per finding";
}

TEST_F(InferenceDisplayTest, ThePopupShowsClassAndConfidenceInTheClassColours)
{
    struct Case {
        uint8_t ClassCode;
        const char* Name;
        bool WhiteText;
    };
    // Dark fills get white text; the white fill of the unknown class gets black.
    const Case cases[] = {
        {InferenceClassUnknown, "Unknown", false},
        {InferenceClassSecondaryLesion, "Secondary lesion", true},
        {InferenceClassEnamel, "Enamel", true},
        {InferenceClassDentine, "Dentine", true},
    };
    // The bound record is empty here: the popup takes its class and confidence from the finding it
    // is given, which need not belong to the record.
    display.Bind(&calculator, &record, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TObRovuduzeInferenceTensor finding;
        finding.ClassCode = c.ClassCode;
        finding.Confidence = 0.8765;
        finding.Rect = {20, 20, 40, 30};
        TRovuduzeInferencePopupInfo popup;
        popup.Init(&display, &finding);
        ASSERT_TRUE(popup.Shown);
        EXPECT_EQ(popup.FirstLine, c.Name);
        // The share is shown as a percentage with two decimals: 0.8765 becomes 87.65.
        EXPECT_EQ(popup.SecondLine, "87.65%");
        EXPECT_EQ(popup.TextColor, c.WhiteText ? 16777215u : 0u);
        // The colours are indexed by class code, so their order and the codes must stay in step.
        EXPECT_EQ(popup.FillColor.Color, GetRovuduzeInferenceDisplayCfg().GetColors()[c.ClassCode].Color);
        // The fill takes the class's colour but an opacity of its own, so the image shows through.
        EXPECT_EQ(popup.FillColor.Alpha, 125);
    }
    TRovuduzeInferencePopupInfo none;
    // No finding is a valid input and gives a popup that is not shown.
    none.Init(&display, nullptr);
    EXPECT_FALSE(none.Shown);
}

TEST_F(InferenceDisplayTest, ThePopupIsPaintedHalfTransparentWithItsText)
{
    const TObRovuduzeInferenceTensor& finding = Add(1, {20, 20, 40, 30}, InferenceClassEnamel, 0.5);
    display.Bind(&calculator, &record, false);
    const TRect place = PopupOf(finding);
    const QImage image = Painted(&finding);
    // Blue at opacity 125 over black, in the popup's margin where no text is.
    const QColor margin = image.pixelColor((place.Left + place.Right) / 2, place.Top + 4);
    EXPECT_EQ(margin.red(), 0);
    EXPECT_EQ(margin.green(), 0);
    EXPECT_NEAR(margin.blue(), 125, 2);
    bool whiteText = false;
    // Searches the band of the first line, 14 pixels high and inside the side margins. The blue
    // fill has no red or green, so a pixel with much of both can come from the text alone. Its
    // exact place depends on the font and is not checked.
    for (int y = place.Top + 15; y < place.Top + 29 && !whiteText; ++y)
        for (int x = place.Left + 15; x < place.Right - 15; ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) > 200) whiteText = true;
    EXPECT_TRUE(whiteText) << "the first line in white";
    // Two pixels left of the popup at half its height, which is well below the finding's outline,
    // so neither may have drawn there.
    EXPECT_EQ(image.pixel(place.Left - 2, place.Top + 28), Background) << "nothing outside the popup";
}

TEST_F(InferenceDisplayTest, ThePopupKeepsBesideTheFindingInsideTheImage)
{
    display.Bind(&calculator, &record, false);
    // 56 high; "Enamel" and "50.00%" are 42 wide, the popup 72.
    struct Case {
        const char* Title;
        TRect Finding;
        TRect Popup;
    };
    // The popup goes to the side with more room. In the first row 70 pixels are free above and 10
    // below, so it ends at the finding's top: 70 - 56 = 14. Below, it starts 20 pixels under the
    // finding: 20 + 20 = 40 in the last row. In the second row 40 + 20 + 56 = 116 passes the
    // view's 100, so it moves up to 44. In the last row 40 - 72 is negative, so the left becomes
    // 0.
    const Case cases[] = {
        {"near the bottom with more room above: above it, right of it", {20, 70, 40, 90}, {40, 14, 112, 70}},
        {"below it, moved up to end at the view's bottom; left of it", {100, 30, 120, 40}, {28, 44, 100, 100}},
        {"above it, moved down to start at the view's top", {20, 30, 40, 95}, {40, 0, 112, 56}},
        {"left of it, moved right to start at the view's left", {40, 10, 190, 20}, {0, 40, 72, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        TObRovuduzeInferenceTensor finding;
        finding.ClassCode = InferenceClassEnamel;
        finding.Confidence = 0.5;
        finding.Rect = c.Finding;
        EXPECT_EQ(PopupOf(finding), c.Popup);
    }
}

TEST_F(InferenceDisplayTest, ColourRules)
{
    // Red sits in the lowest byte of a setting's colour but above green and blue in the drawn one,
    // so the two bytes swap: 255 becomes FF0000 behind the given alpha. The form without alpha is
    // opaque.
    EXPECT_EQ(ColorAlphaToArgb({255, 0x80}), 0x80FF0000u);
    EXPECT_EQ(ColorToArgb(16711680), 0xFF0000FFu);
    struct Case {
        uint32_t Colour;
        int32_t Luminance;
        uint32_t Text;
    };
    // The luminance comes out as 1 for light and 0 for dark, and the text is black on 1 and white
    // on 0. Plain red, blue and half green all count as dark.
    const Case cases[] = {
        {16777215, 1, 0}, {255, 0, 16777215}, {16711680, 0, 16777215}, {32768, 0, 16777215},
        {65535, 1, 0},  // yellow
        {0, 0, 16777215},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Colour);
        EXPECT_EQ(RelativeLuminance(c.Colour), c.Luminance);
        EXPECT_EQ(ContrastTextColor(c.Colour), c.Text);
    }
}

TEST_F(InferenceDisplayTest, BindingAndClearing)
{
    so_test::TImageLogScope log;
    Add(1, {20, 20, 60, 50}, InferenceClassEnamel);
    // An owned record goes with Clear (the sanitizer tree reports it otherwise); a borrowed one stays.
    auto owned = std::make_unique<TObRovuduzeInferenceData>();
    owned->AddTensor().Rect = {1, 1, 5, 5};
    // release() gives up the test's ownership, and true hands it to the display, so the record
    // must not be used here after Clear.
    display.Bind(&calculator, owned.release(), true);
    EXPECT_NE(display.HitTest(2, 2), nullptr);
    display.Clear();
    EXPECT_EQ(display.Record(), nullptr);
    EXPECT_FALSE(display.Bound());
    // The same calls with false: Clear lets go of the record but neither frees nor empties it, so
    // its one finding is still there.
    display.Bind(&calculator, &record, false);
    display.Clear();
    EXPECT_EQ(record.Count(), 1);
    EXPECT_EQ(log.Lines().back(), "1 Clearing RovuduzeInference display");

    // Through the image window's interface: the image entry's record, never owned.
    auto photo = TPhotoData::CreateFor("P1", "i1", 1, nullptr);
    // The entry's own record gets the fixture's findings, so the outline below is drawn from the
    // entry.
    photo->Inference->Assign(record);
    IRovuduzeInferenceDisplay& window = display;
    window.Bind(calculator, photo.get());
    EXPECT_TRUE(window.Bound());
    EXPECT_EQ(Painted().pixel(20, 35), 0xFF0000FFu);
    // An image window without an entry is a normal case, not an error. It also lets go of the
    // entry's record before the entry is freed at the end of the test, while the display still
    // lives.
    window.Bind(calculator, nullptr);
    EXPECT_EQ(Painted().pixel(20, 35), Background) << "bound to none: nothing drawn";
    EXPECT_EQ(window.HitTest(30, 30), nullptr);
}

}  // namespace
}  // namespace orbenta
