#include <gtest/gtest.h>

#include "imaging/pipeline/ViewPortMgr.h"

namespace orbenta {
namespace {

constexpr int32_t kBar = 16;

TEST(CoordinateSpaceMappings, ChainsStepsForwardAndBackAndRoundsOnlyAtTheEnd)
{
    TCoordinateSpaceMapping mirror("mirror"), half("half"), twice("twice");
    mirror.Flags = AoXformMirrorX | AoXformMirrorY | AoXformShift;
    mirror.MirrorWidth = 10;
    mirror.MirrorHeight = 20;
    mirror.ShiftX = 1;
    mirror.ShiftY = -2;
    half.Flags = AoXformScale;
    half.Scale = 0.5;
    twice.Flags = AoXformScale;
    twice.Scale = 2;
    TCoordinateSpaceMappings chain;
    chain.Items = {&mirror, &half, &twice};

    // Mirrors first, then the shift.
    EXPECT_EQ(chain.MapPointF({3, 4}, 0, 0), (TDPoint{8, 14}));
    EXPECT_EQ(chain.UnmapPointF({8, 14}, 0, 0), (TDPoint{3, 4}));
    // 5 -> 2.5 -> 5: a rounding after each step would give 4.
    EXPECT_EQ(chain.MapPoint({5, 7}, 1, 2), (TPoint{5, 7}));
    // Halves go to the even neighbour.
    EXPECT_EQ(chain.MapPoint({5, 3}, 1, 1), (TPoint{2, 2}));
    // Empty ranges change nothing.
    EXPECT_EQ(chain.MapPoint({5, 3}, 2, 1), (TPoint{5, 3}));
    EXPECT_EQ(chain.UnmapPoint({5, 3}, 1, 2), (TPoint{5, 3}));
    // A mirrored rectangle comes back normalised.
    EXPECT_EQ(chain.MapRect({1, 2, 4, 6}, 0, 0), (TRect{7, 12, 10, 16}));
    EXPECT_EQ(chain.UnmapRectF({7, 12, 10, 16}, 0, 0), (TDRect{1, 2, 4, 6}));
}

TEST(ViewPortMgr, StartsWithTheFiveNamedSteps)
{
    TViewPortMgr port(kBar, kBar);
    const char* names[] = {"Source to Fit", "Fit to Zoomed", "Zoomed to View", "View to Centered View", "Centered View to Offset"};
    const uint8_t flags[] = {AoXformScale, AoXformScale, AoXformShift, AoXformShift, AoXformShift};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(port.Step(i).Name, names[i]);
        EXPECT_EQ(port.Step(i).Flags, flags[i]);
    }
    EXPECT_EQ(port.ImageRect(), (TRect{0, 0, 100, 100}));
    EXPECT_EQ(port.ClientViewRect(), (TRect{0, 0, 100, 100}));
    EXPECT_EQ(port.DestRect, (TRect{0, 0, 100, 100}));
}

TEST(ViewPortMgr, FitsAndCentresASmallImage)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({50, 25}, {200, 200}, {10, 30});
    EXPECT_DOUBLE_EQ(port.FitScale(), 4.0);
    EXPECT_EQ(port.ZoomedImageRect(), (TRect{0, 0, 200, 100}));
    EXPECT_EQ(port.HScrollRange(), 0);
    EXPECT_EQ(port.VScrollRange(), 0);
    EXPECT_EQ(port.HScrollMax(), 0);
    EXPECT_EQ(port.VScrollMax(), 0);
    EXPECT_EQ(port.VisibleImageRect(), (TRect{0, 0, 50, 25}));
    // Centred vertically, moved by the view's origin.
    EXPECT_EQ(port.DestRect, (TRect{10, 80, 210, 180}));
    EXPECT_EQ(port.ViewCentre, (TPoint{100, 100}));
    EXPECT_EQ(port.ImageToScreen({25, 0}), (TPoint{110, 80}));
    EXPECT_EQ(port.ScreenToImage({110, 80}), (TPoint{25, 0}));
    EXPECT_EQ(port.ImageToView({25, 0}), (TPoint{100, 0}));
}

TEST(ViewPortMgr, AWidthThreeOverTheViewNeedsABarThatGrowsTheVerticalRange)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({1030, 1000}, {100, 100}, {0, 0});
    port.SetZoom(1.03);
    ASSERT_EQ(port.ZoomedImageRect(), (TRect{0, 0, 103, 100}));
    // No free space below the image: the horizontal bar takes its whole height from the view, and
    // with it the vertical bar is needed too.
    EXPECT_EQ(port.HScrollBarLoss(), kBar);
    EXPECT_EQ(port.VScrollBarLoss(), kBar);
    EXPECT_EQ(port.HScrollRange(), kBar + 3);
    EXPECT_EQ(port.VScrollRange(), kBar);
    EXPECT_EQ(port.HScrollMax(), 100 + kBar + 3 - 1);
    EXPECT_EQ(port.VScrollMax(), 100 + kBar - 1);
}

TEST(ViewPortMgr, TheBarTakesOnlyWhatTheFreeSpaceDoesNotCover)
{
    TViewPortMgr port(kBar, kBar);
    // Fitted to the width: 100 x 90, 10 free rows below, so the bar takes 6 more.
    port.SetImageAndView({1000, 900}, {100, 100}, {0, 0});
    port.SetZoom(1.02);
    ASSERT_EQ(port.ZoomedImageRect(), (TRect{0, 0, 102, 92}));
    EXPECT_EQ(port.HScrollBarLoss(), kBar - 8);
    EXPECT_EQ(port.VScrollRange(), kBar - 8);
}

TEST(ViewPortMgr, AZeroSizeImageHasScaleOne)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({0, 0}, {300, 200}, {0, 0});
    EXPECT_DOUBLE_EQ(port.FitScale(), 1.0);
    EXPECT_EQ(port.HScrollRange(), 0);
}

TEST(ViewPortMgr, ZoomBelowOneIsOneAndKeepsTheCentre)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({200, 200}, {100, 100}, {0, 0});
    port.SetZoom(0.5);
    EXPECT_DOUBLE_EQ(port.GetZoom(), 1.0);
    port.ViewCentre = {50, 50};
    const TPoint before = port.ScreenToImage({50, 50});
    port.SetZoom(4);
    EXPECT_DOUBLE_EQ(port.GetZoom(), 4.0);
    EXPECT_EQ(port.ScreenToImage({50, 50}), before);
    EXPECT_EQ(port.VisibleImageRect(), (TRect{75, 75, 125, 125}));
}

TEST(ViewPortMgr, ScrollToClampsWhileTheBarSettersDoNot)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({200, 200}, {100, 100}, {0, 0});
    port.SetZoom(2);
    ASSERT_EQ(port.HScrollRange(), kBar + 100);
    port.ScrollTo(-5, 1000);
    EXPECT_EQ(port.HScrollPos(), 0);
    EXPECT_EQ(port.VScrollPos(), kBar + 100);
    port.SetHScrollPos(5000);
    port.SetVScrollPos(-7);
    EXPECT_EQ(port.HScrollPos(), 5000);
    EXPECT_EQ(port.VScrollPos(), -7);
    port.ScrollTo(30, 40);
    // Fit 0.5 and zoom 2: the view shows 100 x 100 image pixels from the scroll position on.
    EXPECT_EQ(port.VisibleImageRect(), (TRect{30, 40, 130, 140}));
    EXPECT_EQ(port.DestRect, (TRect{0, 0, 100, 100}));
}

TEST(ViewPortMgr, AResizeKeepsTheTopLeftImagePointAndClampsTheOffsets)
{
    TViewPortMgr port(kBar, kBar);
    port.SetImageAndView({200, 200}, {100, 100}, {0, 0});
    port.SetZoom(2);
    port.ScrollTo(40, 60);
    ASSERT_EQ(port.ScreenToImage({0, 0}), (TPoint{40, 60}));
    port.SetViewRect({0, 0, 50, 80}, false);
    EXPECT_DOUBLE_EQ(port.FitScale(), 0.25);
    EXPECT_EQ(port.ScreenToImage({0, 0}), (TPoint{40, 60}));
    EXPECT_EQ(port.HScrollPos(), 20);
    EXPECT_EQ(port.VScrollPos(), 30);

    // Scrolled to the far corner, a larger view cannot keep the point: the offsets stop at the ranges.
    port.SetViewRect({0, 0, 100, 100}, false);
    port.ScrollTo(1000, 1000);
    ASSERT_EQ(port.HScrollPos(), kBar + 100);
    port.SetViewRect({0, 0, 150, 150}, false);
    EXPECT_EQ(port.HScrollPos(), port.HScrollRange());
    EXPECT_EQ(port.HScrollRange(), kBar + 150);
    EXPECT_EQ(port.VScrollPos(), port.VScrollRange());

    // The same rectangle again changes nothing; a move alone keeps the fit and the scroll.
    const double fit = port.FitScale();
    port.SetViewRect({0, 0, 150, 150}, false);
    port.SetViewRect({5, 7, 155, 157}, false);
    EXPECT_DOUBLE_EQ(port.FitScale(), fit);
    EXPECT_EQ(port.HScrollPos(), port.HScrollRange());
    EXPECT_EQ(port.Step(TViewPortMgr::CenteredToOffset).ShiftX, 5);
    EXPECT_EQ(port.Step(TViewPortMgr::CenteredToOffset).ShiftY, 7);
}

}  // namespace
}  // namespace orbenta
