/*
 * Drives a TObDibFilterProcessor over small generated images and checks what it leaves in its
 * DIBs: OrgDib holds the source, RtDib the result, TempDib a passing copy. ApplyImageSettings
 * takes flags and intensity values from a record, runs the pixel filters and then maps the levels,
 * in a colour table for gray images and in the pixels for colour ones. Which filters ran is read
 * from the log kept by TCoreTestDouble. English texts and GdDisplayDefaults are global state, so
 * the fixture resets both after each test. The last test reads display defaults from an ini text.
 */
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibFilterProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/DisplayDefaults.h"
#include "imaging/dib/IntensityPalette.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;
using testing_support::MessageOf;

// The image record's view as a plain value.
struct TPhotoRecordDouble : IPhotoDisplayData {
    uint32_t Flags = 0;
    int32_t StThreshold = 50, StArea = 10, StEffect = 50;
    // Left at its default, the intensity maps nothing: a record without flags must produce no
    // result DIB.
    TIntensityRecord Intensity;

    uint32_t GetFlags() const override { return Flags; }
    int32_t GetStFilterThreshold() const override { return StThreshold; }
    int32_t GetStFilterArea() const override { return StArea; }
    int32_t GetStFilterEffect() const override { return StEffect; }
    TIntensityRecord GetIntensity() const override { return Intensity; }
};

// Values run from 20 to 219, and every seventh column adds a step of 40, so filters find edges to
// change. In row 0, column 6 is 78 + 20 = 98 and column 7 is 91 + 40 + 20 = 151.
uint32_t Pattern(int x, int row) { return static_cast<uint32_t>((x * 13 + row * 29 + (x / 7) * 40) % 200 + 20); }

TBlockPtr GrayImage() { return MakeDib(64, 48, 8, Pattern); }
// The middle byte differs from its neighbours, so the pixels are no mere greys: a pattern value of
// 20, or 0x14, becomes 0x141B14.
TBlockPtr ColourImage()
{
    return MakeDib(64, 48, 24, [](int x, int row) { return Pattern(x, row) * 0x010101u ^ 0x000F00u; });
}

// The entries are copied out while the block is locked, so the vector stays valid after the unlock
// and after the block is freed.
std::vector<TRGBQuad> TableOf(HGLOBAL block)
{
    const void* dib = GlobalLock(block);
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    std::vector<TRGBQuad> entries(table, table + DibNumColors(dib));
    GlobalUnlock(block);
    return entries;
}

class DibFilterProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hints and error messages are compared as English text, so the texts must be active
        // before a test body runs.
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override
    {
        GlobalLangManager->SetActive(false);
        // The defaults are global; left set, they would change the sharpening factor and the super
        // filter presets for the tests that follow.
        GdDisplayDefaults.reset();
    }

    // The filter steps' log lines, in order.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        // Filter steps log under category 5 with a text that starts with "Processing"; other log
        // lines are dropped. Hints begin with a blank and are collected separately.
        for (const auto& call : core_.Logs())
            if (call.Category == 5 && call.Text.rfind("Processing", 0) == 0) steps.push_back(call.Text);
        return steps;
    }

    // Compares whole texts, so runs of a processor with a name, logged as "Processing MedianFilter
    // (View 1)", are not counted.
    int MedianRuns() const
    {
        const std::vector<std::string> steps = Steps();
        return static_cast<int>(std::count(steps.begin(), steps.end(), "Processing MedianFilter"));
    }

    // Being a member, it exists before SetUp and outlives TearDown.
    TCoreTestDouble core_;
};

TEST_F(DibFilterProcessorTest, FlagsSelectTheFilters)
{
    const uint32_t super = PhotoFlagSuperFilter, sharpen = PhotoFlagSharpen, smooth = PhotoFlagSmooth;
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        bool colour;
        uint32_t flags;
        int32_t sharpenFactor;  // -1: no global record
        V steps;
    };
    // Super filter, sharpening and smoothing exclude one another, in that order of precedence.
    // Sharpening with factor 0 steps aside for smoothing, but on a colour image its flag still
    // blocks smoothing although nothing is sharpened. Structure and test filter need a gray image,
    // the median does not.
    const Case cases[] = {
        {"nothing", false, 0, -1, {}},
        {"super before sharpen", false, super | sharpen | smooth, -1, {"Processing SuperFilter"}},
        {"sharpen", false, sharpen | smooth, 18, {"Processing SharpenFilter"}},
        {"sharpen factor 0: smoothing", false, sharpen | smooth, 0, {"Processing SmoothingFilter"}},
        {"colour: no sharpening, and no smoothing either", true, sharpen | smooth, 2, {}},
        {"colour smoothing", true, smooth, -1, {"Processing SmoothingFilter"}},
        {"order of the pixel filters", false,
         PhotoFlagStFilter | PhotoFlagMedian | PhotoFlagTestFilter | PhotoFlagEmboss | smooth, -1,
         {"Processing StFilter", "Processing MedianFilter", "Processing TestFiltering", "Processing EmbossFilter",
          "Processing SmoothingFilter"}},
        {"colour skips structure and test filter", true, PhotoFlagStFilter | PhotoFlagMedian | PhotoFlagTestFilter, -1,
         {"Processing MedianFilter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A double of its own gives the case an empty log. Steps() reads core_ and not this one,
        // so the selection of log lines is repeated below.
        TCoreTestDouble core;
        if (c.sharpenFactor >= 0) {
            GdDisplayDefaults = std::make_unique<TDisplayDefaults>();
            GdDisplayDefaults->DefSharpenFactor = c.sharpenFactor;
        } else {
            GdDisplayDefaults.reset();
        }
        TObDibFilterProcessor processor;
        // release() gives up the block and the true makes the processor its owner.
        processor.SetDib((c.colour ? ColourImage() : GrayImage()).release(), true);
        TPhotoRecordDouble record;
        record.Flags = c.flags;
        processor.ApplyImageSettings(record, {}, false, false);
        V steps;
        for (const auto& call : core.Logs())
            if (call.Category == 5 && call.Text.rfind("Processing", 0) == 0) steps.push_back(call.Text);
        EXPECT_EQ(c.steps, steps);
        // A result DIB must exist exactly when a filter ran. Afterwards the temporary copy is gone
        // and no lock is left over.
        EXPECT_EQ(!c.steps.empty(), processor.HasRtDib());
        EXPECT_FALSE(processor.TempDib().Allocated());
        EXPECT_EQ(0, processor.OrgDib().LockCount());
        EXPECT_EQ(0, processor.RtDib().LockCount());
    }
}

TEST_F(DibFilterProcessorTest, SuperFilterPresetsAndStatusTexts)
{
    // Preset index 3 without a global record: sigma 3.0, amount 5.0 - the same as the filter called
    // with those numbers.
    TBlockPtr image = GrayImage();
    TObDibFilterProcessor byFlags, byHand;
    byFlags.SetDib(CopyDibHandle(image.get()), true);
    byHand.SetDib(CopyDibHandle(image.get()), true);
    TPhotoRecordDouble record;
    // The shift binds tighter than the or: the flag is set, and 3 goes into the bits that hold the
    // preset index.
    record.Flags = PhotoFlagSuperFilter | 3u << PhotoFlagSuperFilterLevelShift;
    byFlags.ApplyImageSettings(record, {}, false, false);
    byHand.SuperFilter(3.0, 5.0, 0);
    EXPECT_EQ(DibPixels(byHand.RtDib().Handle()), DibPixels(byFlags.RtDib().Handle()));
    EXPECT_NE(DibPixels(image.get()), DibPixels(byFlags.RtDib().Handle()));
    // Each filter run sets a text and clears it with an empty one, so the two processors leave two
    // pairs.
    EXPECT_EQ((std::vector<std::string>{" Processing Super-Filter...", "", " Processing Super-Filter...", ""}),
              core_.Hints());

    // A global record's preset wins.
    GdDisplayDefaults = std::make_unique<TDisplayDefaults>();
    GdDisplayDefaults->SuperFilter[3] = {1.1, 0.2, 0};
    // The result is not kept, so this run starts from OrgDib again and not from the pixels
    // filtered above.
    byFlags.ApplyImageSettings(record, {}, false, false);
    // Filters called directly build on an existing result; without a fresh copy this run would
    // filter the output of the first.
    byHand.SetDib(CopyDibHandle(image.get()), true);
    byHand.SuperFilter(1.1, 0.2, 0);
    EXPECT_EQ(DibPixels(byHand.RtDib().Handle()), DibPixels(byFlags.RtDib().Handle()));

    byHand.StFilter(50, 10, 50);
    // The last hint is the clearing one, so the text stands one before it.
    EXPECT_EQ(" Processing Soft-tissue filter", core_.Hints()[core_.Hints().size() - 2]);
    EXPECT_EQ("", core_.Hints().back());
}

TEST_F(DibFilterProcessorTest, IntensityMappingOfGrayImagesChangesOnlyTheColourTable)
{
    struct Case {
        const char* name;
        uint32_t flags;
        TIntensityRecord intensity;
        bool mapped;
    };
    // Intensity holds the kind, the two ends of the window and the gamma value; {1, 0, 1, 0}
    // changes nothing. Kind 0 maps nothing even with a window set, and kind 2 needs a levels
    // table. Invert and pseudo colour produce a result even over the identity mapping.
    const Case cases[] = {
        {"identity", 0, {1, 0, 1, 0}, false},
        {"gamma", 0, {1, 0, 1, 0.5}, true},
        {"window", 0, {1, 0.2, 1, 0}, true},
        {"kind 0", 0, {0, 0.2, 0.9, 1}, false},
        {"banding", 0, {8, 0, 1, 0}, true},
        {"equalisation without levels", 0, {2, 0, 1, 0}, false},
        {"invert", PhotoFlagInvert, {1, 0, 1, 0}, true},
        {"pseudo colour", PhotoFlagPseudoColor, {1, 0, 1, 0}, true},
    };
    TBlockPtr image = GrayImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObDibFilterProcessor processor;
        processor.SetDib(CopyDibHandle(image.get()), true);
        TPhotoRecordDouble record;
        record.Flags = c.flags;
        record.Intensity = c.intensity;
        processor.ApplyImageSettings(record, {}, false, false);
        EXPECT_EQ(c.mapped, processor.HasRtDib());
        if (!c.mapped) continue;
        // For 8-bit images these are table indexes, so they stay equal while the colours behind
        // them change.
        EXPECT_EQ(DibPixels(image.get()), DibPixels(processor.RtDib().Handle()));
        std::vector<TRGBQuad> expected = TableOf(image.get());
        ApplyIntensityToPalette({}, expected.data(), 256, c.intensity);
        const std::vector<TRGBQuad> table = TableOf(processor.RtDib().Handle());
        // The expected table holds only the intensity mapping, so the two flags are judged by
        // their end entries: inverting takes entry 0 from 0 to 255, and pseudo colour starts at
        // black and ends with red at 255.
        if (c.flags == PhotoFlagInvert) {
            EXPECT_EQ(255, table[0].rgbRed);
            EXPECT_EQ(0, table[255].rgbGreen);
        } else if (c.flags == PhotoFlagPseudoColor) {
            EXPECT_EQ(255, table[255].rgbRed);
            EXPECT_EQ(0, table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue);
        } else {
            EXPECT_EQ(0, std::memcmp(expected.data(), table.data(), 256 * sizeof(TRGBQuad)));
        }
        // The source's own table must stay untouched, since later mappings start from it; 1024 is
        // 256 entries of 4 bytes.
        EXPECT_EQ(0, std::memcmp(TableOf(image.get()).data(), TableOf(processor.OrgDib().Handle()).data(), 1024));
    }
    // A levels table makes other kinds map too.
    std::vector<double> levels(256, 0.5);
    TObDibFilterProcessor processor;
    processor.SetDib(CopyDibHandle(image.get()), true);
    TPhotoRecordDouble record;
    record.Intensity = {2, 0, 1, 0};
    processor.ApplyImageSettings(record, levels, false, false);
    // Half of 255 is 127.5, which comes out as 128. Any index would do, since the levels are all
    // 0.5.
    EXPECT_EQ(128, TableOf(processor.RtDib().Handle())[17].rgbGreen);
}

// Mapped grey levels over unfiltered pixels are held as a table only; the result DIB made from it
// when asked for holds OrgDib's pixels under that table, as a mapped copy always did.
TEST_F(DibFilterProcessorTest, GrayLevelsOverUnfilteredPixelsHoldOnlyATable)
{
    std::array<TRGBQuad, 256> identity{};
    for (int i = 0; i < 256; ++i) identity[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Builds the table expected after a step: intensity first, then inversion, then pseudo colour.
    // It starts from the identity, so nothing of an earlier step carries over.
    const auto mappedTable = [&](uint32_t flags, const TIntensityRecord& intensity) {
        std::array<TRGBQuad, 256> table = identity;
        ApplyIntensityToPalette({}, table.data(), 256, intensity);
        if (flags & PhotoFlagInvert) {
            for (TRGBQuad& e : table)
                e = {uint8_t(255 - e.rgbBlue), uint8_t(255 - e.rgbGreen), uint8_t(255 - e.rgbRed), e.rgbReserved};
        }
        if (flags & PhotoFlagPseudoColor) PseudoColorPalette(table.data(), 256);
        return std::vector<TRGBQuad>(table.begin(), table.end());
    };
    // Comparing raw bytes covers all four fields of an entry, rgbReserved included.
    const auto bytes = [](std::span<const TRGBQuad> table) {
        return std::string(reinterpret_cast<const char*>(table.data()), table.size_bytes());
    };
    struct Step {
        uint32_t flags;
        TIntensityRecord intensity;
        bool keep;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // With keep set, a step replaces the table of the one before. Inverting again therefore sends
    // entry 0 to 255 once more, not back to 0. The identity after a kept window still counts as a
    // result, unlike an identity mapping on its own.
    const Case cases[] = {
        {"window", {{0, {1, 0.2, 0.7, 0}, false}}},
        {"window kept, then another", {{0, {1, 0.2, 0.7, 0}, true}, {0, {1, 0.1, 0.6, 0.5}, true}}},
        {"inverted twice over is inverted once",
         {{PhotoFlagInvert, {1, 0, 1, 0}, false}, {PhotoFlagInvert, {1, 0.3, 1, 0}, true}}},
        {"pseudo colour after a window", {{0, {1, 0.2, 0.7, 0}, true}, {PhotoFlagPseudoColor, {1, 0.2, 0.7, 0}, true}}},
        {"back to the identity, kept", {{0, {1, 0.2, 0.7, 0}, true}, {0, {1, 0, 1, 0}, true}}},
    };
    TBlockPtr image = GrayImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObDibFilterProcessor processor;
        processor.SetDib(CopyDibHandle(image.get()), true);
        TPhotoRecordDouble record;
        for (const Step& step : c.steps) {
            record.Flags = step.flags;
            record.Intensity = step.intensity;
            processor.ApplyImageSettings(record, {}, step.keep, false);
        }
        const Step& last = c.steps.back();
        const std::vector<TRGBQuad> expected = mappedTable(last.flags, last.intensity);
        // HasRtDib counts the held table as a result without building a DIB. These checks have to
        // come before GetCurrentDib, which turns the table into a real result DIB and so ends this
        // state.
        EXPECT_TRUE(processor.HasRtDib());
        EXPECT_EQ(&processor.OrgDib(), &processor.ShownPixels());
        EXPECT_EQ(bytes(expected), bytes(processor.ShownColourTable()));
        // Asked for, the result DIB is OrgDib's pixels under the table; the table goes with it.
        HGLOBAL result = processor.GetCurrentDib().Handle();
        EXPECT_NE(processor.OrgDib().Handle(), result);
        EXPECT_EQ(DibPixels(image.get()), DibPixels(result));
        EXPECT_EQ(bytes(expected), bytes(TableOf(result)));
        EXPECT_TRUE(processor.ShownColourTable().empty());
        EXPECT_EQ(&processor.RtDib(), &processor.ShownPixels());
        // Building the result must not write the mapping back into the source's table.
        EXPECT_EQ(bytes(identity), bytes(TableOf(processor.OrgDib().Handle())));
    }
}

TEST_F(DibFilterProcessorTest, ATableIsHeldOnlyWhileThePixelsAreOrgDibs)
{
    TBlockPtr image = GrayImage();
    TObDibFilterProcessor processor;
    processor.SetDib(CopyDibHandle(image.get()), true);
    TPhotoRecordDouble record;
    record.Intensity = {1, 0.2, 0.7, 0};
    processor.ApplyImageSettings(record, {}, true, false);
    const std::span<const TRGBQuad> held = processor.ShownColourTable();
    ASSERT_EQ(256u, held.size());
    // The span is only a view of the processor's table, and the filter step below drops that
    // table, so the entries are copied first.
    const std::vector<TRGBQuad> heldCopy(held.begin(), held.end());

    // A filter step works on the result DIB, made from the table first.
    processor.MedianFilter();
    EXPECT_TRUE(processor.ShownColourTable().empty());
    EXPECT_EQ(&processor.RtDib(), &processor.ShownPixels());
    // The median changes pixels, not colours: the mapping held before must now be the result's
    // table.
    EXPECT_EQ(0, std::memcmp(heldCopy.data(), TableOf(processor.RtDib().Handle()).data(), 1024));

    // Without keeping, a new mapping starts from OrgDib again, and only its table is held.
    processor.ApplyImageSettings(record, {}, false, false);
    EXPECT_EQ(&processor.OrgDib(), &processor.ShownPixels());
    EXPECT_FALSE(processor.ShownColourTable().empty());
    // Starting without keeping drops the held table too, so nothing counts as a result any more.
    processor.StartFilter(false);
    EXPECT_FALSE(processor.HasRtDib());
    EXPECT_TRUE(processor.ShownColourTable().empty());

    // A filtered result keeps its own pixels and maps its own table.
    record.Flags = PhotoFlagMedian;
    // The median makes pixels that OrgDib does not have, so a table over OrgDib could not describe
    // the result.
    processor.ApplyImageSettings(record, {}, false, false);
    EXPECT_TRUE(processor.ShownColourTable().empty());
    EXPECT_EQ(&processor.RtDib(), &processor.ShownPixels());

    // A gray image without the identity table is mapped in a copy as before.
    processor.SetDib(MakeDib(6, 4, 4, [](int x, int) { return x; }).release(), true);
    record.Flags = 0;
    // A 4-bit image has at most 16 colours, so there is no 256-entry gray table to replace; even
    // with keep set the mapping goes into a copy.
    processor.ApplyImageSettings(record, {}, true, false);
    EXPECT_TRUE(processor.ShownColourTable().empty());
    EXPECT_EQ(&processor.RtDib(), &processor.ShownPixels());

    // OrgDib taken away while only a table is held: no result is left, nothing is read.
    processor.SetDib(CopyDibHandle(image.get()), true);
    processor.ApplyImageSettings(record, {}, true, false);
    // ReleaseHandle passes ownership to the caller, here to a block pointer that frees it. The
    // held table now has no pixels to apply to, so GetCurrentDib must return an unallocated DIB
    // instead of building a result.
    TBlockPtr taken(processor.OrgDib().ReleaseHandle());
    EXPECT_FALSE(processor.HasRtDib());
    EXPECT_FALSE(processor.GetCurrentDib().Allocated());
    processor.SetDib(CopyDibHandle(image.get()), true);
    processor.ApplyImageSettings(record, {}, true, false);
    taken.reset(processor.OrgDib().ReleaseHandle());
    // Starting with keep is the second way to need the missing pixels; the held table must not
    // count as a result here either.
    processor.StartFilter(true);
    EXPECT_FALSE(processor.HasRtDib());
}

TEST_F(DibFilterProcessorTest, ColourImagesMapTheirPixelsAndRefusePaletteSteps)
{
    TBlockPtr image = ColourImage();
    TObDibFilterProcessor processor;
    processor.SetDib(CopyDibHandle(image.get()), true);
    TPhotoRecordDouble record;
    record.Flags = PhotoFlagInvert | PhotoFlagPseudoColor;
    // The window ends at 0.5, so values double and are cut off at 255 before the inversion.
    record.Intensity = {1, 0, 0.5, 0};
    // Kept or not, colour pixels are mapped themselves: never only a colour table.
    EXPECT_FALSE(processor.ApplyImageSettings(record, {}, true, true));
    processor.ApplyImageSettings(record, {}, false, false);
    const std::vector<uint32_t> before = DibPixels(image.get());
    const std::vector<uint32_t> after = DibPixels(processor.RtDib().Handle());
    // Byte 20 becomes 40 and then 215; from 128 up the doubled value is cut to 255 and inverts to
    // 0. Pseudo colour has no part in the formula: on colour pixels its flag is passed over
    // without an error.
    const auto mapped = [](uint32_t byte) { return 255 - std::min<uint32_t>(255, byte * 2); };
    for (size_t i = 0; i < before.size(); ++i) {
        const uint32_t p = before[i];
        // Each channel is mapped by itself: 0x141B14 turns into 0xD7C9D7. The topmost channel is
        // not masked, so the byte above it has to be 0.
        ASSERT_EQ(mapped(p & 255) | mapped(p >> 8 & 255) << 8 | mapped(p >> 16) << 16, after[i]) << i;
    }
    // Called directly, the palette steps refuse a colour image, while the same flags in a record
    // do not fail.
    EXPECT_EQ("Error in TObDibFilterProcessor.InvertPalette: Color image not supported",
              MessageOf([&] { processor.InvertPalette(); }));
    EXPECT_EQ("Error in TObDibFilterProcessor.ApplyPseudoColorFilter: Color image not supported",
              MessageOf([&] { processor.ApplyPseudoColorFilter(); }));
}

TEST_F(DibFilterProcessorTest, KeepingTheResultRefreshesOnlyTheColourTable)
{
    TObDibFilterProcessor processor;
    processor.SetDib(GrayImage().release(), true);
    TPhotoRecordDouble record;
    record.Flags = PhotoFlagMedian | PhotoFlagInvert;
    // The return value tells whether earlier filtered pixels were kept; a first run has none to
    // keep.
    EXPECT_FALSE(processor.ApplyImageSettings(record, {}, false, false));
    const std::vector<uint32_t> filtered = DibPixels(processor.RtDib().Handle());
    EXPECT_NE(DibPixels(processor.OrgDib().Handle()), filtered);
    EXPECT_EQ(255, TableOf(processor.RtDib().Handle())[0].rgbBlue);

    // The median is still asked for, but the filtered pixels stay; the table is mapped from the
    // original gray table again (not inverted twice).
    record.Intensity = {1, 0, 1, 1.0};
    EXPECT_TRUE(processor.ApplyImageSettings(record, {}, true, false));
    EXPECT_EQ(filtered, DibPixels(processor.RtDib().Handle()));
    // A second median run over the same source would give equal pixels, so only the count shows
    // that the filter was not repeated.
    EXPECT_EQ(1, MedianRuns());
    std::vector<TRGBQuad> expected = TableOf(processor.OrgDib().Handle());
    ApplyIntensityToPalette({}, expected.data(), 256, record.Intensity);
    const std::vector<TRGBQuad> table = TableOf(processor.RtDib().Handle());
    // The source's gray goes through the gamma mapping and is then inverted once.
    for (int i : {0, 64, 255}) EXPECT_EQ(255 - expected[i].rgbRed, table[i].rgbRed) << i;

    // Without KeepResult the filters run again.
    EXPECT_FALSE(processor.ApplyImageSettings(record, {}, false, false));
    EXPECT_EQ(2, MedianRuns());
}

TEST_F(DibFilterProcessorTest, NamesDibsAndLifecycle)
{
    TObDibFilterProcessor processor;
    EXPECT_EQ("OrgDib", processor.OrgDib().Name);
    EXPECT_EQ("RtDib", processor.RtDib().Name);
    EXPECT_TRUE(processor.TempDib().ClearOnLastUnlock);
    TPhotoRecordDouble record;
    EXPECT_EQ("Error in TObDibFilterProcessor: Image is not allocated",
              MessageOf([&] { processor.ApplyImageSettings(record, {}, false, false); }));
    EXPECT_EQ("Error in TObDibFilterProcessor: Image is not allocated", MessageOf([&] { processor.MedianFilter(); }));

    processor.SetName("View 1");
    EXPECT_EQ("View 1: TempDib", processor.TempDib().Name);
    processor.SetDib(GrayImage().release(), true);
    processor.MedianFilter();
    // Steps are logged with the processor's name in brackets. The refused call above left no log
    // line, so this is the only entry.
    EXPECT_EQ(std::vector<std::string>{"Processing MedianFilter (View 1)"}, Steps());
    EXPECT_EQ(&processor.RtDib(), &processor.GetCurrentDib());
    // A second step reads a temporary copy of the result, gone once the step is done.
    processor.SmoothingFilter();
    TObDib& source = processor.GetSourceCopy();
    // TempDib clears itself on its last unlock. The lock in the block below ends at the closing
    // brace, and the copy goes with it.
    EXPECT_EQ(&processor.TempDib(), &source);
    { IntfPtr<IObDibLock> lock = source.Lock(); }
    EXPECT_FALSE(processor.TempDib().Allocated());

    processor.StartFilter(false);
    EXPECT_FALSE(processor.HasRtDib());
    EXPECT_EQ(&processor.OrgDib(), &processor.GetCurrentDib());

    // A borrowed DIB stays its owner's.
    TBlockPtr borrowed = GrayImage();
    // The false leaves ownership with the block pointer: ClearAll forgets the DIB but must not
    // free the block, or it would be freed twice.
    processor.SetDib(borrowed.get(), false);
    processor.ClearAll();
    EXPECT_FALSE(processor.HasOrgDib());
    // GlobalFlags reports GMEM_INVALID_HANDLE for a block that has been freed.
    EXPECT_EQ(0u, GlobalFlags(borrowed.get()) & GMEM_INVALID_HANDLE);
}

TEST_F(DibFilterProcessorTest, RotationNormalisingAndTheTestFilter)
{
    TObDibFilterProcessor processor;
    processor.SetDib(MakeDib(6, 4, 4, [](int x, int) { return x; }).release(), true);
    // Normalising leaves the 4-bit source alone and puts an 8-bit version into RtDib.
    processor.EnsureNormalized();
    {
        // The block scope ends the lock before the next step works on the DIB.
        IntfPtr<IObDibLock> lock = processor.RtDib().Lock();
        EXPECT_TRUE(lock->IsNormal());
        EXPECT_EQ(8, DibBitCount(lock->Dib()));
    }
    // Code 3 is a quarter turn here: width 6 and height 4 change places. This is not the numbering
    // of the orientation codes, where 3 is a half turn.
    processor.RotateMirror(3);
    {
        IntfPtr<IObDibLock> lock = processor.RtDib().Lock();
        EXPECT_EQ(4, lock->Width());
        EXPECT_EQ(6, lock->Height());
    }
    EXPECT_FALSE(processor.TempDib().Allocated());

    processor.SetDib(GrayImage().release(), true);
    processor.ApplyTestFilter();
    EXPECT_TRUE(processor.HasRtDib());
    EXPECT_NE(DibPixels(processor.OrgDib().Handle()), DibPixels(processor.RtDib().Handle()));
}

// A 24-bit DIB with an unknown compression value reaching the turn is refused with an error.
TEST_F(DibFilterProcessorTest, ADibWithCodedPixelsIsNotTurned)
{
    TBlockPtr coded = MakeDib(3, 1, 24, [](int, int) { return 0xC8C8C8u; });
    // The header is altered in place under the lock. A plain row of three 24-bit pixels takes 12
    // bytes with padding, so a size of 5 does not fit uncompressed pixels.
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(coded.get()));
    header->biCompression = 0x05040400u;
    header->biSizeImage = 5;
    GlobalUnlock(coded.get());
    TObDibFilterProcessor processor;
    // A copy goes in, since the second half of the test still needs the altered block.
    processor.SetDib(CopyDibHandle(coded.get()), true);
    // The refusal must not depend on the kind of turn or mirroring, so several codes are tried.
    for (int32_t code = 1; code <= 5; ++code) {
        try {
            processor.RotateMirror(code);
            ADD_FAILURE() << "turned with code " << code;
        } catch (const Exception& error) {
            EXPECT_EQ("TObDibFilterProcessor.RotateMirror failed", error.Message);
        }
    }
    // The way it first arrived: the record's sharpen filter and an unknown enhancement kind ran
    // before the mirror step.
    TPhotoRecordDouble record;
    record.Flags = PhotoFlagSharpen;
    record.Intensity = {0x2F, 0.1, 0.8, 0};
    processor.SetDib(coded.release(), true);
    bool refused = false;
    try {
        // Any of these calls may be the one that refuses; what counts is that the chain ends in an
        // exception.
        processor.ApplyImageSettings(record, {}, false, false);
        processor.ApplyImageSettings(record, {}, true, false);
        processor.EnsureNormalized();
        processor.RotateMirror(1);
    } catch (const Exception&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
}

TEST(DisplayDefaultsTest, ReadFromTheProgramIni)
{
    testing::TScratchDir dir;
    const std::string file = dir.File("program.ini");
    // The text sets only some of the keys, so both read values and fallbacks can be checked.
    // sizeof counts the closing zero byte, which must not land in the ini, hence the minus 1
    // below.
    const char text[] = "[Images]\nDefSharpenFactor=0\n[SuperFilter]\nFilterSD2=1.5\nFilterAm2=0.7\nFilterThr2=12\n";
    testing::WriteBytes(file, text, sizeof(text) - 1);
    TMemIniFile ini(file);
    TDisplayDefaults settings;
    settings.LoadDisplayDefaults(ini);
    EXPECT_EQ(0, settings.DefSharpenFactor);
    // This factor is not in the ini, so it falls back to 0.
    EXPECT_EQ(0, settings.DefSmoothFactor);
    // Keys count from 1 and the array from 0, so FilterSD2, FilterAm2 and FilterThr2 fill entry 1.
    // Presets without keys keep their built-in values.
    EXPECT_EQ((TSuperFilterPreset{1.5, 0.7, 12}), settings.SuperFilter[1]);
    EXPECT_EQ(BuiltInSuperFilterPresets[0], settings.SuperFilter[0]);
    EXPECT_EQ(BuiltInSuperFilterPresets[3], settings.SuperFilter[3]);
}

}  // namespace
}  // namespace orbenta
