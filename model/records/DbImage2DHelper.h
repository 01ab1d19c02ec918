// The storage image helper: derives the two pictures stored beside every image from an image
// record, a small thumbnail (an uncompressed packed DIB of at most 160 pixels on its longer side)
// and, for colour images, a large one (a JPEG of at most 312 pixels, quality 90). Each result is
// handed over as a storage image handle saying which block to store and in which format.
//
// The image record belongs to the viewer; the helper reaches it through IDbImage2DRecord, which
// the record implements.
//
// Ownership: one owner; the bound record is not owned; the working buffers are the helper's. The
// handles it returns belong to the caller. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TImageDataCore;
class TObImageData;

// What the helper needs of an image record.
class IDbImage2DRecord {
public:
    virtual ~IDbImage2DRecord() = default;
    // The decoded main image (decoded from the encoded image on first use; empty without one).
    virtual TObImageData& GetImageData() = 0;
    virtual bool HasImageBitmap() const = 0;
    // Whether a small thumbnail is stored.
    virtual bool HasThumbnail() const = 0;
    // Decodes the stored small thumbnail into target.
    virtual void DecodeThumbnailInto(TObImageData& target) = 0;
};

// Blob kinds of a handle.
inline constexpr int32_t DbImageKindThumbnail = 0;
inline constexpr int32_t DbImageKindLargeThumbnail = 1;
inline constexpr int32_t DbImageKindMain = 2;
// Formats of a handle.
inline constexpr int32_t DbImageFormatDib = 0;
inline constexpr int32_t DbImageFormatJpeg = 1;

// A block to store, its size, blob kind and format. Frees the block when it owns it; a caller
// that keeps the block clears OwnsBlock first.
class TObDbImageHandle {
public:
    TObDbImageHandle(HGLOBAL block, size_t size, int32_t kind, int32_t format, bool ownsBlock)
        : OwnsBlock(ownsBlock), Kind(kind), Block(block), Size(size), Format(format)
    {
    }
    ~TObDbImageHandle();
    TObDbImageHandle(const TObDbImageHandle&) = delete;
    TObDbImageHandle& operator=(const TObDbImageHandle&) = delete;

    bool OwnsBlock;
    int32_t Kind;
    HGLOBAL Block;
    size_t Size;
    int32_t Format;
};

// Fits width x height into a square of side: the longer side becomes side, the width is rounded
// up to a multiple of 4 and the height recomputed from it, both at least 1. 0 x 0 for a size that
// is not positive.
void FitThumbnailSize(int32_t width, int32_t height, int32_t side, int32_t& newWidth, int32_t& newHeight);
// FitThumbnailSize of the packed DIB's size; 0 x 0 without a DIB.
void ThumbnailSizeOfDib(HGLOBAL dib, int32_t side, int32_t& newWidth, int32_t& newHeight);

class TDbImage2DHelper {
public:
    static constexpr int32_t ThumbnailSize = 160;
    static constexpr int32_t LargeThumbnailSize = 312;
    static constexpr int32_t JpegQuality = 90;

    TDbImage2DHelper();
    ~TDbImage2DHelper();
    TDbImage2DHelper(const TDbImage2DHelper&) = delete;
    TDbImage2DHelper& operator=(const TDbImage2DHelper&) = delete;

    // Resets, then binds the record (not owned; none unbinds).
    void SetImage(IDbImage2DRecord* record);
    // Forgets the record and clears every buffer.
    void Reset();
    void ClearMain();
    void ClearThumbnails();
    void ClearLargeThumbnail();

    // The sources, looked up on first use and kept until a reset. Raise without a record.
    TObImageData& GetMainImageData();
    TObImageData& GetThumbnailSource();
    // An own buffer that starts empty.
    TObImageData& GetLargeThumbnailSource();
    // The stored small thumbnail, decoded again (uncached); the buffer as it is without one.
    TObImageData& GetThumbnailData();
    // 0 thumbnail source, 1 large-thumbnail source, else the main image data.
    TObImageData& GetSourceOfKind(int32_t kind);

    // Working copies: a copy without an image takes all values of its own source first.
    TObImageData& GetMainImageCopy();
    TObImageData& GetThumbnailCopy();
    TObImageData& GetLargeThumbnailCopy();
    TObImageData& GetDataOfKind(int32_t kind);

    // The handle of the small (kind 0) or large (kind 1) thumbnail, made from its source or, when
    // that is empty, from the main image: none with produced true without a record; none with
    // produced false (and a database log line) when the main image is 16 pixels or less on a
    // side; none with produced unchanged for a large thumbnail of a grey image. Raises "Main image
    // does not exist" when there is nothing to make it from. Only kinds 0 and 1 are made.
    std::unique_ptr<TObDbImageHandle> GetHandleForStorage(int32_t kind, bool& produced);

    // FitThumbnailSize into limit; resize only when the width exceeds the new width by more than
    // 24 pixels, else the results are the given size. 0 x 0 and no resize for a size that is not
    // positive.
    static void ComputeThumbnailSize(int32_t width, int32_t height, int32_t limit, bool& resize, int32_t& newWidth,
                                     int32_t& newHeight);

private:
    IDbImage2DRecord& Record();
    TObImageData& CopyOf(TObImageData& source, TObImageData& copy);
    // The copy resampled (super-sampling) to width x height in a new uncompressed core.
    void ResampleCopy(TObImageData& copy, int32_t width, int32_t height, TImageDataCore& target);
    std::unique_ptr<TObDbImageHandle> MakeSmallThumbnail(TObImageData& copy);
    std::unique_ptr<TObDbImageHandle> MakeLargeThumbnail(TObImageData& copy);

    IDbImage2DRecord* record_ = nullptr;
    TObImageData* mainImage_ = nullptr;  // the record's, not owned
    std::unique_ptr<TObImageData> mainCopy_;
    std::unique_ptr<TObImageData> thumbnail_;
    bool thumbnailLoaded_ = false;
    std::unique_ptr<TObImageData> thumbnailCopy_;
    std::unique_ptr<TObImageData> largeThumbnail_;
    std::unique_ptr<TObImageData> largeThumbnailCopy_;
};

}  // namespace orbenta
