/*
 * Compares the output of the pipeline's enhancement stages with references made by calling
 * TImageProcessor directly on the same input. Most tests show a buffer through TShown, change
 * settings with the pipeline's setters and then read the stage's Output, which the setter has
 * already brought up to date. Equal pointers mean that a stage handed its input on, while equal
 * samples mean that it filtered a buffer of its own. Run counts from ApplyCount tell a setting
 * that is merely stored from one that runs the stage.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/pipeline/EnhancementStages.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/tests/PipelineTestSupport.h"
#include "imaging/tests/ProcessorTestSupport.h"

namespace orbenta {
namespace {

using testing::ImageOver;
using testing::Samples;
using testing::TShown;

// The new buffer gets the source's layout before the pixels are copied, since CopyToImage writes
// into memory that must already be there.
IntfPtr<IHvxMemoryIpp> Copy(IHvxMemoryIpp* buffer)
{
    IntfPtr<IHvxMemoryIpp> copy = THvxMemoryIpp::Create();
    copy->AllocateLike(buffer);
    TImageProcessor::CreateForBuffer(buffer)->CopyToImage(copy.get());
    return copy;
}

// The buffer after f ran on a copy of it.
IntfPtr<IHvxMemoryIpp> Filtered(IHvxMemoryIpp* buffer, const std::function<void(TImageProcessor&)>& f)
{
    // The filter works in place, so it gets a copy; the source has to stay unchanged because the
    // pipeline under test reads the same buffer.
    IntfPtr<IHvxMemoryIpp> copy = Copy(buffer);
    f(*TImageProcessor::CreateForBuffer(copy.get()));
    return copy;
}

// Format 4 holds sixteen-bit samples, so its random values come from a range of 65536 instead of
// 256.
IntfPtr<IHvxMemoryIpp> Noisy(int32_t format) { return testing::Random(format, 40, 30, format == 4 ? 65536 : 256); }

TEST(EnhancementStages, EveryStagePassesThroughWhileOff)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(1);
    TShown shown(buffer);
    TImagePipeline& p = shown.pipeline;
    // Pointers are compared, not samples: an unused stage must pass on the very same buffer, and
    // an equal copy would fail here.
    EXPECT_EQ(p.SuperFilter().Output.get(), buffer.get());
    EXPECT_EQ(p.SoftTissue().Output.get(), buffer.get());
    EXPECT_EQ(p.Mess().Output.get(), buffer.get());
}

TEST(EnhancementStages, TheSuperFilterSharpensACopyWithItsFirstThreeValues)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(4);
    // Taken before the pipeline sees the buffer, so the later comparison shows that sharpening did
    // not write into its input.
    const std::vector<int> before = Samples(buffer.get());
    TShown shown(buffer);
    shown.pipeline.SetSuperFilter(true);
    const IntfPtr<IHvxMemoryIpp> expected = Filtered(buffer.get(), [](TImageProcessor& q) { q.LoGFilterConv(2.4, 2.0, 0.0); });
    EXPECT_EQ(Samples(shown.pipeline.SuperFilter().Output.get()), Samples(expected.get()));
    EXPECT_EQ(Samples(buffer.get()), before);
    // The text is shown only: nothing runs.
    const int64_t runs = shown.pipeline.SuperFilter().ApplyCount();
    shown.pipeline.SetSuperFilterText("2");
    EXPECT_EQ(shown.pipeline.SuperFilter().ApplyCount(), runs);
    EXPECT_EQ(shown.pipeline.GetSuperFilterText(), "2");
}

TEST(EnhancementStages, AColourImagePassesTheSoftTissueStageInEveryMode)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(2);
    TShown shown(buffer);
    // Mode 1 lifts dark areas through a mask and mode 2 equalises with CLAHE; for a colour buffer
    // both must hand on the input itself.
    for (const int32_t mode : {1, 2}) {
        shown.pipeline.SetSoftTissueMode(mode);
        EXPECT_EQ(shown.pipeline.SoftTissue().Output.get(), buffer.get()) << mode;
    }
}

// The default threshold 35 becomes 35 x 256 = 8960 for sixteen-bit samples, so 8959 is the last
// level below it and 8960 the first that is not.
TEST(EnhancementStages, SixteenBitSoftTissueThresholdsAtTheThresholdTimes256)
{
    // Uniform images: below the level the whole mask lifts the image to the brightened copy,
    // at the level nothing changes.
    for (const int level : {8959, 8960}) {
        SCOPED_TRACE(level);
        const IntfPtr<IHvxMemoryIpp> buffer = testing::MakeBuffer(4, 40, 30, [&](int, int, int) { return level; });
        TShown shown(buffer);
        shown.pipeline.SetSoftTissueMode(1);
        const int got = testing::SampleAt(shown.pipeline.SoftTissue().Output.get(), 20, 15, 0);
        // The table's line reaches 65535 at (255 - 60) << 8 = 49920; a full mask blends in
        // (255 x brightened) >> 8, an empty one keeps (255 x v) >> 8.
        const int brightened = (level * 65535 + 49920 / 2) / 49920;
        // For 8959 the brightened value is 11761 and the blend gives (255 x 11761) >> 8 = 11715.
        // For 8960 the result is (255 x 8960) >> 8 = 8925, so a tolerance of 2 cannot confuse the
        // two cases.
        if (level < 8960) {
            EXPECT_NEAR(got, (255 * brightened) >> 8, 2);
        } else {
            EXPECT_EQ(got, (255 * level) >> 8);
        }
    }
}

TEST(EnhancementStages, SoftTissueParametersWaitForAMode)
{
    const IntfPtr<IHvxMemoryIpp> buffer = testing::MakeBuffer(1, 40, 30, [](int, int, int) { return 50; });
    TShown shown(buffer);
    TImagePipeline& p = shown.pipeline;
    const int64_t runs = p.SoftTissue().ApplyCount();
    p.SetSoftTissueParams(60, 30, 60);
    EXPECT_EQ(p.SoftTissue().ApplyCount(), runs);
    // Changed stays set because no run has used the new values yet; switching the mode on below is
    // what applies them.
    EXPECT_TRUE(p.SoftTissue().Changed);
    // 50 is below the new threshold 60 (below the default 35 it would not be).
    p.SetSoftTissueMode(1);
    EXPECT_GT(testing::SampleAt(p.SoftTissue().Output.get(), 20, 15, 0), 50);
}

TEST(EnhancementStages, ClaheModeEqualisesWithFourTilesOverTheFullWindow)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(1);
    TShown shown(buffer);
    // This value has to turn up as the third argument of the reference call below.
    shown.pipeline.SetClaheClip(2.0);
    shown.pipeline.SetSoftTissueMode(2);
    const IntfPtr<IHvxMemoryIpp> expected =
        Filtered(buffer.get(), [](TImageProcessor& q) { q.ClaheFilter(4, 255, 2.0, 1.0, 0.0, 1.0, 0.0); });
    EXPECT_EQ(Samples(shown.pipeline.SoftTissue().Output.get()), Samples(expected.get()));
}

TEST(EnhancementStages, TheNoiseStageRunsEmbossAndMedianThenTheFirstOfTheRest)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(1);
    TShown shown(buffer);
    TImagePipeline& p = shown.pipeline;
    // Reads the stage's output afresh at each call, because every setter below may have replaced
    // it.
    const auto output = [&] { return Samples(p.Mess().Output.get()); };

    p.SetSharpen(true);
    p.SetSmoothen(true);
    // Sharpening and smoothing are both on, yet the reference holds the sharpening filter alone:
    // it comes first and keeps smoothing from running.
    EXPECT_EQ(output(), Samples(Filtered(buffer.get(), [](TImageProcessor& q) { q.LoGFilterConv(1.0, 0.2, 0.0); }).get()));
    p.SetSharpen(false);
    // Smoothing was never set again; its stored flag takes effect as soon as sharpening is off.
    EXPECT_EQ(output(), Samples(Filtered(buffer.get(), [](TImageProcessor& q) { q.Blur(3.0); }).get()));
    p.SetSmoothen(false);

    p.SetWienerNoise(0.01);
    p.SetMedian(true);
    p.SetWiener(true);
    // Median does not use up the single place that the later filters compete for, so Wiener still
    // runs, on the median's result. Swapping the two calls would give other samples.
    EXPECT_EQ(output(), Samples(Filtered(buffer.get(), [](TImageProcessor& q) {
                                    q.MedianFilter(3);
                                    q.Wiener(7, 0.01);
                                }).get()));
    // Both filters go off so that emboss is the only one left in the last comparison.
    p.SetWiener(false);
    p.SetMedian(false);

    // Emboss has no setter of its own; the stage reads it on its next run.
    p.Mess().Emboss = true;
    p.Invalidate(0);
    IntfPtr<IHvxMemoryIpp> embossed = THvxMemoryIpp::Create();
    embossed->AllocateLike(buffer.get());
    // Emboss takes two steps: a blur from the untouched input into a second buffer, then the
    // emboss in place on that buffer.
    TImageProcessor::CreateForBuffer(buffer.get())->BlurToImage(embossed.get(), 0.625);
    TImageProcessor::CreateForBuffer(embossed.get())->EmbossFilter(5);
    EXPECT_EQ(output(), Samples(embossed.get()));
}

TEST(EnhancementStages, HomomorphicTakesItsBufferOnlyWithANewFlag)
{
    const IntfPtr<IHvxMemoryIpp> buffer = Noisy(4);
    TShown shown(buffer);
    TImagePipeline& p = shown.pipeline;
    IntfPtr<IHvxMemoryIpp> spectrum = THvxMemoryIpp::Create();
    // The flag is already false, so the call counts as no change and the buffer passed with it is
    // not taken.
    p.SetHomomorphic(false, spectrum);
    EXPECT_FALSE(p.Mess().SpectrumBuffer);
    p.SetHomomorphic(true, spectrum);
    EXPECT_TRUE(p.GetHomomorphic());
    // The spectrum buffer was created without a size; the run gave it the 40 x 30 of the image.
    EXPECT_EQ(BufferSize(spectrum.get()), (TPoint{40, 30}));
    const IntfPtr<IHvxMemoryIpp> expected =
        Filtered(buffer.get(), [](TImageProcessor& q) { q.FilterHomomorphic(nullptr, 80.0, 1.0, 2.0, 0.25); });
    EXPECT_EQ(Samples(p.Mess().Output.get()), Samples(expected.get()));
}

}  // namespace
}  // namespace orbenta
