/*
 * Checks one pre-filter set along the way its data takes: values come from the defaults or a CT
 * image entry, ApplyIllumination turns an image into an 8-bit DIB, and ApplyFilters works on that
 * DIB. Results are held against formulas, OpenCV references and the device log lines, which also
 * tell which steps ran and in what order. A TCoreTestDouble has to exist before the step whose
 * lines it collects. DIB handles are raw while the set works on them and go to a TBlockPtr
 * afterwards.
 */
#include "acquisition/prefilters/PreFiltersCfg.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/prefilters/UnsharpMask.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;

// A CT driver's 2D image entry that offers the illumination values, the filter values, both or
// neither.
class TFakeImageEntry : public THvxInterfacedObject, public ICt2DImageIllumination, public ICt2DImageFilters {
public:
    TFakeImageEntry(bool illumination, bool filters) : illumination_(illumination), filters_(filters)
    {
        // The tests make the entry as a local variable, so its scope ends its life and a reference
        // count must not.
        SetRefCounting(false);
    }
    // The class always derives from both interfaces, so what an entry lacks can only show here: a
    // switched-off interface is refused as COM asks, with a null pointer and E_NOINTERFACE, and
    // other requests go to the common lookup.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if ((iid == ICt2DImageIllumination::IID && !illumination_) || (iid == ICt2DImageFilters::IID && !filters_)) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return QueryInterfaceOf<ICt2DImageIllumination, ICt2DImageFilters>(this, iid, obj);
    }
    // Each getter answers something other than the built-in default (0.7 against 0 here, 33
    // against 90 for the mask radius), so a value that is not read shows up in the comparison.
    double GetGamma() override { return 0.7; }
    double GetBlackClip() override { return 1.5; }
    double GetWhiteClip() override { return 2.5; }
    bool GetEqualizeEnabled() override { return true; }
    double GetEqualizeStrength() override { return 40; }
    bool GetMaskEnabled() override { return true; }
    int32_t GetMaskInset() override { return 12; }
    int32_t GetMaskRadius() override { return 33; }
    bool GetNoiseFilterEnabled() override { return true; }
    double GetNoiseRadius() override { return 0.8; }
    bool GetSuperFilterEnabled() override { return true; }
    double GetSuperFilterSd() override { return 1.25; }
    double GetSuperFilterAm() override { return 0.75; }
    int32_t GetSuperFilterThreshold() override { return 17; }
    bool GetNegative() override { return true; }
    bool GetUnsharpEnabled() override { return true; }
    double GetUnsharpRadius() override { return 3.0; }
    double GetUnsharpAmount() override { return 1.5; }
    int32_t GetUnsharpThreshold() override { return 6; }
    bool GetMedianEnabled() override { return true; }

private:
    bool illumination_;
    bool filters_;
};

// Has to repeat the getters of TFakeImageEntry value by value; a change to one side needs the same
// change on the other.
TPreFilterValues OfferedValues()
{
    TPreFilterValues v;
    v.Gamma = 0.7, v.BlackClip = 1.5, v.WhiteClip = 2.5, v.EqualizeEnabled = true, v.EqualizeStrength = 40;
    v.MaskEnabled = true, v.MaskInset = 12, v.MaskRadius = 33, v.NoiseFilterEnabled = true, v.NoiseRadius = 0.8;
    v.SuperFilterEnabled = true, v.SuperFilterSd = 1.25, v.SuperFilterAm = 0.75, v.SuperFilterThreshold = 17;
    v.Negative = true, v.UnsharpEnabled = true, v.UnsharpRadius = 3.0, v.UnsharpAmount = 1.5, v.UnsharpThreshold = 6;
    v.MedianEnabled = true;
    return v;
}

// Narrows a set to its values, so that comparisons leave out Name and Defaults. The reference
// lives no longer than the set.
const TPreFilterValues& ValuesOf(const TPreFiltersCfg& cfg) { return cfg; }

// The device log lines (category 4) in order.
std::vector<std::string> DeviceLines(const TCoreTestDouble& core)
{
    std::vector<std::string> lines;
    for (const auto& call : core.Logs())
        if (call.Category == lcDevice) lines.push_back(call.Text);
    return lines;
}

// A smooth picture with some detail: what an X-ray looks like at the scale of these filters.
uint32_t Picture(int x, int row)
{
    // The waves give 68 to 188 and the remainder adds -8 to 8, so the levels stay within 60 to 196
    // and the clamp never cuts. The remainder changes from pixel to pixel, which gives the median
    // and noise filters something to remove.
    const double value = 128 + 60 * std::sin(x / 9.0) * std::cos(row / 11.0) + ((x * 7 + row * 13) % 17) - 8;
    return static_cast<uint32_t>(std::clamp(value, 0.0, 255.0));
}

// The same waves without the pixel detail, for the filter whose sharpening would magnify it.
uint32_t SmoothPicture(int x, int row)
{
    return static_cast<uint32_t>(std::lround(128 + 60 * std::sin(x / 9.0) * std::cos(row / 11.0)));
}

// The 8-bit gray DIB as a matrix over its stored rows.
cv::Mat MatOf(HGLOBAL dib)
{
    // The lock ends with this function, so the matrix is cloned while the bits are still locked.
    // The row length is passed on because DIB rows are padded to four bytes: 97 pixels take 100.
    const TLockedDib locked(dib);
    const TDibSize size = DibGetSize(locked.Dib());
    return cv::Mat(size.Height, size.Width, CV_8UC1, DibGetBits(locked.Dib()), static_cast<size_t>(DibRowBytes(locked.Dib())))
        .clone();
}

TBlockPtr PictureDib(int width = 96, int height = 72) { return MakeDib(width, height, 8, Picture); }

// ApplyFilters on the block with the settings that Enable switches on.
TBlockPtr Filtered(HGLOBAL source, const std::function<void(TPreFiltersCfg&)>& Enable)
{
    TPreFiltersCfg cfg;
    Enable(cfg);
    // The filters work on a copy, so the caller can still compare with the source or filter it
    // again.
    HGLOBAL dib = CopyDibHandle(source);
    cfg.ApplyFilters(dib);
    // Owned only now, so that the block returned is the one the variable holds after the filters.
    return TBlockPtr(dib);
}

// A 16-bit gray image whose pixel (x, stored row) is Pixel(x, row).
std::unique_ptr<TIppImage> Image16(int width, int height, const std::function<uint16_t(int, int)>& Pixel)
{
    auto image = std::make_unique<TIppImage>(IppFormat16uC1, TPoint{width, height});
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    for (int row = 0; row < height; ++row) {
        // The step counts bytes, so the row is found on a byte pointer before the cast to 16-bit
        // pixels.
        auto* line = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(buffer->GetData()) + static_cast<ptrdiff_t>(row) * buffer->GetStep());
        for (int x = 0; x < width; ++x) line[x] = Pixel(x, row);
    }
    return image;
}

TEST(PreFiltersCfgTest, DefaultsResetAndAssign)
{
    TPreFiltersCfg cfg("Pan");
    // The built-in values are written out in full, so a change to any default has to be made here
    // as well.
    TPreFilterValues builtIn;
    builtIn.Gamma = 0, builtIn.BlackClip = 0, builtIn.WhiteClip = 0, builtIn.EqualizeEnabled = false;
    builtIn.EqualizeStrength = 0.9, builtIn.MaskEnabled = false, builtIn.MaskInset = 10, builtIn.MaskRadius = 90;
    builtIn.NoiseFilterEnabled = false, builtIn.NoiseRadius = 1.1, builtIn.SuperFilterEnabled = false;
    builtIn.SuperFilterSd = 2.0, builtIn.SuperFilterAm = 2.0, builtIn.SuperFilterThreshold = 0, builtIn.Negative = false;
    builtIn.UnsharpEnabled = false, builtIn.UnsharpRadius = 4.0, builtIn.UnsharpAmount = 2.0, builtIn.UnsharpThreshold = 0;
    builtIn.MedianEnabled = false;
    EXPECT_EQ(builtIn, cfg.Defaults);
    EXPECT_EQ(builtIn, ValuesOf(cfg));
    EXPECT_EQ("Pan", cfg.Name);

    cfg.Gamma = 3;
    cfg.MedianEnabled = true;
    cfg.Defaults.UnsharpRadius = 1.5;  // an owner's own default
    // Copies Defaults and not the built-in values: the radius becomes the owner's 1.5 and not 4.0.
    cfg.ResetToDefaults();
    EXPECT_EQ(cfg.Defaults, ValuesOf(cfg));
    EXPECT_EQ(1.5, cfg.UnsharpRadius);

    // Makes the values differ from the defaults, so that the copy below shows Assign carrying
    // both, along with the name.
    cfg.Negative = true;
    TPreFiltersCfg copy("Ceph");
    copy.Assign(cfg);
    EXPECT_EQ("Pan", copy.Name);
    EXPECT_EQ(cfg.Defaults, copy.Defaults);
    EXPECT_EQ(ValuesOf(cfg), ValuesOf(copy));
}

// Runs the four combinations of offered interfaces; each interface must be read or replaced by
// defaults on its own.
TEST(PreFiltersCfgTest, LoadFromSourceReadsWhatTheEntryOffers)
{
    const TPreFilterValues offered = OfferedValues();
    struct Case {
        bool illumination, filters;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.illumination << c.filters);
        TFakeImageEntry entry(c.illumination, c.filters);
        TPreFiltersCfg cfg;
        // What a missing interface gives is the set's default, whatever the value was before.
        cfg.Defaults.Gamma = -0.5;
        cfg.Defaults.NoiseRadius = 2.2;
        // Stale values, one from each interface's group, that must not outlive the load even when
        // their interface is missing.
        cfg.BlackClip = 9;
        cfg.UnsharpAmount = 9;
        // The pointer type promises nothing: it is the illumination interface even where the entry
        // refuses that one, so the set has to ask through QueryInterface. The cast also picks one
        // of the two interface bases.
        cfg.LoadFromSource(static_cast<ICt2DImageIllumination*>(&entry));
        // Starts with the filter side as a whole and then lays the five illumination values over
        // it. The mask values are not among those five, so they belong to the filter interface
        // although ApplyIllumination uses them.
        TPreFilterValues expected = c.filters ? offered : cfg.Defaults;
        const TPreFilterValues& illumination = c.illumination ? offered : cfg.Defaults;
        expected.Gamma = illumination.Gamma;
        expected.BlackClip = illumination.BlackClip;
        expected.WhiteClip = illumination.WhiteClip;
        expected.EqualizeEnabled = illumination.EqualizeEnabled;
        expected.EqualizeStrength = illumination.EqualizeStrength;
        EXPECT_EQ(expected, ValuesOf(cfg));
    }
    TPreFiltersCfg none;
    none.Negative = true;
    // No source at all acts like an entry that offers neither interface: every value returns to
    // its default.
    none.LoadFromSource(nullptr);
    EXPECT_EQ(none.Defaults, ValuesOf(none));
}

TEST(PreFiltersCfgTest, NothingWithoutAnImage)
{
    TCoreTestDouble core;
    TPreFiltersCfg cfg;
    // Filters are switched on so that the empty log comes from the missing image and not from a
    // set with nothing to do.
    cfg.Negative = cfg.MedianEnabled = cfg.UnsharpEnabled = true;
    EXPECT_EQ(nullptr, cfg.ApplyIllumination(nullptr));
    HGLOBAL dib = nullptr;
    cfg.ApplyFilters(dib);
    EXPECT_EQ(nullptr, dib);
    EXPECT_TRUE(DeviceLines(core).empty());
}

TEST(PreFiltersCfgTest, EightBitImagesAreOnlyConverted)
{
    TCoreTestDouble core;
    TIppImage image(IppFormat8uC1, TPoint{20, 10});
    const IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 20; ++x) static_cast<uint8_t*>(buffer->GetData())[row * buffer->GetStep() + x] = static_cast<uint8_t>(100 + x);
    TPreFiltersCfg cfg;
    // Both would act on a 16-bit image. Here the pixels must come through unchanged and the
    // conversion must be the only line logged.
    cfg.EqualizeEnabled = cfg.MaskEnabled = true;
    cfg.EqualizeStrength = 50;
    TBlockPtr dib(cfg.ApplyIllumination(&image));
    ASSERT_NE(nullptr, dib);
    const cv::Mat pixels = MatOf(dib.get());
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(100 + x, pixels.at<uint8_t>(row, x));
    EXPECT_EQ(std::vector<std::string>{"Converting image to Dib"}, DeviceLines(core));
}

TEST(PreFiltersCfgTest, SixteenBitImagesAreStretchedWithTheDefaults)
{
    // A source offering nothing: the stretch with gamma 0 and no clips, and no filter.
    TCoreTestDouble core;
    TFakeImageEntry entry(false, false);
    TPreFiltersCfg cfg;
    // Enters through the other interface pointer than the load test does, again with both refused,
    // and so gives plain defaults.
    cfg.LoadFromSource(static_cast<ICt2DImageFilters*>(&entry));
    // Levels 1000 .. 4999: without the stretch they would take 31 .. 156.
    const std::unique_ptr<TIppImage> image = Image16(100, 40, [](int x, int row) {
        // 100 columns of 40 rows give each value from 0 to 3999 once, since row stays below 40;
        // the image therefore holds both ends, 1000 and 4999.
        return static_cast<uint16_t>(1000 + (x * 40 + row) % 4000);
    });
    HGLOBAL dib = cfg.ApplyIllumination(image.get());
    ASSERT_NE(nullptr, dib);
    // No filter is enabled, so this must leave the picture alone and add no line to the log
    // checked below.
    cfg.ApplyFilters(dib);
    TBlockPtr owned(dib);
    double low = 0, high = 0;
    cv::minMaxLoc(MatOf(dib), &low, &high);
    // One level of slack at each end for rounding; without a stretch the lowest level would be
    // near 31.
    EXPECT_LE(low, 1);
    EXPECT_GE(high, 254);
    // Compared character by character, so the double space and the space at the end count.
    EXPECT_EQ((std::vector<std::string>{"Stretching  with gamma=0.00, blackclip=0.00, whiteclip=0.00 ",
                                        "Converting image to Dib"}),
              DeviceLines(core));
}

TEST(PreFiltersCfgTest, MaskMeasuresTheLevelsInsideIt)
{
    // A bright frame outside the plate's rounded rectangle: measured with it, the plate's levels
    // are crushed into the dark end; measured inside the mask, they take the whole range.
    const auto plate = [](int x, int row) -> uint16_t {
        // The frame is 10 pixels wide, the same as the default mask inset, so the mask's rectangle
        // ends where the bright pixels begin.
        const bool frame = x < 10 || row < 10 || x >= 110 || row >= 70;
        return static_cast<uint16_t>(frame ? 60000 + (x + row) % 500 : 1000 + (x * 37 + row * 11) % 4000);
    };
    // Well inside the plate and away from the rounded corners, so each pixel compared lies within
    // the mask.
    const cv::Rect inside(35, 35, 50, 10);
    struct Case {
        bool mask;
        int radius;
        bool masked;
    };
    // The third case has the mask enabled but a radius of 0, which must act like no mask.
    for (const Case c : {Case{true, 20, true}, Case{false, 20, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.mask << " " << c.radius);
        TCoreTestDouble core;
        TPreFiltersCfg cfg;
        cfg.MaskEnabled = c.mask;
        cfg.MaskRadius = c.radius;
        const std::unique_ptr<TIppImage> image = Image16(120, 80, plate);
        TBlockPtr dib(cfg.ApplyIllumination(image.get()));
        ASSERT_NE(nullptr, dib);
        const cv::Mat result = MatOf(dib.get());
        if (c.masked) {
            // The plate's levels 1000 .. 4999 over the whole range.
            for (int row = inside.y; row < inside.y + inside.height; ++row)
                for (int x = inside.x; x < inside.x + inside.width; ++x)
                    ASSERT_NEAR((plate(x, row) - 1000) * 255.0 / 4000, result.at<uint8_t>(row, x), 2) << x << " " << row;
        } else {
            double low = 0, high = 0;
            cv::minMaxLoc(result(inside), &low, &high);
            // Measured with the frame, the range runs from 1000 to about 60200, so a plate level
            // of 4999 lands near 4000 x 255 / 59200 = 17.
            EXPECT_LT(high, 30);
        }
        const std::vector<std::string> lines = DeviceLines(core);
        // The line must be there exactly when the mask took part. The inset of 10 in it is the
        // default, as the test sets only the radius.
        EXPECT_EQ(c.masked, std::find(lines.begin(), lines.end(), "Using mask: inset=10, radius=20") != lines.end());
    }
}

TEST(PreFiltersCfgTest, EqualisationNeedsAStrength)
{
    // Levels crowded at the dark end: the equalisation spreads them.
    const auto crowded = [](int x, int row) { return static_cast<uint16_t>(1000 + (x * row) % 97 * (x * row % 97) + x); };
    // Counts the pixels darker than level 64 after the illumination step and hands back that run's
    // log lines.
    auto darkCount = [&](bool enabled, double strength, std::vector<std::string>& lines) {
        // A new double for each run, so the lines hold nothing from the run before.
        TCoreTestDouble core;
        TPreFiltersCfg cfg;
        cfg.EqualizeEnabled = enabled;
        cfg.EqualizeStrength = strength;
        const std::unique_ptr<TIppImage> image = Image16(97, 50, crowded);
        TBlockPtr dib(cfg.ApplyIllumination(image.get()));
        lines = DeviceLines(core);
        cv::Mat dark;
        cv::compare(MatOf(dib.get()), 64, dark, cv::CMP_LT);
        return cv::countNonZero(dark);
    };
    std::vector<std::string> plain, off, zero, equalised;
    const int stretched = darkCount(false, 0, plain);
    // The flag without a strength and a strength without the flag must both give the plain
    // stretch, in the picture and, below, in the log.
    EXPECT_EQ(stretched, darkCount(false, 80, off));
    EXPECT_EQ(stretched, darkCount(true, 0, zero));
    EXPECT_EQ(plain, off);
    EXPECT_EQ(plain, zero);
    // Spreading the crowded dark end moves pixels above level 64, so at least a quarter of the
    // dark ones must go.
    EXPECT_LT(darkCount(true, 80, equalised), stretched * 3 / 4);
    ASSERT_EQ(3u, equalised.size());
    // Index 1 of three lines: the equalisation comes after the stretch and before the conversion
    // to a DIB.
    EXPECT_EQ("Equalizing with strength=80.00", equalised[1]);
}

TEST(PreFiltersCfgTest, EachFilterMatchesOpenCv)
{
    struct Case {
        const char* name;
        std::function<void(TPreFiltersCfg&)> enable;
        std::function<cv::Mat(const cv::Mat&)> reference;
        int border;  // pixels at each edge left out of the comparison
        bool smooth = false;
    };
    const Case cases[] = {
        {"negative", [](TPreFiltersCfg& c) { c.Negative = true; },
         [](const cv::Mat& m) {
             cv::Mat r;
             cv::bitwise_not(m, r);
             return r;
         },
         0},
        {"median", [](TPreFiltersCfg& c) { c.MedianEnabled = true; },
         [](const cv::Mat& m) {
             cv::Mat r;
             // OpenCV's median repeats the edge pixels too, so the comparison can cover the whole
             // picture with no border.
             cv::medianBlur(m, r, 3);
             return r;
         },
         0},
        {"noise", [](TPreFiltersCfg& c) { c.NoiseFilterEnabled = true; },
         [](const cv::Mat& m) {
             // Radius 1.1: round(3 x 1.1) x 2 + 1 taps.
             cv::Mat r;
             cv::GaussianBlur(m, r, cv::Size(7, 7), 1.1, 1.1, cv::BORDER_REPLICATE);
             return r;
         },
         0},
        {"super",
         [](TPreFiltersCfg& c) {
             c.SuperFilterEnabled = true;
             c.SuperFilterAm = 0.5;
         },
         [](const cv::Mat& m) {
             // Sd 2: the image less 10 Am times the Laplacian of its Gaussian blur. The library
             // samples the Laplacian-of-Gaussian kernel itself (13 taps, 3 Sd each side), OpenCV
             // differentiates the sampled Gaussian: at the default amount of 2 the two stay
             // within 2 levels on this picture, at 0.5 within one.
             cv::Mat values, blurred, laplacian, r;
             // Floats keep the fractions of the blur and the negative values of the Laplacian,
             // which 8-bit pixels would lose.
             m.convertTo(values, CV_32F);
             cv::GaussianBlur(values, blurred, cv::Size(13, 13), 2.0, 2.0, cv::BORDER_REPLICATE);
             cv::Laplacian(blurred, laplacian, CV_32F, 1, 1, 0, cv::BORDER_REPLICATE);
             cv::Mat sharpened = values - 10 * 0.5 * laplacian;
             // Rounds and limits to 0..255 in one step, as late as possible.
             sharpened.convertTo(r, CV_8U);
             return r;
         },
         // The two differ where the replicated edge enters the kernel; the sharpening multiplies
         // what the two ways of sampling the kernel leave apart, so the picture is a smooth one.
         7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of picture are 96 x 72, so a border of 7 leaves 82 x 58 pixels to compare.
        const TBlockPtr input = c.smooth ? MakeDib(96, 72, 8, SmoothPicture) : PictureDib();
        const cv::Mat picture = MatOf(input.get());
        const TBlockPtr filtered = Filtered(input.get(), c.enable);
        const cv::Mat ours = MatOf(filtered.get());
        const cv::Mat expected = c.reference(picture);
        const cv::Rect inner(c.border, c.border, picture.cols - 2 * c.border, picture.rows - 2 * c.border);
        // The largest difference of any single pixel, not a mean, so one stray pixel is enough to
        // fail.
        EXPECT_LE(cv::norm(expected(inner), ours(inner), cv::NORM_INF), 1);
        // Guards against a filter that never ran and a reference that happens to stay close to the
        // source.
        EXPECT_GT(cv::norm(picture, ours, cv::NORM_INF), 3);  // the filter did something
    }
}

TEST(PreFiltersCfgTest, FiltersRunInTheirOrder)
{
    TCoreTestDouble core;
    const TBlockPtr source = PictureDib();
    const auto all = [](TPreFiltersCfg& c) {
        c.Negative = c.MedianEnabled = c.NoiseFilterEnabled = c.SuperFilterEnabled = c.UnsharpEnabled = true;
        // A value other than the default 0, so that the log line shows the set's own threshold.
        c.UnsharpThreshold = 3;
    };
    const TBlockPtr chained = Filtered(source.get(), all);
    // Checked before the single steps below run, because their filters would add lines to the same
    // double.
    EXPECT_EQ((std::vector<std::string>{
                  "Inverting image",
                  "Applying median filter on image",
                  "Applying noise filter on image (radius=1.10)",
                  "Applying super filter on image (Sd=2.00, Am=2.00))",
                  "Applying unsharp IIR filter on image (Radius=4.00, Amount=2.00, Threshold=3)",
              }),
              DeviceLines(core));
    // The same result as one filter after the other in that order, and not as in another order.
    const std::vector<std::function<void(TPreFiltersCfg&)>> steps = {
        [](TPreFiltersCfg& c) { c.Negative = true; },
        [](TPreFiltersCfg& c) { c.MedianEnabled = true; },
        [](TPreFiltersCfg& c) { c.NoiseFilterEnabled = true; },
        [](TPreFiltersCfg& c) { c.SuperFilterEnabled = true; },
        [](TPreFiltersCfg& c) {
            c.UnsharpEnabled = true;
            c.UnsharpThreshold = 3;
        },
    };
    // Applies one filter per pass, each on the finished 8-bit result of the one before. Filtered
    // copies its input, so the old block can be released when dib takes the new one.
    auto inOrder = [&](const std::vector<int>& order) {
        TBlockPtr dib(CopyDibHandle(source.get()));
        for (const int step : order) dib = Filtered(dib.get(), steps[static_cast<size_t>(step)]);
        return MatOf(dib.get());
    };
    // No slack here: the chain must equal the separate passes exactly, which includes rounding to
    // whole levels between filters.
    EXPECT_EQ(0, cv::norm(MatOf(chained.get()), inOrder({0, 1, 2, 3, 4}), cv::NORM_INF));
    // The super and unsharp filters change places here, the median and noise filters below.
    // Without these two checks, the equality above could hold for filters whose order makes no
    // difference.
    EXPECT_GT(cv::norm(MatOf(chained.get()), inOrder({0, 1, 2, 4, 3}), cv::NORM_INF), 1);
    EXPECT_GT(cv::norm(MatOf(chained.get()), inOrder({0, 2, 1, 3, 4}), cv::NORM_INF), 1);
}

TEST(PreFiltersCfgTest, NoNoiseFilterWithoutARadius)
{
    // Zero and a negative radius are skipped with a warning, unlike a radius that is too large,
    // which raises an error.
    for (const double radius : {0.0, -1.0}) {
        SCOPED_TRACE(radius);
        TCoreTestDouble core;
        const TBlockPtr source = PictureDib();
        const TBlockPtr filtered = Filtered(source.get(), [radius](TPreFiltersCfg& c) {
            // The negative is on as well, to show that skipping the noise filter leaves the rest
            // of the chain working.
            c.NoiseFilterEnabled = c.Negative = true;
            c.NoiseRadius = radius;
        });
        cv::Mat negative;
        cv::bitwise_not(MatOf(source.get()), negative);
        EXPECT_EQ(0, cv::norm(negative, MatOf(filtered.get()), cv::NORM_INF));
        const auto warnings = core.LogsAt(llWarning);
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ("Gaussian radius must be greater than zero.", warnings[0]);
    }
}

TEST(PreFiltersCfgTest, AFilterThatFailsLeavesTheFiltersBeforeIt)
{
    // Values a driver may offer that no blur can take: the error names them, and the DIB holds
    // the negative that ran before.
    struct Case {
        const char* name;
        std::function<void(TPreFiltersCfg&)> set;
        const char* message;
    };
    const Case cases[] = {
        {"noise", [](TPreFiltersCfg& c) { c.NoiseFilterEnabled = true, c.NoiseRadius = 1e300; },
         "ApplyFilters: noise radius 1E300 is out of range"},
        {"unsharp", [](TPreFiltersCfg& c) { c.UnsharpEnabled = true, c.UnsharpRadius = std::numeric_limits<double>::infinity(); },
         "UnsharpMask: radius INF is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBlockPtr source = PictureDib();
        TPreFiltersCfg cfg;
        cfg.Negative = true;
        c.set(cfg);
        // Declared outside the try block, because the handle is still needed after the error to
        // look at what the DIB holds.
        HGLOBAL dib = CopyDibHandle(source.get());
        try {
            cfg.ApplyFilters(dib);
            // Records the failure and goes on, so the block is still released and the other case
            // still runs.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(c.message, e.Message);
        }
        TBlockPtr owned(dib);
        cv::Mat negative;
        // The exact negative proves two things: the filter before the failing one is kept, and the
        // failing one wrote nothing.
        cv::bitwise_not(MatOf(source.get()), negative);
        EXPECT_EQ(0, cv::norm(negative, MatOf(dib), cv::NORM_INF));
    }
}

TEST(PreFiltersCfgTest, UnsharpMaskSharpensAnEdge)
{
    // A step from 60 to 180: the sides of the step overshoot, flat parts far from it stay.
    const TBlockPtr source = MakeDib(64, 8, 8, [](int x, int) { return x < 32 ? 60u : 180u; });
    const TBlockPtr filtered = Filtered(source.get(), [](TPreFiltersCfg& c) { c.UnsharpEnabled = true; });
    const cv::Mat result = MatOf(filtered.get());
    // Columns 0 and 63 lie more than 10 pixels from the step, beyond the reach of the taps, so
    // their blurred level equals their own and nothing is added.
    EXPECT_EQ(60, result.at<uint8_t>(4, 0));
    EXPECT_EQ(180, result.at<uint8_t>(4, 63));
    // The blur lifts column 31 from 60 to about 115; twice the difference of -55 is added and the
    // result stops at 0. Column 32 mirrors this and stops at 255.
    EXPECT_LT(result.at<uint8_t>(4, 31), 60);
    EXPECT_GT(result.at<uint8_t>(4, 32), 180);
    // Threshold 255 leaves every difference below it out.
    const TBlockPtr kept = Filtered(source.get(), [](TPreFiltersCfg& c) {
        c.UnsharpEnabled = true;
        // A difference counts only when twice its size reaches the threshold. The largest here is
        // about 55, and 110 is below 255, so the picture must stay exactly as it was.
        c.UnsharpThreshold = 255;
    });
    EXPECT_EQ(0, cv::norm(MatOf(source.get()), MatOf(kept.get()), cv::NORM_INF));
}

}  // namespace
}  // namespace orbenta
