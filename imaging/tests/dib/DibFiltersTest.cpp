/*
 * Builds small DIBs in global memory from pixel functions, runs the filters on them and checks the
 * results against OpenCV or at chosen pixels. Locked holds a block at a fixed address while a
 * filter uses it, and MatOf lets OpenCV read the same bytes in place. Whatever a filter may
 * overwrite has to be computed or copied beforehand, which matters most for the in-place runs.
 * Formats that a filter refuses are covered too: the pixels stay as they were, a null handle comes
 * back, or an exception carries the expected message.
 */
#include "imaging/dib/DibFilters.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/AdaptHistEqualizeLib.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/HelperProcess.h"

namespace orbenta {
namespace {

using testing::DibPixelAt;
using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;
using testing_support::MessageOf;

// A locked DIB for the scope of a test.
class Locked {
public:
    // The pointer is good only until the destructor unlocks, so a Locked is declared after the
    // TBlockPtr it uses: locals are destroyed in reverse order, and the unlock then comes before
    // the block is released.
    explicit Locked(HGLOBAL block) : block_(block), dib_(GlobalLock(block)) {}
    ~Locked() { GlobalUnlock(block_); }
    void* operator*() const { return dib_; }

private:
    HGLOBAL block_;
    void* dib_;
};

// The 8-bit gray or 24-bit DIB as a matrix over its pixels (stored rows).
cv::Mat MatOf(void* dib)
{
    // The matrix owns nothing and copies nothing: it is valid only while the DIB stays locked, and
    // it shows later changes to the pixels. Passing the padded stride is essential, as a 23-pixel
    // row at 24 bits holds 69 bytes but starts 72 bytes after the previous one. Any depth other
    // than 8 is taken as three channels.
    const TDibSize size = DibGetSize(dib);
    return cv::Mat(size.Height, size.Width, DibBitCount(dib) == 8 ? CV_8UC1 : CV_8UC3, DibGetBits(dib),
                   static_cast<size_t>(DibRowBytes(dib)));
}

// The modulus keeps a level within 0 to 250, so it fits a byte. For x = 3 and row = 2 the sum is
// 111 + 202 + 42 = 355, which gives 104.
uint32_t Noise(int x, int row) { return static_cast<uint32_t>((x * 37 + row * 101 + x * row * 7) % 251); }

TEST(DibFiltersTest, BoxBlurMatchesAReplicatingMean)
{
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        // Multiplying by 0x010203 gives the three colour channels different values. The largest
        // product, 250 x 66051 = 16512750, still fits in 24 bits.
        TBlockPtr source = MakeDib(23, 17, bits, [](int x, int row) { return Noise(x, row) * 0x010203u % 0x1000000u; });
        TBlockPtr dest = MakeDib(23, 17, bits, [](int, int) { return 0u; });
        Locked s(source.get()), d(dest.get());
        cv::Mat expected;
        cv::blur(MatOf(*s), expected, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        DibBoxBlur(*s, *d, 5);
        // NORM_INF is the largest difference of any channel, so this allows one level for a mean
        // that is rounded differently.
        EXPECT_LE(cv::norm(expected, MatOf(*d), cv::NORM_INF), 1);
        // This runs last because it destroys the source. It has to equal the two-buffer result
        // exactly, which fails if a window reads pixels that were already blurred.
        DibBoxBlurInPlace(*s, 5);
        EXPECT_EQ(0, cv::norm(MatOf(*d), MatOf(*s), cv::NORM_INF));
    }
    // Different layouts: nothing happens.
    TBlockPtr a = MakeDib(4, 4, 8, [](int x, int) { return x * 50u; });
    // One pixel more in width also changes the stride, from 4 to 8 bytes, so a blur that ignored
    // the mismatch would disturb the sevens.
    TBlockPtr b = MakeDib(5, 4, 8, [](int, int) { return 7u; });
    const std::vector<uint32_t> before = DibPixels(b.get());
    {
        Locked la(a.get()), lb(b.get());
        DibBoxBlur(*la, *lb, 3);
    }
    EXPECT_EQ(before, DibPixels(b.get()));
}

// At x = 7 a 3 x 3 window covers two lit columns of three, 6 pixels of 9, so the median is lit. A
// 5 x 5 window covers two lit columns of five, 10 of 25, and the median is dark. The surviving
// line therefore tells which mask was used.
TEST(DibFiltersTest, MedianMaskFollowsNAndBitCount)
{
    // A two-pixel-wide vertical line survives a 3 x 3 median but not a 5 x 5 one; a 24-bit DIB has
    // only the 3 x 3 (N < 4) and 5 x 5 colour medians.
    struct Case {
        int bits, n;
        bool lineKept;
    };
    // N = 4 at 24 bits marks the limit: it already selects the 5 x 5 mask.
    for (const Case c : {Case{8, 3, true}, Case{8, 5, false}, Case{24, 3, true}, Case{24, 4, false}, Case{24, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, N " + std::to_string(c.n));
        const uint32_t line = c.bits == 8 ? 200 : 0xC86432;
        TBlockPtr source = MakeDib(16, 12, c.bits, [&](int x, int row) { return x == 7 || x == 8 || (x == 2 && row == 3) ? line : 0u; });
        // 0x55 is neither the background nor the line level, so a destination that was never
        // written fails the checks below.
        TBlockPtr dest = MakeDib(16, 12, c.bits, [](int, int) { return 0x55u; });
        {
            Locked s(source.get()), d(dest.get());
            DibMedianFilter(*s, *d, c.n);
            EXPECT_EQ(0u, DibPixelAt(*d, 2, 3));  // a lone pixel goes
            EXPECT_EQ(c.lineKept ? line : 0u, DibPixelAt(*d, 7, 6));
            EXPECT_EQ(0u, DibPixelAt(*d, 12, 6));
            EXPECT_EQ(line, DibPixelAt(*s, 2, 3));  // the source stays
        }
    }
}

// The median reads the source through its own bordered copy and writes the destination's rows
// at their padded stride, also when the destination is the source itself.
TEST(DibFiltersTest, MedianOfPaddedRowsAndInPlaceMatchesOpenCv)
{
    struct Case {
        int width, height;
        bool inPlace;
    };
    // Widths 13, 37 and 1 leave three padding bytes per row, while 16 leaves none. The one-row and
    // one-column pictures are smaller than the 3 x 3 mask, so their windows depend on the border
    // pixels.
    for (const Case c : {Case{13, 9, false}, Case{13, 9, true}, Case{16, 1, false}, Case{1, 7, true}, Case{37, 20, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.inPlace ? " in place" : ""));
        TBlockPtr source = MakeDib(c.width, c.height, 8, [](int x, int row) { return (x * 53u + row * 97u + x * row) % 256u; });
        TBlockPtr dest = MakeDib(c.width, c.height, 8, [](int, int) { return 0x55u; });
        Locked s(source.get()), d(dest.get());
        cv::Mat expected;
        // Computed before the filter runs, because an in-place run replaces the pixels this reads.
        cv::medianBlur(MatOf(*s), expected, 3);
        void* target = c.inPlace ? *s : *d;
        // The row padding of the destination stays as it was.
        const int64_t rowBytes = DibRowBytes(target);
        std::vector<uint8_t> padding;
        for (int y = 0; y < c.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(DibGetBits(target)) + y * rowBytes;
            // At 8 bits a pixel is one byte, so the padding runs from the width to the stride:
            // bytes 13 to 15 of a 13-pixel row.
            padding.insert(padding.end(), row + c.width, row + rowBytes);
        }
        DibMedianFilter(*s, target, 3);
        // The matrices step over the padding, so this compares pixels alone; the padding needs its
        // own check below.
        EXPECT_EQ(0, cv::norm(expected, MatOf(target), cv::NORM_INF));
        std::vector<uint8_t> after;
        for (int y = 0; y < c.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(DibGetBits(target)) + y * rowBytes;
            after.insert(after.end(), row + c.width, row + rowBytes);
        }
        EXPECT_EQ(padding, after);
    }
}

TEST(DibFiltersTest, EmbossKeepsFlatAreasAndLeavesOtherDepths)
{
    TBlockPtr flat = MakeDib(9, 9, 24, [](int, int) { return 0x405060u; });
    // A bar of level 180 in columns 8 to 11 on a ground of 60.
    TBlockPtr edge = MakeDib(20, 12, 8, [](int x, int) { return x >= 8 && x < 12 ? 180u : 60u; });
    TBlockPtr deep = MakeDib(6, 6, 32, [](int x, int) { return x * 1000u; });
    const std::vector<uint32_t> deepBefore = DibPixels(deep.get());
    {
        Locked f(flat.get()), e(edge.get()), d(deep.get());
        DibEmboss(*f, 2);
        DibEmboss(*e, 2);
        DibEmboss(*d, 2);
        // A flat area has no relief, so all 81 pixels keep their exact colour, with no offset
        // added.
        EXPECT_EQ(std::vector<uint32_t>(81, 0x405060u), DibPixels(flat.get()));
        // Relief at the bar's edges: levels beyond both sides, flat areas as they were.
        double lowest = 255, highest = 0;
        cv::minMaxLoc(MatOf(*e), &lowest, &highest);
        EXPECT_LT(lowest, 60);
        EXPECT_GT(highest, 180);
        // Columns 1 and 18 are both seven columns away from the bar, out of reach of its relief.
        EXPECT_EQ(60u, DibPixelAt(*e, 1, 6));
        EXPECT_EQ(60u, DibPixelAt(*e, 18, 6));
    }
    // A 32-bit DIB is left alone without an error.
    EXPECT_EQ(deepBefore, DibPixels(deep.get()));
}

TEST(DibFiltersTest, SharpenWritesTheSharpenedSourceIntoDest)
{
    // The step lies between columns 9 and 10. Column 2 is far enough from it to show that flat
    // areas keep their level.
    TBlockPtr source = MakeDib(20, 10, 8, [](int x, int) { return x < 10 ? 80u : 160u; });
    TBlockPtr dest = MakeDib(20, 10, 8, [](int, int) { return 0u; });
    const std::vector<uint32_t> before = DibPixels(source.get());
    {
        Locked s(source.get()), d(dest.get());
        DibSharpen(*s, *d);
        EXPECT_LT(DibPixelAt(*d, 9, 5), 80u);   // undershoot before the edge
        EXPECT_GT(DibPixelAt(*d, 10, 5), 160u);  // overshoot after it
        EXPECT_EQ(80u, DibPixelAt(*d, 2, 5));
    }
    EXPECT_EQ(before, DibPixels(source.get()));
}

TEST(DibFiltersTest, StructureFilterNeedsAGray8BitSource)
{
    // Created before the first filter call so that the messages logged by it can be read back.
    TCoreTestDouble core;
    TBlockPtr colour = MakeDib(8, 8, 24, [](int, int) { return 0x101010u; });
    TBlockPtr dest = MakeDib(8, 8, 24, [](int x, int) { return x * 3u; });
    const std::vector<uint32_t> before = DibPixels(dest.get());
    {
        Locked s(colour.get()), d(dest.get());
        DibStFilter(*s, *d, 50, 10, 50);
    }
    EXPECT_EQ(before, DibPixels(dest.get()));
    // An assertion that ends the test, because the next line indexes the first message.
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("StFilter: invalid image format.", core.LogsAt(3)[0]);

    // Gray: the dark half is lifted, the bright half stays (within the blend's rounding down).
    TBlockPtr gray = MakeDib(40, 20, 8, [](int x, int) { return x < 20 ? 30u : 220u; });
    // The destination starts with the same levels as the source, so a value above 30 in the dark
    // half must come from the filter.
    TBlockPtr result = MakeDib(40, 20, 8, [](int x, int) { return x < 20 ? 30u : 220u; });
    {
        Locked s(gray.get()), d(result.get());
        DibStFilter(*s, *d, 50, 10, 50);
        EXPECT_GT(DibPixelAt(*d, 2, 10), 30u);
        EXPECT_NEAR(220, DibPixelAt(*d, 37, 10), 1);
    }
    // Still the one message from the refused call: a gray source logs nothing.
    EXPECT_EQ(1u, core.LogsAt(3).size());
}

TEST(DibFiltersTest, GaussianBlurGivesANewBlockForGrayDibs)
{
    // Every row is the same, so the blur can only spread the lit column sideways.
    TBlockPtr source = MakeDib(16, 8, 8, [](int x, int) { return x == 8 ? 255u : 0u; });
    const std::vector<uint32_t> before = DibPixels(source.get());
    TBlockPtr blurred(DibGaussianBlur(source.get(), 1.0));
    ASSERT_NE(nullptr, blurred);
    EXPECT_EQ(before, DibPixels(source.get()));
    const std::vector<uint32_t> after = DibPixels(blurred.get());
    // Indices 8 and 7 are columns of the first stored row: the lit column loses light to its dark
    // neighbour.
    EXPECT_LT(after[8], 255u);
    EXPECT_GT(after[7], 0u);
    TBlockPtr colour = MakeDib(4, 4, 24, [](int, int) { return 0u; });
    EXPECT_EQ(nullptr, DibGaussianBlur(colour.get(), 1.0));
}

// The blurred block is written over a block that copies only what is not a pixel: byte for byte
// what the blur gives over a copy of the whole source, row padding (marked in the source) and
// header included, for 8 and 16-bit rows with padding and without.
TEST(DibFiltersTest, GaussianBlurBlockEqualsTheBlurOverACopy)
{
    struct Case {
        int width, height, bits;
    };
    // Rows of 5 and 6 bytes are padded to 8, and 62 to 64; only the 16-byte rows have no padding.
    for (const Case& c : {Case{5, 7, 8}, Case{3, 9, 16}, Case{16, 4, 8}, Case{31, 12, 16}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.bits << " bits");
        TBlockPtr source = MakeDib(c.width, c.height, c.bits, [](int x, int row) { return static_cast<uint32_t>((x * 37 + row * 11) % 200); });
        {
            void* dib = GlobalLock(source.get());
            auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
            const int64_t rowBytes = DibRowBytes(dib), pixelBytes = (int64_t{c.width} * c.bits + 7) / 8;
            // The mark differs from row to row, so padding taken from the wrong row is noticed as
            // well as padding that was lost.
            for (int y = 0; y < c.height; ++y)
                for (int64_t i = pixelBytes; i < rowBytes; ++i) bits[y * rowBytes + i] = static_cast<uint8_t>(0xA0 + y);
            GlobalUnlock(source.get());
        }
        // Copied after the marking, so that the expected block carries the marked padding and the
        // header.
        TBlockPtr expected(CopyDibHandle(source.get()));
        {
            void* from = GlobalLock(source.get());
            void* to = GlobalLock(expected.get());
            GaussianBlurIpl(DibGetBits(from), DibGetBits(to), c.bits, c.width, c.height, 1.3);
            GlobalUnlock(expected.get());
            GlobalUnlock(source.get());
        }
        TBlockPtr blurred(DibGaussianBlur(source.get(), 1.3));
        ASSERT_NE(nullptr, blurred);
        const void* a = GlobalLock(blurred.get());
        const void* b = GlobalLock(expected.get());
        const int64_t total = DibTotalSizeEx(b);
        // The sizes must agree before the bytes are compared, since memcmp would otherwise read
        // past the shorter block.
        ASSERT_EQ(DibTotalSizeEx(a), total);
        EXPECT_EQ(0, std::memcmp(a, b, static_cast<size_t>(total)));
        GlobalUnlock(expected.get());
        GlobalUnlock(blurred.get());
    }
}

// Each test binds the library anew (and logs its loading).
class AdaptiveEqualizeTest : public ::testing::Test {
protected:
    // The folder setting outlives a single test, so it is reset before and after each one. Without
    // that, the scratch folder set by the failure test would still be in force for the next test.
    AdaptiveEqualizeTest() { SetAdaptHistEqualizeFolder(""); }
    ~AdaptiveEqualizeTest() override { SetAdaptHistEqualizeFolder(""); }
};

TEST_F(AdaptiveEqualizeTest, BlendsTheEqualisedImageIntoTheOriginal)
{
    // Has to exist before the first equalising call, because the loading message checked at the
    // end is logged there.
    TCoreTestDouble core;
    // Low contrast: levels 100..131.
    TBlockPtr dib = MakeDib(64, 48, 8, [](int x, int row) { return 100 + (x + 2 * row) % 32u; });
    TBlockPtr result(DibAdaptiveEqualize(dib.get(), 8, 0.1));
    ASSERT_NE(nullptr, result);
    // The library's own result on a copy, blended by hand: ((255 - 100) x A + 100 x B) >> 8.
    TBlockPtr copy(CopyDibHandle(dib.get()));
    Locked original(dib.get()), equalised(copy.get()), got(result.get());
    // The library overwrites the copy, which is why the original is locked separately. These
    // arguments, 46 rows for a picture of 48 included, have to yield the same pixels as the call
    // inside DibAdaptiveEqualize, as the comparison below is exact.
    BindAdaptHistEqualize()(static_cast<uint8_t*>(DibGetBits(*equalised)), 64, 46, static_cast<int>(DibRowBytes(*equalised)), 8,
                            8, 0.01, 0);
    int changed = 0;
    for (int row = 0; row < 48; ++row) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t a = DibPixelAt(*original, x, row);
            const uint32_t b = DibPixelAt(*equalised, x, row);
            // Levels 100 and 180 give (15500 + 18000) >> 8 = 130. The weights add up to 255 while
            // the shift divides by 256, so a pixel the library left at 100 comes out as 99.
            ASSERT_EQ((155 * a + 100 * b) >> 8, DibPixelAt(*got, x, row)) << x << "," << row;
            changed += a != b;
        }
    }
    // Guards the comparison above against passing trivially: more than 2560 of the 3072 pixels
    // must differ between the original and the library's result.
    EXPECT_GT(changed, 64 * 40);
    cv::Scalar meanBefore, spreadBefore, meanAfter, spreadAfter;
    cv::meanStdDev(MatOf(*original), meanBefore, spreadBefore);
    cv::meanStdDev(MatOf(*got), meanAfter, spreadAfter);
    EXPECT_GT(spreadAfter[0], spreadBefore[0] * 1.5);
    bool logged = false;
    // rfind with position 0 matches only at the start of the text, and the slash requires an
    // absolute path.
    for (const auto& call : core.Logs()) logged |= call.Category == 4 && call.Text.rfind("Loaded Dll: /", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(AdaptiveEqualizeTest, ColourImagesAndLibraryFailuresRaise)
{
    TBlockPtr colour = MakeDib(64, 48, 24, [](int x, int) { return x * 0x030201u; });
    EXPECT_EQ("DibAdaptiveEqualize: image must be 8-bit gray", MessageOf([&] { DibAdaptiveEqualize(colour.get(), 8, 0.1); }));

    testing::TScratchDir dir;
    SetAdaptHistEqualizeFolder(dir.File(""));
    TBlockPtr gray = MakeDib(64, 48, 8, [](int x, int) { return x; });
    // The scratch folder holds no library yet, so this check has to come before the copy below.
    EXPECT_EQ("Cannot load library: libAdaptHistEqualize.so", MessageOf([&] { DibAdaptiveEqualize(gray.get(), 8, 0.1); }));
    // A library without the entry: the codec library under the other name.
    const std::string impostor = dir.File("libAdaptHistEqualize.so");
    // A real shared library, so that loading succeeds and only the search for the entry fails. The
    // folder is not set again: the earlier failure must not be remembered.
    std::filesystem::copy_file(ExecutableFolder() + "/libHvxImgLibV2.so", impostor);
    // The message names the path with symbolic links resolved, hence canonical, which needs the
    // file to exist.
    EXPECT_EQ("Entry point AdaptHistEqualize is missing in DLL " + std::filesystem::canonical(impostor).string() + ".",
              MessageOf([&] { DibAdaptiveEqualize(gray.get(), 8, 0.1); }));
}

}  // namespace
}  // namespace orbenta
