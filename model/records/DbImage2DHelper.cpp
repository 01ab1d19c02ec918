/*
 * Turns a bound image record into thumbnail blocks ready to store. GetHandleForStorage picks the
 * source for the wanted kind, falls back to the main image when that source holds no pixels, and
 * passes a working copy to MakeSmallThumbnail or MakeLargeThumbnail. Those size the picture,
 * resample it when it is wide enough, and return a global memory block in a handle. Sources and
 * copies are filled on demand and then kept, so after the record's pixels change, the record must
 * be bound again or the matching Clear method called. The size arithmetic at the end also works on
 * its own, without a record.
 */
#include "model/records/DbImage2DHelper.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "foundation/util/GlobalMem.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageProcessor.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// Sides of this many pixels or fewer give no thumbnail.
constexpr int32_t kMinThumbnailSource = 16;
// A thumbnail is made only when it saves more than this many pixels of width.
constexpr int32_t kResizeMargin = 24;
// Resampling mode of the image processor: super-sampling.
constexpr int32_t kSuperSampling = 8;

TPoint ImageSize(TObImageData& image)
{
    // An image without a pixel buffer counts as 0 x 0, which GetHandleForStorage then takes for
    // too small.
    IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    return buffer ? buffer->GetDimensions() : TPoint{};
}

int32_t PixelFormat(TObImageData& image)
{
    IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    return buffer ? buffer->GetPixelFormat() : IppFormatNone;
}

}  // namespace

TObDbImageHandle::~TObDbImageHandle()
{
    // An owned block must come from GlobalAlloc, since it is released with GlobalFree.
    if (OwnsBlock && Block != nullptr) GlobalFree(Block);
}

// All five buffers exist for the helper's whole life. Clearing resets them instead of deleting
// them, so the other methods use them without a null check.
TDbImage2DHelper::TDbImage2DHelper()
    : mainCopy_(TObImageData::Create()),
      thumbnail_(TObImageData::Create()),
      thumbnailCopy_(TObImageData::Create()),
      largeThumbnail_(TObImageData::Create()),
      largeThumbnailCopy_(TObImageData::Create())
{
}

TDbImage2DHelper::~TDbImage2DHelper() = default;

void TDbImage2DHelper::SetImage(IDbImage2DRecord* record)
{
    // Runs even when the same record is bound again, so binding it anew discards everything
    // derived from its earlier pixels.
    Reset();
    record_ = record;
}

void TDbImage2DHelper::Reset()
{
    record_ = nullptr;
    ClearMain();
    ClearThumbnails();
    ClearLargeThumbnail();
}

void TDbImage2DHelper::ClearMain()
{
    // Only the pointer is dropped; the image data belongs to the record and keeps its pixels. The
    // copy must be emptied with it, because CopyOf refills only a copy without data.
    mainImage_ = nullptr;
    mainCopy_->Reset();
}

void TDbImage2DHelper::ClearThumbnails()
{
    // Must be cleared together with the buffer, or GetThumbnailSource would hand out the emptied
    // buffer without decoding again.
    thumbnailLoaded_ = false;
    thumbnail_->Reset();
    thumbnailCopy_->Reset();
}

void TDbImage2DHelper::ClearLargeThumbnail()
{
    largeThumbnail_->Reset();
    largeThumbnailCopy_->Reset();
}

IDbImage2DRecord& TDbImage2DHelper::Record()
{
    if (record_ == nullptr) throw Exception("TDbImage2DHelper: no image record bound");
    return *record_;
}

TObImageData& TDbImage2DHelper::GetMainImageData()
{
    // The address is cached, so the record must stay alive and keep the same image data object
    // until ClearMain or Reset.
    if (mainImage_ == nullptr) mainImage_ = &Record().GetImageData();
    return *mainImage_;
}

TObImageData& TDbImage2DHelper::GetThumbnailData()
{
    IDbImage2DRecord& record = Record();
    if (!record.HasThumbnail()) return *thumbnail_;
    // The main image's values first, so that the decoded thumbnail carries its metadata.
    if (record.HasImageBitmap()) {
        thumbnail_->AssignValues(GetMainImageData().Values().get());
    } else {
        thumbnail_->Reset();
    }
    record.DecodeThumbnailInto(*thumbnail_);
    return *thumbnail_;
}

TObImageData& TDbImage2DHelper::GetThumbnailSource()
{
    if (!thumbnailLoaded_) {
        GetThumbnailData();
        // Set only after the decoding, so an exception there leaves it false and the next call
        // tries again. It is also set when no thumbnail is stored; one added later is noticed only
        // after ClearThumbnails.
        thumbnailLoaded_ = true;
    }
    return *thumbnail_;
}

// Nothing here fills this buffer from the record. While it is empty, GetHandleForStorage makes the
// large thumbnail from the main image.
TObImageData& TDbImage2DHelper::GetLargeThumbnailSource() { return *largeThumbnail_; }

TObImageData& TDbImage2DHelper::GetSourceOfKind(int32_t kind)
{
    if (kind == DbImageKindThumbnail) return GetThumbnailSource();
    if (kind == DbImageKindLargeThumbnail) return GetLargeThumbnailSource();
    return GetMainImageData();
}

TObImageData& TDbImage2DHelper::CopyOf(TObImageData& source, TObImageData& copy)
{
    // A copy that already has pixels is left alone, so later changes to the source do not reach it
    // until it is cleared.
    if (!copy.HasData() && source.HasData()) copy.AssignValues(source.Values().get());
    return copy;
}

TObImageData& TDbImage2DHelper::GetMainImageCopy() { return CopyOf(GetMainImageData(), *mainCopy_); }
TObImageData& TDbImage2DHelper::GetThumbnailCopy() { return CopyOf(GetThumbnailSource(), *thumbnailCopy_); }
TObImageData& TDbImage2DHelper::GetLargeThumbnailCopy()
{
    return CopyOf(GetLargeThumbnailSource(), *largeThumbnailCopy_);
}

TObImageData& TDbImage2DHelper::GetDataOfKind(int32_t kind)
{
    if (kind == DbImageKindThumbnail) return GetThumbnailCopy();
    if (kind == DbImageKindLargeThumbnail) return GetLargeThumbnailCopy();
    return GetMainImageCopy();
}

std::unique_ptr<TObDbImageHandle> TDbImage2DHelper::GetHandleForStorage(int32_t kind, bool& produced)
{
    if (record_ == nullptr) {
        produced = true;
        return nullptr;
    }
    TObImageData* source = &GetSourceOfKind(kind);
    bool fromMain = false;
    if (!source->HasData()) {
        TObImageData& main = GetMainImageData();
        const TPoint size = ImageSize(main);
        // One short side is enough: 16 x 2000 is skipped, 17 x 17 goes on. A source with pixels of
        // its own does not pass through this check.
        if (size.X <= kMinThumbnailSource || size.Y <= kMinThumbnailSource) {
            LogDatabase("TDbImage2DHelper.GetHandleForO3DbStorage: skipping image with low dimensions", 1);
            produced = false;
            return nullptr;
        }
        // Grey images get no large thumbnail.
        if (kind == DbImageKindLargeThumbnail && PixelFormat(main) != IppFormat8uC3) return nullptr;
        source = &main;
        fromMain = true;
    }
    if (!source->HasData()) throw Exception("Main image does not exist");
    // With the fallback, GetDataOfKind would only copy the empty source again, so the main image's
    // copy is taken.
    TObImageData& copy = fromMain ? GetMainImageCopy() : GetDataOfKind(kind);
    std::unique_ptr<TObDbImageHandle> handle =
        kind == DbImageKindLargeThumbnail ? MakeLargeThumbnail(copy) : MakeSmallThumbnail(copy);
    // Set last: if making the thumbnail raises, the caller's value stays unchanged.
    produced = true;
    return handle;
}

void TDbImage2DHelper::ResampleCopy(TObImageData& copy, int32_t width, int32_t height, TImageDataCore& target)
{
    std::unique_ptr<TImageDataCore> temporary;
    IntfPtr<IHvxMemoryIpp> buffer;
    copy.GetCore().GetUncompressedBuffer(temporary, buffer);
    // The new buffer takes over the source's pixel format, so a grey picture stays grey and a
    // colour one stays colour.
    IntfPtr<IHvxMemoryIpp> resampled = THvxMemoryIpp::CreateAllocatedWH(buffer->GetPixelFormat(), width, height);
    TImageProcessor::CreateForBuffer(buffer.get())->ResampleToImage(resampled.get(), kSuperSampling);
    target.InitIpp();
    target.SetBuffer(resampled.get());
}

std::unique_ptr<TObDbImageHandle> TDbImage2DHelper::MakeSmallThumbnail(TObImageData& copy)
{
    const TPoint size = ImageSize(copy);
    bool resize = false;
    int32_t width = 0, height = 0;
    // For 1200 x 800 this gives 160 x 106 with resize set; 180 x 120 is kept at its own size.
    ComputeThumbnailSize(size.X, size.Y, ThumbnailSize, resize, width, height);
    size_t bytes = 0;
    HGLOBAL block = nullptr;
    if (resize) {
        std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
        ResampleCopy(copy, width, height, *core);
        block = core->ConvertToDib(bytes, false);
    } else {
        block = copy.GetActiveCoreData(bytes);
    }
    return std::make_unique<TObDbImageHandle>(block, bytes, DbImageKindThumbnail, DbImageFormatDib, true);
}

std::unique_ptr<TObDbImageHandle> TDbImage2DHelper::MakeLargeThumbnail(TObImageData& copy)
{
    const TPoint size = ImageSize(copy);
    bool resize = false;
    int32_t width = 0, height = 0;
    ComputeThumbnailSize(size.X, size.Y, LargeThumbnailSize, resize, width, height);
    // Large thumbnails are expanded with bit 3 of the flags alone (imaging/codecs/StoredImageCodes.h),
    // so the JPEG holds the picture upside down, as every installation stores it.
    std::unique_ptr<TImageDataCore> jpeg = TImageDataCore::Create();
    if (resize) {
        std::unique_ptr<TImageDataCore> resampled = TImageDataCore::Create();
        ResampleCopy(copy, width, height, *resampled);
        // The resampled core is local, so its pixels can be mirrored in place, before the JPEG is
        // coded.
        TImageProcessor::CreateForBuffer(resampled->GetIppBuffer().get())->MirrorY();
        resampled->CompressTo(*jpeg, ImgFormatJpeg, 8, JpegQuality);
    } else {
        // When temporary gets filled, compression starts from that expanded core, otherwise from
        // the copy's own core.
        std::unique_ptr<TImageDataCore> temporary;
        IntfPtr<IHvxMemoryIpp> buffer;
        copy.GetCore().GetUncompressedBuffer(temporary, buffer);
        (temporary ? *temporary : copy.GetCore()).CompressTo(*jpeg, ImgFormatJpeg, 8, JpegQuality);
        // The working copy stays as it is: the coded file is turned instead.
        if (!jpeg->RotateMirror(0, false, true, true, false))
            throw Exception("TDbImage2DHelper: the large thumbnail could not be turned");
    }
    IntfPtr<IHvxMemoryRtl> bytes = jpeg->GetByteBuffer();
    HGLOBAL block = nullptr;
    const auto count = static_cast<size_t>(bytes->GetSize());
    // The bytes are copied into a global block because the JPEG core ends with this method, while
    // the block lives on in the handle. A block still null afterwards is reported as out of
    // memory.
    BufferToGlobalMem(bytes->GetData(), count, block);
    if (block == nullptr) throw EOutOfMemory("TDbImage2DHelper: out of memory for the large thumbnail");
    return std::make_unique<TObDbImageHandle>(block, count, DbImageKindLargeThumbnail, DbImageFormatJpeg, true);
}

void FitThumbnailSize(int32_t width, int32_t height, int32_t side, int32_t& newWidth, int32_t& newHeight)
{
    if (width <= 0 || height <= 0) {
        newWidth = newHeight = 0;
        return;
    }
    // In 64 bits: side x length overflows 32 bits for large images.
    const int64_t w = width, h = height, l = side;
    int64_t nw = 0, nh = 0;
    if (w > h) {
        nw = l;
        nh = l * h / w;
    } else {
        nh = l;
        nw = l * w / h;
    }
    // The height is recomputed to keep the proportions and may end slightly above side. For 1000 x
    // 1500 and side 160, the width 106 becomes 108 and the height 1500 * 108 / 1000 = 162.
    if (nw % 4 != 0) {
        nw = (nw / 4 + 1) * 4;
        nh = h * nw / w;
    }
    // Integer division can reach 0 for very long shapes: 5000 x 10 with side 160 gives height 160
    // * 10 / 5000 = 0, raised to 1 here.
    newWidth = static_cast<int32_t>(std::max<int64_t>(nw, 1));
    newHeight = static_cast<int32_t>(std::max<int64_t>(nh, 1));
}

void ThumbnailSizeOfDib(HGLOBAL dib, int32_t side, int32_t& newWidth, int32_t& newHeight)
{
    newWidth = newHeight = 0;
    // Only the header is read below, so a block that holds at least the header is enough.
    if (dib == nullptr || GlobalSize(dib) < sizeof(TBitmapInfoHeader)) return;
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(dib));
    const int32_t width = header->biWidth;
    // A top-down DIB has a negative height; the most negative one has no positive twin.
    const auto height = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t(header->biHeight)), INT32_MAX));
    GlobalUnlock(dib);
    FitThumbnailSize(width, height, side, newWidth, newHeight);
}

void TDbImage2DHelper::ComputeThumbnailSize(int32_t width, int32_t height, int32_t limit, bool& resize,
                                            int32_t& newWidth, int32_t& newHeight)
{
    resize = false;
    FitThumbnailSize(width, height, limit, newWidth, newHeight);
    // Leaves before the else branch below, which would put the given non-positive size back in
    // place of 0 x 0.
    if (width <= 0 || height <= 0) return;
    // With limit 160 the new width for 180 x 120 is 160, and 180 is not above 184, so the size
    // stays 180 x 120. At 185 x 120 the picture is resized.
    if (int64_t(width) > int64_t(newWidth) + kResizeMargin) {
        resize = true;
    } else {
        newWidth = width;
        newHeight = height;
    }
}

}  // namespace orbenta
