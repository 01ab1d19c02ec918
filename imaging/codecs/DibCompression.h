// Packed DIBs in movable global memory blocks turned into the stored forms of images and back:
// JPEG (through the image codec library's coder), JPEG 2000 codestreams (through OpenJPEG with a
// raw image over the DIB), zlib streams, and GetExpandedDib, which makes a DIB of any stored block
// (codes in imaging/codecs/StoredImageCodes.h).
//
// Error mode: an operation that fails hands its text to ReportErrorMsg with the caller's mode (0
// error box, 1 nothing, 2 raise) and returns none or false; no half-made block is left behind.
// Every returned block is new and belongs to the caller, except the uncopied DIB of
// GetExpandedDib's stored formats 0 and 2, which is the caller's own block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "imaging/codecs/OpjImage.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// ---- JPEG --------------------------------------------------------------------------------------

// A new block holding a JPEG file of an 8-bit DIB (its indices as one gray channel) or a 24-bit DIB
// (YCbCr without subsampling) at Quality, upright; ByteCount its size. A non-zero PixelSize (in
// micrometres) is written as the JFIF density round(25400 / PixelSize) dots per inch. Other bit
// counts report "Fatal error: can't compress %d bpp images."; a coder failure "Error compressing
// Jpeg: " with its text; an exception "Fatal exception while compressing JpegCoreProps.\r\n\r\n"
// with its text.
HGLOBAL CompressPackedDibToJpeg(const void* Dib, int32_t Quality, size_t& ByteCount, double PixelSize,
                                int32_t ErrorMode);
HGLOBAL CompressDibHandleToJpeg(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, double PixelSize, int32_t ErrorMode);
// The pixel size is 1000000 / the header's horizontal pixels per metre (0 for 0).
HGLOBAL CompressDibToJpeg(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode);
// The JPEG to store for the DIB under an image record's Flags (imaging/codecs/StoredImageCodes.h):
// with bit 13 the DIB's picture as an upright file; without it the DIB's rows as they lie (the DIB
// is mirrored for the coder and back, so it ends as it was). Either way GetExpandedDib with the
// flags expands it as it expands the DIB itself. Reports as CompressDibToJpeg.
HGLOBAL CompressDibToStoredJpeg(HGLOBAL Dib, int32_t Quality, uint32_t Flags, size_t& ByteCount, int32_t ErrorMode);

// ---- JPEG 2000 ---------------------------------------------------------------------------------

// A raw image over a packed DIB in a global memory block: rows top row first at Data are the
// DIB's stored rows, so a DIB mirrored top to bottom gives an upright image.
class TObOpjRawImage : public TOpjRawImage {
public:
    TObOpjRawImage() = default;
    ~TObOpjRawImage() override;
    TObOpjRawImage(const TObOpjRawImage&) = delete;
    TObOpjRawImage& operator=(const TObOpjRawImage&) = delete;

    void* Data() override;
    int32_t Width() override;
    int32_t Height() override;
    // DibWidthBytes of bit count x width.
    int32_t RowStride() override;
    // 8 while a DIB is attached, else 0.
    int32_t BitsPerChannel() override;
    // 1 for 8-bit, 3 for 24-bit, 4 for 32-bit DIBs, 0 without a DIB; any other bit count raises
    // "DIB biBitcount %d not supported".
    int32_t ChannelCount() override;
    int32_t Precision() override { return BitsPerChannel(); }
    // coBGR for 24-bit, coBgra for 32-bit, coNone otherwise.
    TOpjRawChannelOrder ChannelOrder() override;
    bool HasData() override { return block_ != nullptr; }
    // Releases what it holds; one channel of 8 bits gets an 8-bit gray DIB, three or four channels
    // of 8 bits a 24- or 32-bit DIB, owned and locked; other channel counts get no block. Raises
    // "For gray level images %d bitsperchannel is not supported" / "For color images %d
    // bitsperchannel is not supported" for other sample widths, EOutOfMemory when the block cannot
    // be had.
    void Allocate(int32_t AWidth, int32_t AHeight, int32_t ABitsPerChannel, int32_t AChannelCount) override;
    // Unlocks the block, frees it when owned, and forgets it.
    void Release() override;
    // Unlocks and forgets the block without freeing it.
    void Clear() override;
    // Releases the current block and locks Block.
    void Attach(HGLOBAL Block, bool Owns, size_t Size);

    HGLOBAL Block() const { return block_; }
    size_t BlockSize() const { return size_; }

private:
    const TBitmapInfoHeader* Header() const;

    HGLOBAL block_ = nullptr;
    void* dib_ = nullptr;
    size_t size_ = 0;
    bool owns_ = false;
};

// The program's JPEG 2000 coder of DIBs: one OpenJPEG holder, loaded on first use. Thread-safe.
class TObJpeg2000Utils {
public:
    TObJpeg2000Utils();
    ~TObJpeg2000Utils();

    // A new block with a J2K codestream of an 8- or 24-bit DIB (upright): 6 resolution levels
    // (fewer for images under 32 pixels, which OpenJPEG cannot split six times), code blocks of
    // 64 x 64, LRCP, the reversible transform, and for Quality below 100 as many quality layers as
    // the DIB has channels, each at rate 100 - Quality; lossless without layers otherwise. Codec
    // messages go to the general log. Failures report "Error compressing JPEG2000 image.\r\n\r\n"
    // with their text.
    HGLOBAL CompressDib(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode);
    // A new bottom-up DIB (8-bit gray or 24/32-bit) of a J2K codestream or JP2 file in the block.
    // None for an empty block; failures report "Error decompressing JPEG2000 image.\r\n\r\n" with
    // their text.
    HGLOBAL DecompressToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode);

private:
    TOpenJp2Functions& Functions();

    std::mutex mutex_;
    std::unique_ptr<TOpenJp2FunctionsDll> functions_;
};

// The program's instance.
TObJpeg2000Utils& ObJpeg2000Utils();

HGLOBAL CompressDibToJpeg2000(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode);
HGLOBAL DecompressJpeg2000ToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode);

// ---- zlib --------------------------------------------------------------------------------------

// A new block with the zlib stream (level 9) of Count bytes of the block (0: all of it); failures
// report "Error ZIPPING image".
HGLOBAL ZipDibHandle(HGLOBAL Block, size_t Count, size_t& ByteCount, int32_t ErrorMode);
// A new block with the DIB that Count bytes of the block (0: all of it) inflate to; a damaged or
// cut stream, or one that holds no whole DIB, reports "Error UNZIPPING image".
HGLOBAL UnzipDibHandle(HGLOBAL Block, size_t Count, size_t& ByteCount, int32_t ErrorMode);

// ---- image files -------------------------------------------------------------------------------

// A new DIB of the image file in the block (any format the image data reads; 8-bit gray with a
// gray table, or 24-bit colour), bottom-up and upright; failures report their text.
HGLOBAL DecodeImageHandleToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode);
// True when the decoded image has no colour table and is gray within 4 over whole rows.
bool IsImageHandleGray(HGLOBAL Block);
// Replaces the JPEG in the variable by its gray version (lossless transform); false, with the block
// unchanged, when the transform fails.
bool JpegTransformInPlace(HGLOBAL& Block, size_t& ByteCount);

// The DIB of a stored block of StoredFormat: 0 and 2 the block itself (Count its byte count) or,
// with Copy, a copy; 1 the decoded JPEG; 3 the inflated DIB (Count 0: the whole block); 4 and 6
// the decoded JPEG 2000 image. Other codes report "GetExpandedDib: Unexpected error: unknown image
// file Format!". The DIB is then mirrored top to bottom in place when ExpandedDibNeedsFlip says
// so for the flags and the format. True when a DIB results (Dib, DibByteCount); Dib is none otherwise.
bool GetExpandedDib(uint32_t Flags, HGLOBAL Block, size_t Count, size_t& DibByteCount, int32_t StoredFormat,
                    HGLOBAL& Dib, bool Copy, int32_t ErrorMode);

}  // namespace orbenta
