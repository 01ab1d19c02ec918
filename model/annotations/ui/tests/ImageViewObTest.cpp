// The still view of image data, offscreen: stored operations applied when an image is shown, the
// caption, and a grabbed frame shown upright, zoomed, brightened and annotated.
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#include "imaging/pipeline/EnhancementStages.h"
#include "imaging/pipeline/tests/PipelineTestSupport.h"
#include "model/annotations/ui/ImageViewOb.h"
#include "model/records/ObImageData.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing::MakeBuffer;

// A colour frame whose every pixel differs: blue = column, green = row from the top.
std::unique_ptr<TObImageData> Frame(int width = 64, int height = 48)
{
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->GetCore().InitIpp();
    // Buffer rows count from the bottom, so the row is turned round to make green grow downwards
    // from the top. At 64 x 48 the largest values are 3 * 63 = 189 and 4 * 47 = 188; a frame wider
    // than 86 or higher than 64 would no longer fit in a byte.
    image->GetCore().SetBuffer(MakeBuffer(IppFormat8uC3, width, height, [&](int x, int row, int c) {
                                   const int top = height - 1 - row;
                                   return c == 0 ? 3 * x : c == 1 ? 4 * top : 200;
                               }).get());
    return image;
}

// With owns false the caller keeps the image and must let it outlive the view; the tests do so by
// declaring the image first. With owns true the view takes it over.
std::unique_ptr<TImageViewV6> Shown(TObImageData* image, bool owns)
{
    testing::TestApp();
    auto view = std::make_unique<TImageViewV6>();
    view->resize(260, 220);
    view->show();
    view->SetImage(image, owns);
    return view;
}

TEST(ImageViewOb, ShownImagesTakeTheirStoredOperations)
{
    testing::TProgramVersionScope version;
    std::unique_ptr<TObImageData> image = Frame();
    TImageOperations& ops = image->GetOperations();
    ops.SetContrast(0.5);
    ops.SetBrightness(-0.2);
    ops.SetGamma(1.0);
    ops.SetSuperFilter(2);
    ops.SetMirrorX(true);
    // A negative quarter turn is valid and is brought into the range from 0 up, so the pipeline
    // reports 270.
    ops.SetRotation(-90);
    ops.SetSharpen(true);
    ops.GetStFilter().SetStFilterOn(true);
    ops.GetStFilter().SetThreshold(40);
    ops.GetStFilter().SetArea(20);
    ops.GetStFilter().SetEffect(50);
    auto view = Shown(image.get(), false);
    const TImagePipeline& p = view->Pipeline();
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value3, 0.5);
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value4, -0.2);
    EXPECT_DOUBLE_EQ(p.IntensityProps().Gamma, 1.0);
    // This Contrast is not the stored contrast, which arrives in Value3. It follows the stored
    // SGain, which this test leaves unset.
    EXPECT_DOUBLE_EQ(p.IntensityProps().Contrast, 0.5);  // never stored: linear
    EXPECT_TRUE(p.GetSuperFilter());
    EXPECT_TRUE(p.MirRot().MirrorX);
    EXPECT_EQ(p.MirRot().Rotation, 270);
    EXPECT_TRUE(p.GetSharpen());
    EXPECT_EQ(p.GetSoftTissueMode(), TImageSoftTissueFilter::ModeSoftTissue);
    EXPECT_EQ(p.SoftTissue().Threshold, 40);
    EXPECT_EQ(p.SoftTissue().Area, 20);
    EXPECT_EQ(p.SoftTissue().Effect, 50);
    EXPECT_EQ(&view->ObPipeline().Overlay(), p.ActiveOverlay);
    // The overlay works on the image's own annotations, not on a copy, so edits in the view change
    // the image data directly.
    EXPECT_EQ(view->ObPipeline().Overlay().Annotations, &image->GetAnnotations());
    // Rotated a quarter turn: 48 x 64 shown.
    EXPECT_EQ(p.ViewPort().ImageRect(), (TRect{0, 0, 48, 64}));
}

TEST(ImageViewOb, StoredValuesOutOfRangeTakeTheDefaults)
{
    testing::TProgramVersionScope version;
    std::unique_ptr<TObImageData> image = Frame();
    TImageOperations& ops = image->GetOperations();
    // NaN compares false with every bound, so a check for "below the minimum or above the maximum"
    // alone would let it through.
    ops.SetContrast(std::numeric_limits<double>::quiet_NaN());
    ops.SetBrightness(std::numeric_limits<double>::infinity());
    ops.SetSGain(3.0);
    // Only quarter turns can be shown, so 45 degrees falls back to no rotation.
    ops.SetRotation(45);
    ops.GetClaheFilter().SetClaheFilterOn(true);
    auto view = Shown(image.get(), false);
    const TImagePipeline& p = view->Pipeline();
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value3, 1.0);
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value4, 0.0);
    // The gain of 3.0 is refused and gives the same 0.5 as a gain that was never stored.
    EXPECT_DOUBLE_EQ(p.IntensityProps().Contrast, 0.5);
    EXPECT_EQ(p.MirRot().Rotation, 0);
    // Same stage as the soft tissue filter, but in its other mode; the stored switch selects which
    // one runs.
    EXPECT_EQ(p.GetSoftTissueMode(), TImageSoftTissueFilter::ModeClahe);
    // Never stored: the stage's own values.
    EXPECT_EQ(p.SoftTissue().Threshold, 35);
    EXPECT_EQ(p.SoftTissue().Area, 30);
    EXPECT_EQ(p.SoftTissue().Effect, 60);
    // The refused values leave no trace in the summary; only the filter is named, and with the
    // same "StF" whichever of its modes is on.
    EXPECT_EQ(view->SettingsSummary(), "[64x48, 8u C3] StF");
}

TEST(ImageViewOb, TheCaptionNamesTheImageAndItsStatus)
{
    testing::TProgramVersionScope version;
    std::unique_ptr<TObImageData> image = Frame();
    image->GetImageMeta().SetImageName("Frame 3");
    // The caption has one line, so the notes are cut at the first line break.
    image->GetImageMeta().SetNotes("first line\r\nsecond line");
    image->GetMeta().SetImageTime(46022.0);  // 2025-12-31
    image->GetImageMeta().SetStatusIndex(500);
    auto view = Shown(image.get(), false);
    EXPECT_EQ(view->CaptionText(), "Frame 3   2025-12-31  first line");
    // Label is a C string, so it is compared by its characters and not by its address.
    EXPECT_STREQ(StatusBoxOf(500).Label, "Att");
    EXPECT_EQ(StatusBoxOf(500).Colour, QColor(Qt::red));
    EXPECT_STREQ(StatusBoxOf(700).Label, "");
    // The caption is highlighted while an image is shown.
    const QImage shot = view->grab().toImage();
    // The probe sits two rows from the top of the widget, inside the caption strip.
    EXPECT_EQ(shot.pixelColor(150, 2), view->palette().color(QPalette::Highlight));
    // The view does not own this image, so closing only detaches it and the test's pointer still
    // frees it.
    view->CloseImage();
    EXPECT_EQ(view->CaptionText(), "?");
}

TEST(ImageViewOb, AGrabbedFrameShowsUprightZoomedBrightenedAndAnnotated)
{
    testing::TProgramVersionScope version;
    std::unique_ptr<TObImageData> image = Frame();
    // Ownership passes to the view here. The raw pointer is for looking only and is valid as long
    // as the view keeps the image.
    TObImageData* frame = image.release();
    auto view = Shown(frame, true);
    TImagePipeline& p = view->Pipeline();
    const TRect dest = p.ViewPort().DestRect;
    // The checks below are meant for an enlarged picture, so the test stops if the frame is not
    // scaled up.
    ASSERT_GT(RectWidth(dest), 64);
    // Upright: the picture's top-left is the frame's top-left (row 0 from the top, column 0).
    QImage picture = p.RenderSource().Picture();
    // Enlarging may blend neighbours, so each bound allows one step: 3 in blue for a column, 4 in
    // green for a row. A picture upside down would show a green near 188 here.
    EXPECT_LE(qBlue(picture.pixel(0, 0)), 3);
    EXPECT_LE(qGreen(picture.pixel(0, 0)), 4);
    EXPECT_GE(qGreen(picture.pixel(0, picture.height() - 1)), 4 * 46);
    EXPECT_GE(qBlue(picture.pixel(picture.width() - 1, 0)), 3 * 62);
    // What the widget paints in DestRect is that picture.
    const QImage shot = view->grab().toImage();
    // One pixel inside the corner, and the same offset in both, because the picture's (0, 0) lies
    // at DestRect's top-left.
    EXPECT_EQ(shot.pixel(dest.Left + 1, dest.Top + 1), picture.pixel(1, 1));

    // Wheel zoom.
    const QPoint centre(dest.Left + RectWidth(dest) / 2, dest.Top + RectHeight(dest) / 2);
    // An angle of 120 is one notch of a common wheel. sendEvent delivers at once, so the result
    // can be checked without running the event loop.
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(view->SettingsSummary(), "[64x48, 8u C3] Zoom 143%");
    EXPECT_NE(p.RenderSource().Picture(), picture);

    // Brightness/contrast drag: 40 pixels left widens nothing, 30 up brightens.
    view->Mode = TImageView::ModeBrightnessContrast;
    // Taken anew because the zoom changed it; each part of this test compares with the picture
    // just before its own action.
    picture = p.RenderSource().Picture();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, centre);
    // The pointer goes 60 pixels straight up with no sideways movement, so the summary must show a
    // brightness entry.
    QTest::mouseMove(view.get(), centre + QPoint(0, -60));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, centre + QPoint(0, -60));
    EXPECT_NE(p.RenderSource().Picture(), picture);
    const std::string summary = view->SettingsSummary();
    EXPECT_NE(summary.find(" B"), std::string::npos) << summary;

    // An annotation added with the mouse shows in the bitmap.
    view->Mode = TImageView::ModeAnnotations;
    TAnnotationsOverlay& overlay = view->ObPipeline().Overlay();
    overlay.SetTool(TAnnotationsOverlay::ToolCreate);
    overlay.NewKind = pv::AoKindEllipse;
    picture = p.RenderSource().Picture();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(frame->GetAnnotations().Count(), 1);
    // A single click creates the object, with its first point at the image position under the
    // pointer at the current zoom.
    EXPECT_EQ(frame->GetAnnotations().GetObject(0).Points[0], p.ScreenToImage({centre.x(), centre.y()}));
    EXPECT_NE(p.RenderSource().Picture(), picture);
}

TEST(ImageViewOb, AnnotationsAreHoveredAndDraggedWithTheViewsMouse)
{
    testing::TProgramVersionScope version;
    std::unique_ptr<TObImageData> image = Frame();
    image->GetAnnotations().AddAnnotation(pv::AoKindIndicator, {20, 20});
    auto view = Shown(image.get(), false);
    view->Mode = TImageView::ModeAnnotations;
    TImagePipeline& p = view->Pipeline();
    const TPoint at = p.ViewPort().ImageToScreen({20, 20});
    const TPoint to = p.ViewPort().ImageToScreen({40, 30});
    // Hovering needs no button: over the pin the cursor offers a move, and away from it the arrow
    // must come back.
    QTest::mouseMove(view.get(), QPoint(at.X, at.Y));
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(view.get(), QPoint(5, 200));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    int changes = 0;
    view->ObPipeline().Overlay().OnChanged = [&] { ++changes; };
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(at.X, at.Y));
    QTest::mouseMove(view.get(), QPoint(to.X, to.Y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(to.X, to.Y));
    // Compared with the position mapped back from the screen and not with (40, 30), so rounding to
    // whole pixels cannot upset the test.
    EXPECT_EQ(image->GetAnnotations().GetObject(0).Points[0], p.ScreenToImage(to));
    // A drag counts once, when it is finished, and not for every mouse move.
    EXPECT_EQ(changes, 1);
    // The delete tool shows its cursor and removes what it is clicked on.
    view->ObPipeline().Overlay().SetTool(TAnnotationsOverlay::ToolDelete);
    // The cursor follows the tool at once, without waiting for the next mouse move.
    EXPECT_EQ(view->cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(to.X, to.Y));
    EXPECT_EQ(image->GetAnnotations().Count(), 0);
}

}  // namespace
}  // namespace orbenta
