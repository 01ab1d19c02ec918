/*
 * Keeps an image data, its uncompressed buffer and a processor working on that buffer in step with
 * one another. The base part holds the image data pointer and the flag that tells whether to
 * delete it; the derived part adds the processor. Steps here that may give the core another buffer
 * end in AttachProcessor, so that the processor does not stay on the old one. The loaders fill the
 * image data first and then share PostLoad.
 */
#include "imaging/core/ImageWrappers.h"

#include <utility>

#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

// --- TBaseImage -----------------------------------------------------------------------------------

TBaseImage::TBaseImage() : imageData_(TImageData::Create(true).release()), ownsImageData_(true) {}

TBaseImage::~TBaseImage() { ReleaseImageData(); }

TImageDataCore& TBaseImage::GetCore() const
{
    // The pointer is null after ReleaseImageData, so the getter raises instead of dereferencing
    // it.
    if (imageData_ == nullptr) throw Exception("TBaseImage: no image data");
    return imageData_->GetCore();
}

TImageBaseMeta& TBaseImage::GetMeta() const
{
    if (imageData_ == nullptr) throw Exception("TBaseImage: no image data");
    return imageData_->GetMeta();
}

void TBaseImage::AttachImageData(TImageData& ImageData)
{
    // Checked before anything is released: when this raises, the wrapper keeps its present image
    // data and ownership.
    CheckImageData(ImageData);
    // Releasing first would delete the very object being attached when it is owned. Here the
    // wrapper just gives up ownership, and deleting the object falls to the caller.
    if (&ImageData == imageData_) {
        ownsImageData_ = false;
    } else {
        ReleaseImageData();
        imageData_ = &ImageData;
        ownsImageData_ = false;
    }
    ImageData.GetCore().FormatChangeAllowed = false;
}

void TBaseImage::ReleaseImageData()
{
    // The member is cleared before the delete, so a second call finds null and does nothing.
    TImageData* data = std::exchange(imageData_, nullptr);
    if (ownsImageData_) delete data;
    ownsImageData_ = false;
}

void TBaseImage::OnProcessorRotate(TObject*, int32_t Angle)
{
    // A quarter turn swaps the axes, so pixel sizes of 0.1 by 0.2 become 0.2 by 0.1. A half turn
    // keeps them.
    if (imageData_ == nullptr || (Angle != 90 && Angle != 270 && Angle != -90)) return;
    TImageDataCore& core = imageData_->GetCore();
    const TDPoint res = core.GetImageRes();
    core.SetImageRes(res.Y, res.X);
}

// --- TIppImage ------------------------------------------------------------------------------------

TIppImage::TIppImage() = default;

TIppImage::TIppImage(int32_t PixelFormat, TPoint Size)
{
    // InitIpp comes first so that the core has a buffer to allocate, and AttachProcessor last
    // because it passes over a buffer without data.
    GetCore().InitIpp();
    GetCore().GetIppBuffer()->Allocate(PixelFormat, Size);
    AttachProcessor();
}

std::unique_ptr<TIppImage> TIppImage::CreateWH(int32_t PixelFormat, int32_t Width, int32_t Height)
{
    return std::make_unique<TIppImage>(PixelFormat, TPoint{Width, Height});
}

std::unique_ptr<TIppImage> TIppImage::CreateLike(IHvxMemoryIpp& Buffer)
{
    return std::make_unique<TIppImage>(Buffer.GetPixelFormat(), Buffer.GetDimensions());
}

std::unique_ptr<TIppImage> TIppImage::CreateOn(TImageData& ImageData)
{
    auto image = std::make_unique<TIppImage>();
    // The default constructor made an owned image data, which this call frees. It does not touch
    // the processor, hence the separate step after it.
    image->AttachImageData(ImageData);
    image->AttachProcessor();
    return image;
}

// The processor goes while the image data still exists; the base destructor releases that
// afterwards.
TIppImage::~TIppImage() { processor_.reset(); }

void TIppImage::CheckImageData(TImageData& ImageData)
{
    if (!ImageData.GetCore().IsIpp()) throw Exception("Imagedata is not IPP");
}

void TIppImage::AttachProcessor()
{
    TImageDataCore& core = GetCore();
    core.InitIpp();
    if (!processor_) {
        processor_ = std::make_unique<TImageProcessor>();
        // The callback captures this wrapper, which owns the processor and must stay at its
        // address while the processor can call back.
        processor_->OnRotate = [this](TObject* Sender, int32_t Angle) { OnProcessorRotate(Sender, Angle); };
    }
    IntfPtr<IHvxMemoryIpp> buffer = core.GetIppBuffer();
    // With no pixels yet, the processor exists but is not attached here; a later call does that.
    if (buffer && buffer->GetData() != nullptr) processor_->AttachBuffer(buffer.get());
}

IntfPtr<IHvxMemoryIpp> TIppImage::GetIppBuffer() const { return GetCore().GetIppBuffer(); }

void TIppImage::PostLoad(int32_t GrayTolerance, bool Normalize, bool OnlyGray)
{
    GetCore().Decompress();
    AttachProcessor();
    if (GrayTolerance >= 0) ColorToGray(GrayTolerance);
    if (Normalize) {
        // Fetched after the gray conversion, so a colour image that has just become gray passes
        // the OnlyGray test.
        IntfPtr<IHvxMemoryIpp> buffer = GetIppBuffer();
        const bool gray = buffer && IppNumChannels(buffer->GetPixelFormat()) == 1;
        if ((!OnlyGray || gray) && GetImageData()->NormalizeImageRes()) AttachProcessor();
    }
}

void TIppImage::LoadFromFile(const std::string& FileName, int32_t Page, int32_t GrayTolerance, bool Normalize,
                             bool OnlyGray)
{
    GetImageData()->LoadFromFile(FileName, Page, -1, false, true);
    PostLoad(GrayTolerance, Normalize, OnlyGray);
}

void TIppImage::LoadFromGlobalHandle(HGLOBAL Handle, int64_t ByteCount, int32_t /*Page*/, int32_t GrayTolerance,
                                     bool Normalize, bool OnlyGray)
{
    // A memory block holds one page: the image data's loader takes no page.
    GetImageData()->LoadFromGlobalHandle(Handle, ByteCount, -1, false, true);
    PostLoad(GrayTolerance, Normalize, OnlyGray);
}

void TIppImage::LoadRawFromBuffer(const void* Rows, int32_t PixelFormat, int32_t Width, int32_t Height,
                                  int32_t SourceStep, int32_t HighBit, bool Flip, int32_t GrayTolerance, bool Normalize,
                                  bool OnlyGray)
{
    GetImageData()->LoadRawFromBuffer(Rows, PixelFormat, Width, Height, SourceStep, HighBit, Flip);
    PostLoad(GrayTolerance, Normalize, OnlyGray);
}

bool TIppImage::ColorToGray(int32_t Tolerance)
{
    // Without a conversion the processor stays attached as it was.
    if (!GetImageData()->ColorToGray(Tolerance)) return false;
    AttachProcessor();
    return true;
}

void TIppImage::Reallocate(int32_t PixelFormat, TPoint Size)
{
    GetCore().InitIpp();
    GetCore().GetIppBuffer()->Allocate(PixelFormat, Size);
    AttachProcessor();
}

HGLOBAL TIppImage::ConvertToDib(size_t& Size, bool Flip) { return GetCore().ConvertToDib(Size, Flip); }

}  // namespace orbenta
