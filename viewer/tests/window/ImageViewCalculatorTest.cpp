/*
 * Checks the arithmetic that places an image in a client area, against values worked out by hand.
 * Client rectangle, image size, scroll bar sizes and zoom go in; out come a view (the client less
 * any bars), a source rectangle in image pixels and a destination rectangle in client pixels. The
 * conversions between screen and image then use the resulting scale and the source's origin. Not
 * every setter recalculates, so the order of calls matters. Several tests start from ZoomedTwice,
 * whose scale of 2 turns odd screen distances into halves and so shows the rounding.
 */
#include "viewer/window/ImageViewCalculator.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

struct TFitCase {
    const char* Name;
    int32_t ImageWidth, ImageHeight;
    // Left, top, right and bottom, the last two lying just outside: 20 to 220 is 200 high.
    TRect Client;
    int32_t BarWidth, BarHeight;
    // A document is fitted by width even if it then has to scroll. The 100 x 300 page in a 400
    // wide client gets a scale of 384 / 100 = 3.84 beside the 16 px bar; 300 / 3.84 = 78.1, so the
    // source is 78 high.
    bool Document;
    // Multiplies the fitted scale. For the 200 x 100 image at zoom 2 the bars cut the view to 184
    // x 84, the scale is 184 / 200 * 2 = 1.84, and 84 / 1.84 = 45.7 gives a source 46 high.
    double Zoom;
    // Valid needs a client more than 10 px larger than the bar in both directions: 26 with a 16 px
    // bar is still refused.
    bool Valid, ScrollNeeded, FitByWidth;
    TRect View, Source, Dest;
};

// Expected values worked out by hand from the fitting rules.
const TFitCase FitCases[] = {
    {"square image in a wide client fits by height, centred", 100, 100, {0, 20, 400, 220}, 0, 0, false, 1.0, true,
     false, false, {0, 20, 400, 220}, {0, 0, 100, 100}, {100, 20, 300, 220}},
    {"tall image in a high client fits by width, centred vertically", 100, 200, {0, 0, 100, 300}, 0, 0, false, 1.0,
     true, false, true, {0, 0, 100, 300}, {0, 0, 100, 200}, {0, 50, 100, 250}},
    // Spare 105 px: 52.5 rounds to 52; spare 107 px: 53.5 rounds to 54 (halves to even).
    {"centring rounds a half down to even", 100, 100, {0, 0, 205, 100}, 0, 0, false, 1.0, true, false, false,
     {0, 0, 205, 100}, {0, 0, 100, 100}, {52, 0, 152, 100}},
    {"centring rounds a half up to even", 100, 100, {0, 0, 207, 100}, 0, 0, false, 1.0, true, false, false,
     {0, 0, 207, 100}, {0, 0, 100, 100}, {54, 0, 154, 100}},
    {"zoom 2 on an exactly fitting image scrolls and loses the bars", 200, 100, {0, 0, 200, 100}, 16, 16, false, 2.0,
     true, true, true, {0, 0, 184, 84}, {0, 0, 100, 46}, {0, 0, 184, 84}},
    {"document page fits by width and keeps the horizontal bar's room", 100, 300, {0, 0, 400, 300}, 16, 16, true,
     1.0, true, true, true, {0, 0, 384, 300}, {0, 0, 100, 78}, {0, 0, 384, 300}},
    {"the same page as an image fits by height", 100, 300, {0, 0, 400, 300}, 16, 16, false, 1.0, true, false, false,
     {0, 0, 400, 300}, {0, 0, 100, 300}, {150, 0, 250, 300}},
    {"empty image is not valid", 0, 0, {0, 0, 400, 300}, 0, 0, false, 1.0, false, false, true, {0, 0, 400, 300},
     {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"client exactly 10 + bar wide is not valid", 100, 100, {0, 0, 26, 300}, 16, 16, false, 1.0, false, false, true,
     {0, 0, 26, 300}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"client exactly 10 + bar high is not valid", 100, 100, {0, 0, 300, 26}, 16, 16, false, 1.0, false, false, true,
     {0, 0, 300, 26}, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

TEST(ImageViewCalculator, FitsImageIntoClient) {
    for (const TFitCase& C : FitCases) {
        SCOPED_TRACE(C.Name);
        TImageViewCalculator Calc;
        Calc.SetClientRect(C.Client);
        Calc.SetDocumentMode(C.Document);
        Calc.SetImageSize(C.ImageWidth, C.ImageHeight);
        Calc.SetScrollBarSizes(C.BarWidth, C.BarHeight);
        Calc.SetZoom(C.Zoom);
        // Make the bar sizes count also at zoom 1.0 (SetZoom(1.0) does not recalculate).
        Calc.SetClientRect(C.Client);
        EXPECT_EQ(Calc.Valid(), C.Valid);
        EXPECT_EQ(Calc.ScrollNeeded(), C.ScrollNeeded);
        EXPECT_EQ(Calc.GetViewRect(), C.View);
        // Without a valid view the rectangles keep what they were (tested on their own below).
        if (C.Valid) {
            EXPECT_EQ(Calc.FitByWidth(), C.FitByWidth);
            EXPECT_EQ(Calc.GetSourceRect(), C.Source);
            EXPECT_EQ(Calc.GetDestRect(), C.Dest);
        }
        // Checked for the invalid cases as well: the two directions share one scale.
        EXPECT_DOUBLE_EQ(Calc.GetScaleX(), Calc.GetScaleY());
    }
}

// Leaves the bar sizes unset, so the zoomed view keeps the full 200 x 100. The origin starts at
// (0, 0).
TImageViewCalculator ZoomedTwice() {
    // 200 x 100 image at scale 2: source 100 x 50 of the image fills the 200 x 100 client.
    TImageViewCalculator Calc;
    Calc.SetClientRect({0, 0, 200, 100});
    Calc.SetImageSize(200, 100);
    Calc.SetZoom(2.0);
    return Calc;
}

// A client of 8 px is too small to fit anything. The flags change but the rectangles and the scale
// stay, so points can still be converted while a window is that small.
TEST(ImageViewCalculator, InvalidClientKeepsThePreviousRectangles) {
    TImageViewCalculator Calc = ZoomedTwice();
    const TRect Source = Calc.GetSourceRect();
    const TRect Dest = Calc.GetDestRect();
    Calc.SetClientRect({0, 0, 8, 8});
    EXPECT_FALSE(Calc.Valid());
    EXPECT_FALSE(Calc.ScrollNeeded());
    EXPECT_EQ(Calc.GetSourceRect(), Source);
    EXPECT_EQ(Calc.GetDestRect(), Dest);
    // Still computes with the previous scale.
    EXPECT_EQ(Calc.ScreenToImage({20, 20}), (TPoint{10, 10}));
}

// Before the first fit the scale is 0, and the conversions return the origin instead of dividing
// by it.
TEST(ImageViewCalculator, ZeroScalesGiveTheOrigin) {
    TImageViewCalculator Calc;
    EXPECT_EQ(Calc.ScreenToImage({5, 7}), (TPoint{0, 0}));
    EXPECT_EQ(Calc.ScreenToImageF({5.5, 7.5}), (TDPoint{0, 0}));
    EXPECT_EQ(Calc.ScreenDeltaToImage({5, 7}), (TPoint{0, 0}));
    EXPECT_FALSE(Calc.ScrollBy(100, 100));
}

TEST(ImageViewCalculator, SetZoomClampsAndSkipsTheSameFactor) {
    TImageViewCalculator Calc = ZoomedTwice();
    // A bar size set now only counts at the next recalculation: the same zoom must not run one.
    Calc.SetScrollBarSizes(16, 16);
    Calc.SetZoom(2.0);
    EXPECT_EQ(Calc.GetViewRect(), (TRect{0, 0, 200, 100}));
    // Raised to 1.0, which differs from 2.0 and so does recalculate. The 16 px bars now count, yet
    // the image fits the client exactly and needs none.
    Calc.SetZoom(0.5);
    EXPECT_DOUBLE_EQ(Calc.GetZoom(), 1.0);
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{0, 0, 200, 100}));
    EXPECT_FALSE(Calc.ScrollNeeded());
}

// The new origin is the anchor's image point less its screen distance at the new scale. For (199,
// 99) at 2 the distances 99.5 and 49.5 round to the even 100 and 50, which gives the origin (99,
// 49).
TEST(ImageViewCalculator, ZoomAtKeepsThePointUnlessClamped) {
    struct TCase {
        TPoint Anchor;
        double Factor;
        TRect Source;
        TPoint Under;
    } Cases[] = {
        {{150, 50}, 2.0, {75, 25, 175, 75}, {150, 50}},
        {{199, 99}, 2.0, {99, 49, 199, 99}, {199, 99}},
        {{0, 0}, 2.0, {0, 0, 100, 50}, {0, 0}},
        {{199, 99}, 4.0, {149, 74, 199, 99}, {199, 99}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Anchor.X);
        TImageViewCalculator Calc;
        Calc.SetClientRect({0, 0, 200, 100});
        Calc.SetImageSize(200, 100);
        // The zoom is still 1 and the image fills the client, so the anchor's screen and image
        // coordinates are the same.
        Calc.ZoomAt(C.Anchor, C.Factor);
        EXPECT_EQ(Calc.GetSourceRect(), C.Source);
        EXPECT_EQ(Calc.ScreenToImage(C.Anchor), C.Under);
    }
    // Zooming out of the bottom-right quarter: the origin is clamped, the anchor loses its point.
    TImageViewCalculator Calc = ZoomedTwice();
    Calc.SetOrigin({100, 50});
    Calc.ZoomAt({0, 0}, 1.0);
    // At zoom 1 the source is the whole image, which leaves (0, 0) as the one possible origin.
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{0, 0, 200, 100}));
    EXPECT_EQ(Calc.ScreenToImage({0, 0}), (TPoint{0, 0}));
}

TEST(ImageViewCalculator, SetOriginAndScrollByClampIntoTheImage) {
    TImageViewCalculator Calc = ZoomedTwice();
    // The source is 100 x 50, so the origin can reach (200 - 100, 100 - 50): 500 is cut to 100,
    // and 10 stays.
    EXPECT_TRUE(Calc.SetOrigin({500, 10}));
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{100, 10, 200, 60}));
    EXPECT_FALSE(Calc.SetOrigin({100, 10}));
    EXPECT_TRUE(Calc.SetOrigin({-5, -5}));
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{0, 0, 100, 50}));
    // Reported as differing before the clamp even when the origin stays.
    EXPECT_TRUE(Calc.SetOrigin({-5, -5}));
    // Scale 2: 10 client pixels are 5 image pixels; 1 client pixel is 0.5, which rounds to 0.
    EXPECT_TRUE(Calc.ScrollBy(10, 0));
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{5, 0, 105, 50}));
    EXPECT_FALSE(Calc.ScrollBy(1, 0));
    EXPECT_TRUE(Calc.ScrollBy(3, 0));  // 1.5 rounds to 2
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{7, 0, 107, 50}));
    // Unlike SetOrigin, ScrollBy reports whether the origin really moved; here it is already at
    // the top.
    EXPECT_FALSE(Calc.ScrollBy(0, -100));
    EXPECT_TRUE(Calc.ScrollBy(1000, 1000));
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{100, 50, 200, 100}));
}

TEST(ImageViewCalculator, ConversionsRoundHalvesToEvenAndClamp) {
    TImageViewCalculator Calc = ZoomedTwice();
    Calc.SetOrigin({10, 20});
    struct TCase {
        TPoint Screen, Image;
    } Cases[] = {{{0, 0}, {10, 20}}, {{1, 1}, {10, 20}}, {{3, 3}, {12, 22}}, {{5, 7}, {12, 24}}, {{-3, -1}, {8, 20}}};
    // The screen distance is halved and rounded, then the origin is added: 5 gives 2.5 and so 10 +
    // 2, while 7 gives 3.5 and so 20 + 4. Negative halves follow the same rule: -3 gives -2 and -1
    // gives 0.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Screen.X);
        EXPECT_EQ(Calc.ScreenToImage(C.Screen), C.Image);
    }
    EXPECT_EQ(Calc.ScreenToImageF({3, 5}), (TDPoint{11.5, 22.5}));
    EXPECT_EQ(Calc.ImageToScreen({12, 22}), (TPoint{4, 4}));
    EXPECT_EQ(Calc.ImageToScreenF({10.25, 20.75}), (TDPoint{0.5, 1.5}));
    // Screen results are limited to 32000 in either direction, in the floating-point variants too.
    EXPECT_EQ(Calc.ImageToScreenF({1e6, -1e6}), (TDPoint{32000, -32000}));
    EXPECT_EQ(Calc.ImageToScreen({100000, -100000}), (TPoint{32000, -32000}));
    EXPECT_EQ(Calc.ImageToScreenDPoint({-1e9, 1e9}), (TDPoint{-32000, 32000}));
    // A delta is scaled and rounded, but the origin (10, 20) is not added.
    EXPECT_EQ(Calc.ScreenDeltaToImage({5, -3}), (TPoint{2, -2}));
    TPoint Out;
    Calc.ScreenDeltaToImage({7, 9}, Out);
    EXPECT_EQ(Out, (TPoint{4, 4}));
    EXPECT_EQ(Calc.ImageDeltaToScreen({3, -4}), (TPoint{6, -8}));
    // Corners (left, bottom) and (right, top): a normal rectangle comes out upside down.
    EXPECT_EQ(Calc.ScreenRectToImage({0, 0, 20, 10}), (TRect{10, 25, 20, 20}));
    // Here (10, 25) goes to (0, 10) and (20, 20) to (20, 0).
    EXPECT_EQ(Calc.ImageRectToScreen({10, 20, 20, 25}), (TRect{0, 10, 20, 0}));
}

TEST(ImageViewCalculator, FitsRectanglesIntoAreas) {
    using TArea = TImageViewCalculator::TOriginRect;
    // An area is an origin and a size, while In and Out are edges: {50, 60, 20, 20} reaches to
    // (70, 80). A rectangle that fits is moved with its size kept, so 90 to 110 becomes 80 to 100;
    // a larger one is cut to the area.
    struct TCase {
        const char* Name;
        TRect In;
        TArea Area;
        TRect Out;
    } Cases[] = {
        {"inside stays", {10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        {"left and top overhang move in", {-5, -8, 15, 12}, {0, 0, 100, 100}, {0, 0, 20, 20}},
        {"right and bottom overhang move in", {90, 95, 110, 105}, {0, 0, 100, 100}, {80, 90, 100, 100}},
        {"wider than the area shrinks", {-10, 0, 200, 10}, {0, 0, 100, 100}, {0, 0, 100, 10}},
        {"higher than the area shrinks", {0, 20, 10, 300}, {5, 5, 100, 100}, {5, 5, 15, 105}},
        {"offset area", {0, 0, 10, 10}, {50, 60, 20, 20}, {50, 60, 60, 70}},
        {"empty rectangle", {150, 150, 150, 150}, {0, 0, 100, 100}, {100, 100, 100, 100}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRect R = C.In;
        TImageViewCalculator::ConstrainRect(R, C.Area);
        EXPECT_EQ(R, C.Out);
    }

    TImageViewCalculator Calc;
    Calc.SetClientRect({0, 20, 400, 220});
    Calc.SetImageSize(100, 100);  // dest (100, 20)-(300, 220)
    TRect R{-50, 0, 500, 10};
    Calc.ConstrainRectToImage(R);
    EXPECT_EQ(R, (TRect{0, 0, 100, 10}));
    R = {0, 0, 10, 10};
    Calc.ConstrainRectToDestRect(R);
    EXPECT_EQ(R, (TRect{100, 20, 110, 30}));
    // The first two values are taken as a point and the last two stay as they are. 500 becomes
    // 299, the last column before the right edge at 300, and -5 becomes 20.
    R = {500, -5, 7, 9};
    Calc.ClampPointToDestRect(R);
    EXPECT_EQ(R, (TRect{299, 20, 7, 9}));
    R = {-10, 0, 10, 30};
    Calc.KeepInClientRect(R);
    EXPECT_EQ(R, (TRect{0, 20, 20, 50}));
    // Moved 20 to the left and 20 up, so that the far corner lands on (400, 220).
    R = {390, 200, 420, 240};
    Calc.KeepInClientRect(R);
    EXPECT_EQ(R, (TRect{370, 180, 400, 220}));
    // Larger than the area: the far edge wins, the rectangle keeps its size.
    R = {0, 0, 500, 10};
    // Nothing is cut here, unlike in ConstrainRect: the right edge goes to 100 and the left one to
    // 100 - 500 = -400, so a caller can get back a rectangle that starts outside the area.
    Calc.KeepInSourceRect(R);
    EXPECT_EQ(R, (TRect{-400, 0, 100, 10}));
}

TEST(ImageViewCalculator, ResetKeepsClientAndDocumentMode) {
    TImageViewCalculator Calc = ZoomedTwice();
    Calc.SetDocumentMode(true);
    Calc.Reset();
    EXPECT_FALSE(Calc.Valid());
    EXPECT_DOUBLE_EQ(Calc.GetZoom(), 1.0);
    EXPECT_TRUE(Calc.DocumentMode());
    EXPECT_EQ(Calc.GetClientRect(), (TRect{0, 0, 200, 100}));
    // With no image there is nothing to scroll, and the view is the whole client.
    EXPECT_EQ(Calc.GetViewRect(), (TRect{0, 0, 200, 100}));
    // Reset empties both rectangles, whereas an invalid client leaves them as they were.
    EXPECT_EQ(Calc.GetSourceRect(), (TRect{}));
    EXPECT_EQ(Calc.GetDestRect(), (TRect{}));
    EXPECT_EQ(Calc.GetImageSize(), (TPoint{}));
}

}  // namespace
}  // namespace orbenta
