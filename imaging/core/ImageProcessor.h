// The image processor: a light operator over one attached raster (pixel pointer, pixel format,
// size and row step) that copies, turns, mirrors, converts, resamples and measures it through
// the primitives of the image codec library. Rows are taken as stored: row 0 is the first row in
// memory. TJpegProcessor turns and mirrors JPEG files losslessly; THdpProcessor stands for HD
// Photo files. A processor is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/util/Geometry.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "platform/imglib/IppTypes.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TImageHistogram;

// The remainder of angle / 360, moved into 0..359.
int32_t NormalizeAngle(int32_t angle);

// A raster for work that writes every one of its pixels: the pixels are left as the allocator
// gives them (a clearing pass would double the cost of a cheap filter), only the row padding is
// zeroed. Empty for a width or height below 1; raises EOutOfMemory when no memory is left.
IntfPtr<IHvxMemoryIpp> NewWorkRaster(int32_t format, int32_t width, int32_t height);

// The 3 x 3 emboss kernel (row by row): the base 1, 1, -1 / 1, 1, -1 / 1, -1, -1 with the outer
// entries multiplied by strength and the centre 1, so that it always sums to 1.
void EmbossKernel(int32_t strength, int32_t (&kernel)[9]);

// The normalised Gaussian of GaussKernelSize(sigma) taps, exp(-i^2 / (2 sigma^2)) for
// i = -Radius .. Radius (one tap of 1 for sigma 0).
struct TGaussianKernel {
    std::vector<float> Taps;
    int32_t Size = 0;    // N, odd
    int32_t Radius = 0;  // N div 2
};
TGaussianKernel GaussianKernel(double sigma);

class TImageProcessorBase : public TObject {
public:
    // Called after a successful rotation with the normalised angle; image wrappers swap their
    // stored width and height in it.
    std::function<void(TObject* Sender, int32_t Angle)> OnRotate;
};

class TImageProcessor : public TImageProcessorBase {
public:
    TImageProcessor() = default;
    static std::unique_ptr<TImageProcessor> CreateForBuffer(IHvxMemoryIpp* buffer);
    static std::unique_ptr<TImageProcessor> CreateForData(void* data, int32_t pixelFormat, TPoint size, int32_t step);

    // Raises "Image processor: cannot attach empty image" for nullptr data (the previous
    // attachment stays); releases any buffer held.
    virtual void Attach(void* data, int32_t pixelFormat, TPoint size, int32_t step);
    // Attaches the buffer's pixels and keeps a reference to it (Rotate and StripAlphaChannel
    // reallocate through it).
    void AttachBuffer(IHvxMemoryIpp* buffer);

    void* Data() const { return data_; }
    int32_t PixelFormat() const { return pixelFormat_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Step() const { return step_; }
    IHvxMemoryIpp* Buffer() const { return buffer_.get(); }

    static uint8_t* PixelPtr(int32_t x, int32_t y, int32_t pixelFormat, int32_t step, void* base);
    static uint8_t* PixelPtrAtPointIn(TPoint point, void* base, int32_t pixelFormat, int32_t step);
    uint8_t* PixelPtrAt(int32_t x, int32_t y) const;
    uint8_t* PixelPtrAtPoint(TPoint point) const;

    // --- copies and geometry (formats 1, 2, 4, 10; masked copies 1, 2, 4) ---
    void CopyTo(void* dest, int32_t destStep);
    // The buffer must have the attached format, width and height.
    void CopyToImage(IHvxMemoryIpp* dest);
    // Left-right in place (nothing for a width below 2).
    void MirrorX();
    // Top-bottom in place (nothing for a height below 2).
    void MirrorY();
    void MirrorYTo(void* dest, int32_t destStep);
    // Left-right into a destination of the attached format and size.
    void MirrorXTo(void* dest, int32_t destStep);
    void MirrorYToImage(IHvxMemoryIpp* dest);
    // A quarter turn (0, 90, 180, 270 after normalising; others raise) into a destination of
    // Height x Width (90, 270) or Width x Height pixels. 90: dest(i, j) = src(j, H - 1 - i);
    // 270: dest(i, j) = src(W - 1 - j, i) (column i, row j).
    void RotateTo(int32_t angle, void* dest, int32_t destStep);
    // A quarter or half turn into dest, allocated Height x Width (90, 270) or Width x Height (180);
    // any other angle after normalising, 0 included, raises "Rotate: Invalid rotation %d".
    void RotateToImage(int32_t angle, IHvxMemoryIpp* dest);
    // RotateTo into a new buffer that the attached buffer then takes over; fires OnRotate.
    void Rotate(int32_t angle);
    // The source rectangle to destPoint where the 8-bit mask (whose origin matches the
    // rectangle's) is nonzero.
    void CopyMaskedTo(void* dest, const void* mask, int32_t destStep, int32_t maskStep, IppiRect source, TPoint destPoint);
    void CopyMaskedToImage(IHvxMemoryIpp* dest, IHvxMemoryIpp* mask, TPoint destPoint, IppiRect source);
    // 8u AC4 to 8u C3 through a new buffer (needs the buffer reference).
    void StripAlphaChannel();

    // --- point operations (in place unless a destination is named) ---
    void Invert();
    void FillColor(uint32_t value);
    void ReducePrec(int32_t n);
    void ExpandPrec(int32_t n);
    // Samples with more than n significant bits down to n bits (a shift by the format's sample
    // width minus n); ExpandFromBits the other way.
    void ReduceToBits(int32_t n);
    void ExpandFromBits(int32_t n);
    // dest (8-bit) = 0 where the sample < level, else 255. Formats 1 and 4.
    void Threshold8uITo(void* dest, int32_t destStep, int32_t level);
    void Threshold8uIToImage(IHvxMemoryIpp* dest, int32_t level);
    // dest = ((255 - m) * dest + m * source) >> 8 with mask byte m. Formats 1 and 4.
    void AlphaBlendTo(void* dest, const void* mask, int32_t width, int32_t height, int32_t destStep, int32_t maskStep);
    void AlphaBlendToImage(IHvxMemoryIpp* dest, IHvxMemoryIpp* mask);

    // --- conversions ---
    // An 8-bit display copy in dest (the attached size; 8u C1 for formats 1 and 4, 8u C3 for 2)
    // of samples with n significant bits.
    void Downscale(IHvxMemoryIpp* dest, int32_t n);
    static void Convert16uTo8uShift(const Ipp16u* source, int32_t sourceStep, IppiSize size, int32_t destStep, Ipp8u* dest,
                                    int32_t n);
    static void Convert16uTo8uAuto(const Ipp16u* source, int32_t sourceStep, IppiSize size, int32_t destStep, Ipp8u* dest);
    // Bit length of the largest sample (0 for an all-zero image).
    int32_t DetectPrecision();
    // False without three channels; else whether every pixel's samples differ pairwise by at
    // most tolerance.
    bool IsGrayColor(int32_t tolerance);
    // dest becomes 8u C1 of the attached size with (c0 + c1 + c2) div 3 (format 2).
    void RgbToGrayTo(IHvxMemoryIpp* dest);
    bool ColorToGrayTo(int32_t tolerance, IHvxMemoryIpp* dest);
    // Four-byte CMYK pixels (colour space 5 only) into the attached 24-bit raster.
    void CopyFromCmyk(const void* source, int32_t sourceStep, int32_t colourSpace, TPoint sourceSize);

    // --- resampling and histogram (formats 1, 2, 4) ---
    // The rectangle with top-left (x, y) resized into the whole destination; interpolation is
    // the IPP code (1 nearest, 2 linear, 4 cubic, 8 super-sampling, 16 Lanczos), and
    // super-sampling becomes cubic when the destination is at least as wide or as high.
    void ResampleTo(int32_t x, int32_t y, int32_t sourceWidth, int32_t sourceHeight, int32_t interpolation, void* dest,
                    int32_t destStep, int32_t destWidth, int32_t destHeight);
    void ResampleWholeTo(int32_t interpolation, void* dest, int32_t destStep, int32_t destWidth, int32_t destHeight);
    void ResampleToImage(IHvxMemoryIpp* dest, int32_t interpolation);
    // Fills the histogram's Source counts with levels bins per channel.
    void GetHistogram(TImageHistogram& histogram, int32_t levels, bool clearEnds, bool dropPeak, bool reverse);

    // --- enhancement filters (ImageProcessorFilters.cpp) ---
    // A "To" filter writes a destination of the attached format and size and leaves the attached
    // raster as it is; the form without "To" filters in place. Temporary rasters are released on
    // every path. Formats: 1 = 8u C1, 2 = 8u C3, 4 = 16u C1, as each operation says.

    // Window stretch through the histogram's intensity window and the intensity properties'
    // gamma and S-curve contrast (formats 1, 2, 4). The histogram holds the attached image's counts.
    void StretchTo(IHvxMemoryIpp* dest, TImageHistogram& histogram);
    void Stretch(TImageHistogram& histogram);
    // Stretch of a 16u C1 raster written as 8-bit samples (dest rows destStep apart): the same
    // samples as Stretch followed by Convert16uTo8uAuto, in one pass through a table from each
    // 16-bit level to its 8-bit sample, the attached raster left as it is.
    void StretchTo8u(TImageHistogram& histogram, Ipp8u* dest, int32_t destStep);
    // Histogram equalisation blended with the source: dest = equalised x strength + source x
    // (1 - strength), strength within 0..1 (formats 1, 2, 4; colour images equalise the HSV value).
    void EqualizeTo(IHvxMemoryIpp* dest, double strength, double gamma);
    void Equalize(double strength, double gamma);
    // Box average in place over 2h x 2h pixels, h = (max(n, 1) + 1) div 2 (formats 1, 2, 4).
    void AverageI(int32_t n);
    // Structure filter (formats 1, 4): lifts the regions darker than threshold (0..200 of the
    // range) towards a copy brightened by effect percent, through a mask softened over area / 300
    // of the width. dest (attached format and size) holds the unfiltered image on entry.
    void StFilterTo(void* dest, int32_t destStep, int32_t area, int32_t threshold, int32_t effect);
    // Laplacian-of-Gaussian sharpening in place (formats 1, 2, 4; colour images sharpen the HSV
    // value). Nothing for sigma < 0.01 or amount < 0. With a threshold other than 0 only pixels
    // whose edge response reaches it change (threshold in 8-bit levels). Shows the busy cursor.
    void LoGFilterConv(double sigma, double amount, double threshold);
    // Window over the brightest percent of the levels above 32768 (format 4); pixels below the
    // window keep (almost) their value.
    void KodakFilterTo(IHvxMemoryIpp* dest, double percent);
    // Separable Gaussian blur (formats 1, 2, 4) of GaussKernelSize(sigma) taps; sigma <= 0 copies.
    void BlurTo(void* dest, int32_t destStep, double sigma);
    // The buffer must have the attached format, width and height.
    void BlurToImage(IHvxMemoryIpp* dest, double sigma);
    void Blur(double sigma);
    // Blurs 16-bit images (format 4) into dest, the same size; formats 1 and 2 leave dest as it
    // is. Flatten blurs in place with sigma 25.
    void FlattenTo(IHvxMemoryIpp* dest, double sigma);
    void Flatten();
    // Local Wiener filter over maskSize x maskSize pixels (formats 1, 2, 4).
    void WienerTo(void* dest, int32_t destStep, double noise, int32_t maskSize);
    // The buffer must have the attached format, width and height.
    void WienerToImage(IHvxMemoryIpp* dest, int32_t maskSize, double noise);
    void Wiener(int32_t maskSize, double noise);
    // 3 x 3 emboss in place; the kernel always sums to 1 (formats 1, 2, 4).
    void EmbossFilter(int32_t strength);
    // n x n median in place; colour images take the 3 x 3 (n < 4) or 5 x 5 vector median
    // (formats 1, 2, 4).
    void MedianFilter(int32_t n);
    // The same median into dest (attached format and size), which may be the attached pixels.
    void MedianFilterTo(void* dest, int32_t destStep, int32_t n);
    // Contrast-limited adaptive equalisation over regions x regions regions (formats 1, 4),
    // blended with the source by strength; 8-bit results then pass the gamma table, 16-bit ones
    // the window windowBottom..windowTop (fractions of the range) with gamma. Nothing when
    // regions <= 1. Raises "ClaheFilter: error %d" when the library refuses.
    void ClaheFilterTo(IHvxMemoryIpp* dest, int32_t regions, int32_t bins, double clipLimit, double strength,
                       double windowBottom, double windowTop, double gamma);
    void ClaheFilter(int32_t regions, int32_t bins, double clipLimit, double strength, double windowBottom,
                     double windowTop, double gamma);
    // Homomorphic filter in place (formats 1, 4): the log image's spectrum weighted from lowGain
    // at frequency 0 to highGain at high frequencies (cutOff, a positive fraction of the sampling
    // rate, and sharpness shape the change). When spectrum is given it becomes a 16u C1 image of
    // the weights x 32768, frequency 0 in the middle.
    void FilterHomomorphic(IHvxMemoryIpp* spectrum, double cutOff, double sharpness, double highGain, double lowGain);

private:
    void RequireFormat(std::initializer_list<int32_t> formats, const char* message) const;
    void RequireRect(const IppiRect& rect, const char* operation) const;
    // The buffer must have the attached format, width and height ("<operation>: images must have
    // same formats").
    void RequireSameImage(IHvxMemoryIpp* buffer, const char* operation) const;
    void CopyBack(IHvxMemoryIpp* from);
    void TakeOver(IntfPtr<IHvxMemoryIpp>& fresh);

    void* data_ = nullptr;
    int32_t pixelFormat_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t step_ = 0;
    IntfPtr<IHvxMemoryIpp> buffer_;
};

// Lossless transforms of a JPEG file held in a byte block; the block is replaced on success.
class TJpegProcessor : public TImageProcessorBase {
public:
    void Attach(IHvxMemoryRtl* buffer) { buffer_ = buffer; }
    IHvxMemoryRtl* Buffer() const { return buffer_.get(); }
    // Runs transform code over the block (see JpegTransform.h); true on success.
    bool Transform(int32_t code);
    // 90, 180 and 270 (normalised); others raise "JpegRotate: unsupported angle: %d".
    bool JpegRotate(int32_t angle);
    bool MirrorY();
    bool MirrorX();

private:
    IntfPtr<IHvxMemoryRtl> buffer_;
};

// HD Photo files are not transformed: Rotate only reports the turn.
class THdpProcessor : public TImageProcessorBase {
public:
    void Attach(IHvxMemoryRtl* buffer) { buffer_ = buffer; }
    void Rotate(int32_t angle);
    void MirrorX() {}
    void MirrorY() {}

private:
    IntfPtr<IHvxMemoryRtl> buffer_;
};

}  // namespace orbenta
