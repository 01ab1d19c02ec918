// Typed image wrappers: one object that owns or borrows a TImageData, keeps it uncompressed and
// keeps an image processor attached to its image buffer, for code that works on uncompressed
// pixels. The loaders end in the same post-load steps (decompress, gray conversion, square
// pixels). A wrapper belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/util/Geometry.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TImageData;
class TImageDataCore;
class TImageBaseMeta;
class TImageProcessor;

class TBaseImage : public TObject {
public:
    // Owns a new versioned image data with fresh values.
    TBaseImage();
    ~TBaseImage() override;
    TBaseImage(const TBaseImage&) = delete;
    TBaseImage& operator=(const TBaseImage&) = delete;

    bool OwnsImageData() const { return ownsImageData_; }
    // None after ReleaseImageData.
    TImageData* GetImageData() const { return imageData_; }
    TImageDataCore& GetCore() const;
    TImageBaseMeta& GetMeta() const;

    // Raises when the image data does not suit the wrapper.
    virtual void CheckImageData(TImageData& ImageData) = 0;
    // CheckImageData, then releases the current image data and borrows the given one (not owned);
    // its core's format may no longer change.
    void AttachImageData(TImageData& ImageData);
    // Frees the image data when owned, else forgets it.
    void ReleaseImageData();
    // Exchanges the core's X and Y pixel sizes for the angles 90, 270 and -90.
    void OnProcessorRotate(TObject* Processor, int32_t Angle);

private:
    TImageData* imageData_ = nullptr;
    bool ownsImageData_ = false;
};

class TIppImage : public TBaseImage {
public:
    // An uncompressed image of the format and size (zero pixels).
    TIppImage(int32_t PixelFormat, TPoint Size);
    static std::unique_ptr<TIppImage> CreateWH(int32_t PixelFormat, int32_t Width, int32_t Height);
    // The buffer's format and dimensions; its pixels are not copied.
    static std::unique_ptr<TIppImage> CreateLike(IHvxMemoryIpp& Buffer);
    // Borrows the image data (raises "Imagedata is not IPP" unless its core is "Ipp"); the image
    // data outlives the wrapper.
    static std::unique_ptr<TIppImage> CreateOn(TImageData& ImageData);
    // An empty owned image data with the processor not yet attached; load into it.
    TIppImage();
    ~TIppImage() override;

    void CheckImageData(TImageData& ImageData) override;
    // Makes the core uncompressed ("Ipp") when it is not, creates the processor on first use
    // (its rotation notification bound to OnProcessorRotate) and attaches it to the core's buffer.
    void AttachProcessor();
    // The core's image buffer; none when there is none.
    IntfPtr<IHvxMemoryIpp> GetIppBuffer() const;
    // The processor; none before the first AttachProcessor.
    TImageProcessor* Processor() const { return processor_.get(); }

    // Decompresses the core and attaches the processor; with GrayTolerance >= 0 a colour image
    // whose channels agree within it becomes gray; with Normalize (and, with OnlyGray, only for a
    // one-channel image) the pixels are made square. The processor follows every new buffer.
    void PostLoad(int32_t GrayTolerance, bool Normalize, bool OnlyGray);
    void LoadFromFile(const std::string& FileName, int32_t Page, int32_t GrayTolerance, bool Normalize, bool OnlyGray);
    void LoadFromGlobalHandle(HGLOBAL Handle, int64_t ByteCount, int32_t Page, int32_t GrayTolerance, bool Normalize,
                              bool OnlyGray);
    void LoadRawFromBuffer(const void* Rows, int32_t PixelFormat, int32_t Width, int32_t Height, int32_t SourceStep,
                           int32_t HighBit, bool Flip, int32_t GrayTolerance, bool Normalize, bool OnlyGray);
    // True when the image became gray (the processor then works on the new buffer).
    bool ColorToGray(int32_t Tolerance);
    // A new zero-filled buffer of the format and size.
    void Reallocate(int32_t PixelFormat, TPoint Size);
    // The core as a new packed DIB (see TImageDataCore::ConvertToDib); the caller owns it.
    HGLOBAL ConvertToDib(size_t& Size, bool Flip);

private:
    std::unique_ptr<TImageProcessor> processor_;
};

}  // namespace orbenta
