/*
 * Exercises the image pipeline as a whole: showing, painting, invalidating, zooming, turning,
 * refusing and closing images. TShown sets the view rectangle and then the image, so the stages
 * have already run once when a test body starts. From there a setter or Invalidate reruns the
 * chain from some stage to its end, and the tests look at run counts, stage outputs, view geometry
 * or the rendered picture. Expected pixels come from Asymmetric, whose value 10 x column + row
 * from the top reveals a flip or a shift, while buffers themselves store the bottom row first.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <memory>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/pipeline/EnhancementStages.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/tests/PipelineTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::Asymmetric;
using testing::ImageOver;
using testing::Samples;
using testing::TShown;

// Follows the Next links from the head, so entry i belongs to the i-th stage in running order. Two
// such lists taken around a call can be subtracted entry by entry.
std::vector<int64_t> Counts(const TImagePipeline& p)
{
    std::vector<int64_t> counts;
    for (TImageFilter* f = p.Head(); f != nullptr; f = f->Next) counts.push_back(f->ApplyCount());
    return counts;
}

TEST(ImagePipeline, AViewOfTheImageSizeShowsItUprightWithoutResampling)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Asymmetric(IppFormat8uC1, 6, 4);
    TShown shown(buffer, {6, 4});
    TImagePipeline& p = shown.pipeline;
    // Image and view are both 6 x 4, so the scale is 1 and everything is visible; the resampler
    // passes its input on and reports interpolation 0.
    EXPECT_EQ(p.Resampler().Output.get(), buffer.get());
    EXPECT_EQ(p.Resampler().LastInterpolation(), 0);
    const QImage picture = p.RenderSource().Picture();
    ASSERT_EQ(picture.size(), QSize(6, 4));
    // Picture rows count from the top, unlike buffer rows, so a missing flip would show at once:
    // pixel (5, 3) must be 53 and would be 50 upside down.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(qGray(picture.pixel(x, y)), 10 * x + y) << x << "," << y;
}

TEST(ImagePipeline, PaintsGrayAroundTheDestination)
{
    const IntfPtr<IHvxMemoryIpp> buffer = testing::MakeBuffer(IppFormat8uC1, 10, 5, [](int, int, int) { return 200; });
    TShown shown(buffer, {40, 40});
    // The fit scale is min(40 / 10, 40 / 5) = 4, which makes the image 40 x 20; the 20 spare rows
    // are split into 10 above and 10 below.
    ASSERT_EQ(shown.pipeline.ViewPort().DestRect, (TRect{0, 10, 40, 30}));
    QImage canvas(40, 40, QImage::Format_RGB32);
    // Red appears in neither the image nor the border, so a border pixel that Paint skipped would
    // be noticed.
    canvas.fill(Qt::red);
    {
        // The inner block ends the painter before the canvas is read, as Qt wants painting on an
        // image finished first.
        QPainter painter(&canvas);
        shown.pipeline.Paint(painter);
    }
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::gray).rgb());
    EXPECT_EQ(canvas.pixel(5, 35), QColor(Qt::gray).rgb());
    EXPECT_EQ(qGray(canvas.pixel(20, 20)), 200);
}

TEST(ImagePipeline, InvalidateRunsFromItsStageOn)
{
    TShown shown(Asymmetric(IppFormat8uC1, 20, 10), {40, 40});
    TImagePipeline& p = shown.pipeline;
    struct TCase {
        int32_t level;
        std::vector<int64_t> added;
    };
    // Each list has one entry per stage. Level 0 starts at the head, level 1 at index 5, level 2
    // at index 6 and level 3 at the last stage; a new stage in the chain shifts these lists.
    const TCase cases[] = {{0, {1, 1, 1, 1, 1, 1, 1, 1}}, {1, {0, 0, 0, 0, 0, 1, 1, 1}}, {2, {0, 0, 0, 0, 0, 0, 1, 1}},
                           {3, {0, 0, 0, 0, 0, 0, 0, 1}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.level);
        const std::vector<int64_t> before = Counts(p);
        p.Invalidate(c.level);
        const std::vector<int64_t> after = Counts(p);
        ASSERT_EQ(after.size(), 8u);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(after[i] - before[i], c.added[i]) << "stage " << i;
    }
}

TEST(ImagePipeline, TheSameBrightnessAndContrastTwiceRunsNothing)
{
    TShown shown(Asymmetric(IppFormat8uC1, 20, 10), {40, 40});
    TImagePipeline& p = shown.pipeline;
    const int64_t before = p.Intensity().ApplyCount();
    p.SetBrightnessContrast(0.5, -0.2);
    EXPECT_EQ(p.Intensity().ApplyCount(), before + 1);
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value1, 0.35);
    EXPECT_DOUBLE_EQ(p.IntensityProps().Value2, 0.85);
    p.SetBrightnessContrast(0.5, -0.2);
    EXPECT_EQ(p.Intensity().ApplyCount(), before + 1);
    // One run came from showing the image and one from the first change; the repeated call added
    // none.
    EXPECT_EQ(p.RenderSource().ApplyCount(), 2);
}

TEST(ImagePipeline, TheNegativeInvertsTheTable)
{
    TShown shown(Asymmetric(IppFormat8uC1, 6, 4), {6, 4});
    TImagePipeline& p = shown.pipeline;
    // Writing the flag into the properties runs nothing by itself; the SetIntensityFlag call that
    // follows brings it into the picture.
    p.IntensityProps().Flags |= IntensityFlagNegative;
    p.SetIntensityFlag(true);
    const QImage picture = p.RenderSource().Picture();
    EXPECT_EQ(qGray(picture.pixel(0, 0)), 255);
    // Pixel (5, 3) holds 10 x 5 + 3 = 53, so its negative is 202.
    EXPECT_EQ(qGray(picture.pixel(5, 3)), 255 - 53);
}

TEST(ImagePipeline, ResamplesWithTheInterpolationTheScaleNeeds)
{
    {
        TShown shown(Asymmetric(IppFormat8uC1, 100, 100), {400, 400});
        shown.pipeline.SetZoom(4);
        // Fit 4 times zoom 4 enlarges 16 times, so the 400 pixel view covers 400 / 16 = 25 image
        // pixels each way, taken around the middle of the image.
        EXPECT_EQ(shown.pipeline.ViewPort().VisibleImageRect(), (TRect{38, 38, 63, 63}));
        EXPECT_EQ(shown.pipeline.Resampler().LastInterpolation(), 4);
        EXPECT_EQ(BufferSize(shown.pipeline.Resampler().Output.get()), (TPoint{400, 400}));
    }
    {
        TShown shown(Asymmetric(IppFormat16uC1, 2000, 1000), {500, 500});
        // Here the fit shrinks to 500 / 2000 = 0.25, giving 500 x 250. Shrinking reports
        // interpolation 8 where the enlargement above reported 4.
        EXPECT_EQ(shown.pipeline.Resampler().LastInterpolation(), 8);
        EXPECT_EQ(BufferSize(shown.pipeline.Resampler().Output.get()), (TPoint{500, 250}));
    }
}

TEST(ImagePipeline, AZoomThatUndoesTheFitStillCutsOutTheVisiblePart)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Asymmetric(IppFormat8uC1, 20, 20);
    TShown shown(buffer, {10, 10});
    TImagePipeline& p = shown.pipeline;
    // Fit 0.5 times zoom 2 is a scale of exactly 1, but only a quarter of the image is visible.
    // Scale 1 alone must therefore not let the resampler pass its input on.
    p.SetZoom(2);
    p.ViewPort().ScrollTo(4, 6);
    // ScrollTo changes the geometry only, so the resampler needs this call to cut out the new
    // part.
    p.Invalidate(1);
    ASSERT_EQ(p.ViewPort().VisibleImageRect(), (TRect{4, 6, 14, 16}));
    const TImageBuffer& out = p.Resampler().Output;
    ASSERT_NE(out.get(), buffer.get());
    ASSERT_EQ(BufferSize(out.get()), (TPoint{10, 10}));
    // The visible part covers image rows 6 to 15 and columns 4 to 13. Output sample (0, 0) is
    // therefore its bottom left one, 10 x 4 + 15 = 55.
    for (int row = 0; row < 10; ++row) {
        // Output row `row` counts from the bottom of the visible part: image row 15 - row from the top.
        for (int x = 0; x < 10; ++x) EXPECT_EQ(testing::SampleAt(out.get(), x, row, 0), 10 * (x + 4) + 15 - row);
    }
}

TEST(ImagePipeline, MirrorFlagsStayRelativeToTheShownImage)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Asymmetric(IppFormat8uC1, 5, 3);
    TShown shown(buffer, {50, 50});
    TImagePipeline& p = shown.pipeline;
    p.SetMirrorX(true);
    IntfPtr<IHvxMemoryIpp> expected = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 5, 3);
    TImageProcessor::CreateForBuffer(buffer.get())->MirrorXTo(expected->GetData(), expected->GetStep());
    EXPECT_EQ(Samples(p.MirRot().Output.get()), Samples(expected.get()));

    // At a quarter turn the same flag flips top and bottom before turning.
    p.SetRotation(90);
    // A quarter turn swaps the axes, so a flip along one axis of the shown image equals a flip
    // along the other one before the turn. The reference must flip first and turn second.
    IntfPtr<IHvxMemoryIpp> flipped = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 5, 3);
    TImageProcessor::CreateForBuffer(buffer.get())->MirrorYTo(flipped->GetData(), flipped->GetStep());
    IntfPtr<IHvxMemoryIpp> turned = THvxMemoryIpp::Create();
    TImageProcessor::CreateForBuffer(flipped.get())->RotateToImage(90, turned.get());
    EXPECT_EQ(BufferSize(p.MirRot().Output.get()), (TPoint{3, 5}));
    EXPECT_EQ(Samples(p.MirRot().Output.get()), Samples(turned.get()));
    // The view geometry has to follow the turned size, 3 x 5, or fit and scrolling would still use
    // the stored 5 x 3.
    EXPECT_EQ(p.ViewPort().ImageRect(), (TRect{0, 0, 3, 5}));
}

TEST(ImagePipeline, RefusesCompressedImagesAndOtherFormatsAndKeepsWhatItShows)
{
    TShown shown(Asymmetric(IppFormat8uC1, 6, 4), {6, 4});
    TImagePipeline& p = shown.pipeline;
    std::unique_ptr<TImageData> jpeg = ImageOver(Asymmetric(IppFormat8uC1, 6, 4));
    // The buffer stays plain gray; only the format mark becomes JPEG, so the refusal rests on the
    // mark and not on the pixels.
    jpeg->GetCore().FormatChangeAllowed = true;
    jpeg->GetCore().SetFormat(ImgFormatJpeg);
    EXPECT_EQ(testing_support::MessageOf<Exception>([&] { p.SetImage(*jpeg); }), "ImagePipeline requires uncomressed images");
    std::unique_ptr<TImageData> floats = ImageOver(THvxMemoryIpp::CreateAllocatedWH(IppFormat32fC1, 4, 4));
    EXPECT_THROW(p.SetImage(*floats), Exception);
    // Both refusals must happen before the pipeline gives up its current image; otherwise the old
    // pointer or the 6 x 4 picture would be gone.
    EXPECT_EQ(p.Image(), shown.image.get());
    EXPECT_EQ(p.RenderSource().Picture().size(), QSize(6, 4));
}

TEST(ImagePipeline, AZeroWidthViewUpdatesTheGeometryOnly)
{
    TShown shown(Asymmetric(IppFormat8uC1, 20, 10), {40, 40});
    TImagePipeline& p = shown.pipeline;
    const int64_t before = p.Resampler().ApplyCount();
    // The rectangle is stored although it has no width, but the resampler does not run until a
    // usable rectangle arrives.
    p.SetViewRect({0, 0, 0, 30});
    EXPECT_EQ(p.GetViewRect(), (TRect{0, 0, 0, 30}));
    EXPECT_EQ(p.Resampler().ApplyCount(), before);
    p.SetViewRect({0, 0, 30, 30});
    EXPECT_EQ(p.Resampler().ApplyCount(), before + 1);
}

TEST(ImagePipeline, CloseEmptiesEveryStage)
{
    TShown shown(Asymmetric(IppFormat8uC1, 20, 10), {40, 40});
    TImagePipeline& p = shown.pipeline;
    // A zoom other than 1 makes the check after Close meaningful, since 1 is also the starting
    // value.
    p.SetZoom(2);
    p.Close();
    // Input and output are both checked, as either one left set would keep a buffer of the closed
    // image in the chain.
    for (TImageFilter* f = p.Head(); f != nullptr; f = f->Next) {
        EXPECT_FALSE(f->Input);
        EXPECT_FALSE(f->Output);
    }
    EXPECT_TRUE(p.RenderSource().Picture().isNull());
    EXPECT_DOUBLE_EQ(p.GetZoom(), 1.0);
    EXPECT_EQ(p.ImageSize, (TPoint{0, 0}));
    // Setters without an image only store their values.
    p.SetMirrorX(true);
    EXPECT_TRUE(p.MirRot().MirrorX);
}

}  // namespace
}  // namespace orbenta
