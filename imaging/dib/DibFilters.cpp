/*
 * Applies the display filters straight to the stored rows of packed DIBs by wrapping those rows in
 * an image processor or an IPL header. Filters that take DIB pointers first test the format or
 * layout, then write into memory the caller already holds, so they allocate no result DIB. The
 * blur and the equalisation take a global handle instead and return a new block. Where pixels are
 * copied from one DIB to another, the copy relies on both layouts being equal.
 */
#include "imaging/dib/DibFilters.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/AdaptHistEqualizeLib.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

// Null and core-header DIBs both give null. A core header has 16-bit width and height fields, so
// reading it through TBitmapInfoHeader would give wrong sizes.
const TBitmapInfoHeader* InfoHeaderOf(const void* Dib)
{
    if (Dib == nullptr || DibIsCoreHeader(Dib)) return nullptr;
    return static_cast<const TBitmapInfoHeader*>(Dib);
}

// 8-bit or 24-bit info-header DIB with pixels: the processor's pixel format, else 0.
int32_t ProcessorFormatOf(const void* Dib)
{
    const TBitmapInfoHeader* info = InfoHeaderOf(Dib);
    if (info == nullptr || info->biWidth <= 0 || info->biHeight == 0) return 0;
    return info->biBitCount == 8 ? IppFormat8uC1 : info->biBitCount == 24 ? IppFormat8uC3 : 0;
}

// Equal width, height and bit count also mean equal row lengths, which lets CopyPixels move the
// whole picture in one block.
bool SameLayout(const void* Source, const void* Dest)
{
    const TBitmapInfoHeader* a = InfoHeaderOf(Source);
    const TBitmapInfoHeader* b = InfoHeaderOf(Dest);
    return a != nullptr && b != nullptr && a->biBitCount == b->biBitCount && DibGetSize(a) == DibGetSize(b);
}

int32_t RowBytesOf(const void* Dib) { return static_cast<int32_t>(DibRowBytes(Dib)); }

// A processor over the DIB's pixel rows.
std::unique_ptr<TImageProcessor> ProcessorOver(void* Dib, int32_t Format)
{
    const TDibSize size = DibGetSize(Dib);
    return TImageProcessor::CreateForData(DibGetBits(Dib), Format, TPoint{size.Width, size.Height}, RowBytesOf(Dib));
}

// Source's pixel rows over Dest's (same layout); nothing when they are the same DIB.
void CopyPixels(const void* Source, void* Dest)
{
    // memcpy must not be given overlapping ranges, so a DIB filtered in place has to skip the
    // copy.
    if (Source == Dest) return;
    const int64_t bytes = DibRowBytes(Source) * DibGetSize(Source).Height;
    std::memcpy(DibGetBits(Dest), DibGetBits(Source), static_cast<size_t>(bytes));
}

// An IPL header over the DIB's pixels with its borders replicated on every side.
TIplImagePtr ReplicatingIplHeader(void* Dib)
{
    TIplImagePtr image = DibIplHeader(DibGetBits(Dib), InfoHeaderOf(Dib));
    if (image) iplSetBorderMode(image.get(), IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
    return image;
}

struct TConvKernelDeleter {
    void operator()(IplConvKernel* Kernel) const { iplDeleteConvKernel(Kernel); }
};

}  // namespace

HGLOBAL DibGaussianBlur(HGLOBAL Handle, double Sigma)
{
    const TLockedDib source(Handle);
    const TBitmapInfoHeader* info = source.Info();
    if (info == nullptr || (info->biBitCount != 8 && info->biBitCount != 16) || info->biWidth <= 0 ||
        info->biHeight == 0) {
        return nullptr;
    }
    // The blur writes every pixel of the new block.
    HGLOBAL result = NewDibLikeHandle(Handle);
    if (result == nullptr) return nullptr;
    const TLockedDib dest(result);
    const TDibSize size = DibGetSize(info);
    try {
        GaussianBlurIpl(DibGetBits(source.Dib()), DibGetBits(dest.Dib()), info->biBitCount, size.Width, size.Height,
                        Sigma);
    } catch (...) {
        GlobalFree(result);
        throw;
    }
    return result;
}

void DibBoxBlur(void* Source, void* Dest, int32_t N)
{
    if (N < 1 || !SameLayout(Source, Dest)) return;
    const TIplImagePtr source = ReplicatingIplHeader(Source);
    // A null dest stands for filtering in place, where the source header serves both ends; a null
    // header for a separate Dest is a failure and ends the call.
    const TIplImagePtr dest = Source == Dest ? nullptr : DibIplHeader(DibGetBits(Dest), InfoHeaderOf(Dest));
    if (!source || (Source != Dest && !dest)) return;
    // The anchor N / 2 centres an odd window: N = 3 gives 1, one pixel to either side. N = 4 gives
    // 2, so the window reaches two pixels one way and one the other.
    iplBlur(source.get(), dest ? dest.get() : source.get(), N, N, N / 2, N / 2);
}

void DibBoxBlurInPlace(void* Dib, int32_t N) { DibBoxBlur(Dib, Dib, N); }

void DibMedianFilter(void* Source, void* Dest, int32_t N)
{
    const int32_t format = ProcessorFormatOf(Source);
    if (format == 0 || !SameLayout(Source, Dest)) return;
    // The median reads a bordered copy of the source, so it can write Dest straight.
    ProcessorOver(Source, format)->MedianFilterTo(DibGetBits(Dest), RowBytesOf(Dest), N);
}

void DibEmboss(void* Dib, int32_t Strength)
{
    if (ProcessorFormatOf(Dib) == 0) return;
    const TIplImagePtr image = ReplicatingIplHeader(Dib);
    if (!image) return;
    iplBlur(image.get(), image.get(), 3, 3, 1, 1);
    int32_t values[9];
    EmbossKernel(Strength, values);
    std::unique_ptr<IplConvKernel, TConvKernelDeleter> kernel(iplCreateConvKernel(3, 3, 0, 0, values, 0));
    if (!kernel) return;
    IplConvKernel* kernels[1] = {kernel.get()};
    iplConvolve2D(image.get(), image.get(), kernels, 1, IPL_SUM);
}

void DibLoGFilter(void* Source, void* Dest, double Sigma, double Amount, double Threshold)
{
    if (!SameLayout(Source, Dest)) return;
    const int32_t format = ProcessorFormatOf(Dest);
    if (format == 0) return;
    // The processor sharpens its own rows, so Dest must hold the source picture before the filter
    // runs; with Source == Dest it already does.
    CopyPixels(Source, Dest);
    ProcessorOver(Dest, format)->LoGFilterConv(Sigma, Amount, Threshold);
}

void DibSharpen(void* Source, void* Dest) { DibLoGFilter(Source, Dest, 1.0, 0.2, 0); }

void DibStFilter(void* Source, void* Dest, int32_t Threshold, int32_t Area, int32_t Effect)
{
    // The format test comes first, so the colour table is looked at just for an 8-bit info-header
    // DIB.
    if (ProcessorFormatOf(Source) != IppFormat8uC1 || !DibHasGrayPalette(Source, 0) || !SameLayout(Source, Dest)) {
        ShowErrorMsg("StFilter: invalid image format.");
        return;
    }
    // StFilterTo takes Area before Threshold, the reverse of this function's own parameters.
    ProcessorOver(Source, IppFormat8uC1)->StFilterTo(DibGetBits(Dest), RowBytesOf(Dest), Area, Threshold, Effect);
}

HGLOBAL DibAdaptiveEqualize(HGLOBAL Handle, int32_t Regions, double Clip)
{
    const TAdaptHistEqualize equalize = BindAdaptHistEqualize();
    TIppImage original;
    original.LoadFromGlobalHandle(Handle, static_cast<int64_t>(GlobalSize(Handle)), 0, -1, false, false);
    IntfPtr<IHvxMemoryIpp> originalBuffer = original.GetIppBuffer();
    if (!originalBuffer || originalBuffer->GetPixelFormat() != IppFormat8uC1) {
        throw Exception("DibAdaptiveEqualize: image must be 8-bit gray");
    }
    const std::unique_ptr<TIppImage> equalised = TIppImage::CreateLike(*originalBuffer);
    IntfPtr<IHvxMemoryIpp> buffer = equalised->GetIppBuffer();
    // equalize works in place, so the new image first gets a copy of the original pixels; the two
    // rows it is not given keep that copy and are later blended with equal values.
    original.Processor()->CopyToImage(buffer.get());
    equalised->AttachProcessor();
    const TPoint size = buffer->GetDimensions();
    equalize(static_cast<uint8_t*>(buffer->GetData()), size.X, size.Y - 2, buffer->GetStep(), Regions, Regions,
             Clip / 10, 0);
    IntfPtr<IHvxMemoryIpp> mask = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, size.X, size.Y);
    TImageProcessor::CreateForBuffer(mask.get())->FillColor(100);
    // The blend writes into the original's buffer, which is why the result DIB is then made from
    // original and not from equalised.
    equalised->Processor()->AlphaBlendToImage(originalBuffer.get(), mask.get());
    size_t bytes = 0;
    return original.ConvertToDib(bytes, false);
}

}  // namespace orbenta
