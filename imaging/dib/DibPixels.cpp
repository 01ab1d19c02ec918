/*
 * Turns a packed DIB in memory into a newly allocated image buffer. CheckDibLayout comes first: it
 * measures header, colour table and rows against the bytes at hand and raises on what the reader
 * could not take, because DibPixelsToIppBuffer does not repeat those tests. AlignedDib gives the
 * reader a header on a 4-byte boundary. The reader sends indexed, 32-bit and bit-field pixels
 * through the IPL library's conversion and copies 16-bit gray and 24-bit rows as they are.
 */
#include "imaging/dib/DibPixels.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/values/HvxMemory.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/codecs/HvxImgLib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

namespace {

// A 40-byte info header with the red, green and blue bit fields behind it.
struct TDibWithBitFields {
    TBitmapInfoHeader Header;
    uint32_t Masks[3];
};
// The masks must follow the header without a gap, because the conversion reads them directly
// behind the 40 bytes.
static_assert(offsetof(TDibWithBitFields, Masks) == sizeof(TBitmapInfoHeader));

}  // namespace

int64_t CheckDibLayout(const void* dib, int64_t byteCount, const char* caller)
{
    if (dib == nullptr || byteCount < static_cast<int64_t>(sizeof(TBitmapInfoHeader))) {
        throw Exception(Format("%s: Bitmap is incomplete (%d bytes)", caller, byteCount));
    }
    // Copied out because dib may sit at an address that is not 4-byte aligned.
    TBitmapInfoHeader header;
    std::memcpy(&header, dib, sizeof(header));
    // Bit fields follow a 40-byte header; a larger header holds them at offset 40.
    const bool bitFieldsInside = header.biCompression == BI_BITFIELDS && header.biSize > sizeof(TBitmapInfoHeader);
    if (header.biSize < sizeof(TBitmapInfoHeader) || header.biSize > byteCount ||
        (bitFieldsInside && header.biSize < sizeof(TDibWithBitFields))) {
        throw Exception(Format("%s: Unsupported bitmap header (size %d)", caller, int64_t(header.biSize)));
    }
    // The most negative height has no positive 32-bit counterpart, and DibPixelsToIppBuffer takes
    // the absolute value in 32 bits.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == std::numeric_limits<int32_t>::min()) {
        throw Exception(Format("%s: Invalid bitmap size %d x %d", caller, header.biWidth, header.biHeight));
    }
    switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: throw Exception(std::string(caller) + ": Unsupported bit count: " + std::to_string(header.biBitCount));
    }
    const bool bitFields = header.biCompression == BI_BITFIELDS && (header.biBitCount == 16 || header.biBitCount == 32);
    if (header.biCompression != BI_RGB && !bitFields) {
        throw Exception(
            Format("%s: Compressed bitmaps are not supported (compression %d)", caller, int64_t(header.biCompression)));
    }
    // The colour count sets the table's length and so the place where the rows begin. A 4-bit DIB
    // may state at most 16; 0 passes and stands for the full table.
    if (header.biBitCount <= 8 && header.biClrUsed > (1u << header.biBitCount)) {
        throw Exception(Format("%s: Invalid colour count %d", caller, int64_t(header.biClrUsed)));
    }
    if (header.biBitCount > 8 && header.biClrUsed > 256) {
        throw Exception(Format("%s: Invalid colour count %d", caller, int64_t(header.biClrUsed)));
    }
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(header.biWidth) * header.biBitCount);
    // The first limit is for the DIB's own rows, the second for a buffer of three bytes per pixel,
    // which can be far larger: 32 pixels at 1 bit are a 4-byte row but 96 bytes as 8u C3.
    CheckedPixelBufferSize(rowBytes, height, 1, caller);
    CheckedPixelBufferSize(header.biWidth, height, 3, caller);
    const int64_t offset = DibHeaderAndPaletteSize(dib);
    // Worked out from the rows, not from biSizeImage. A 24-bit DIB of 5 x 2 pixels with a 40-byte
    // header and no table has 16-byte rows and needs 40 + 32 = 72 bytes.
    const int64_t needed = offset + rowBytes * height;
    if (needed > byteCount) {
        throw Exception(Format("%s: Bitmap is incomplete (%d bytes instead of %d)", caller, byteCount, needed));
    }
    return offset;
}

const void* AlignedDib(const void* dib, int64_t byteCount, std::vector<uint32_t>& holder)
{
    if (dib == nullptr || reinterpret_cast<uintptr_t>(dib) % alignof(uint32_t) == 0 || byteCount <= 0) return dib;
    // Rounded up to whole words, so 41 bytes take 11. The result points into holder, which must
    // outlive it and keep its size meanwhile.
    holder.resize(static_cast<size_t>((byteCount + 3) / 4));
    std::memcpy(holder.data(), dib, static_cast<size_t>(byteCount));
    return holder.data();
}

IntfPtr<IHvxMemoryIpp> DibPixelsToIppBuffer(const TBitmapInfoHeader* dib, const void* bits, const char* caller)
{
    const int32_t bitCount = dib->biBitCount;
    const int32_t width = dib->biWidth;
    const int32_t height = std::abs(dib->biHeight);
    const bool topDown = dib->biHeight < 0;
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(width) * bitCount);
    // The stored row that becomes buffer row y (the buffer is always bottom row first).
    auto sourceRow = [&](int32_t y) {
        // In a top-down DIB of height 3, buffer row 0 comes from stored row 2.
        const int64_t stored = topDown ? height - 1 - y : y;
        return static_cast<const uint8_t*>(bits) + stored * rowBytes;
    };

    // 16-bit pixels are gray samples by the system's own convention only without bit fields:
    // with them (5-6-5, say) they are colour pixels like any other program's.
    const bool bitFields = dib->biCompression == BI_BITFIELDS;
    if ((bitCount >= 1 && bitCount <= 8) || bitCount == 32 || (bitCount == 16 && !DibIsGray16(*dib))) {
        // The conversion reads bit fields behind a 40-byte header; the later headers hold them
        // inside, so it gets a 40-byte copy with the masks behind.
        TDibWithBitFields compact;
        if (bitFields && dib->biSize > sizeof(TBitmapInfoHeader)) {
            std::memcpy(&compact.Header, dib, sizeof(compact.Header));
            compact.Header.biSize = sizeof(TBitmapInfoHeader);
            std::memcpy(compact.Masks, reinterpret_cast<const uint8_t*>(dib) + sizeof(TBitmapInfoHeader),
                        sizeof(compact.Masks));
            // From here dib names the local copy, so compact is declared outside this block to
            // last until the conversion has read it.
            dib = &compact.Header;
        }
        // One coloured entry is enough to make the whole buffer three-channel. The compact copy
        // has no colour table, but CheckDibLayout admits bit fields only at 16 and 32 bits, where
        // none is looked up.
        const bool gray = bitCount <= 8 && DibHasGrayPalette(dib, 0);
        const int32_t format = gray ? IppFormat8uC1 : IppFormat8uC3;
        IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, width, height);
        if (buffer->GetData() == nullptr)
            throw EOutOfMemory(Format("%s: cannot allocate %d x %d pixels", caller, width, height));
        char grayModel[] = "GRAY";
        char grayOrder[] = "G";
        char rgbModel[] = "RGB";
        char bgrOrder[] = "BGR";
        IplImage* image = iplCreateImageHeader(gray ? 1 : 3, 0, IPL_DEPTH_8U, gray ? grayModel : rgbModel,
                                               gray ? grayOrder : bgrOrder, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                               IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
        if (image == nullptr) throw Exception(Format("%s: cannot convert the bitmap", caller));
        // The header describes the buffer's own rows, so the conversion writes them in place.
        image->imageData = image->imageDataOrigin = static_cast<char*>(buffer->GetData());
        image->widthStep = buffer->GetStep();
        image->imageSize = buffer->GetSize();
        const IPLStatus status =
            iplConvertFromDIBSep(const_cast<TBitmapInfoHeader*>(dib), static_cast<const char*>(bits), image);
        // The pixels belong to buffer, so the header lets go of them before it is released. The
        // status is tested afterwards, so that raising does not leak the header.
        image->imageData = image->imageDataOrigin = nullptr;
        iplDeallocateHeader(image);
        if (status != 0) throw Exception(Format("%s: cannot convert the bitmap (status %d)", caller, status));
        return buffer;
    }
    if (bitCount == 16 || bitCount == 24) {  // 16-bit gray without bit fields
        const int32_t format = bitCount == 16 ? IppFormat16uC1 : IppFormat8uC3;
        IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, width, height);
        if (buffer->GetData() == nullptr)
            throw EOutOfMemory(Format("%s: cannot allocate %d x %d pixels", caller, width, height));
        // The padding of the two rows can differ; the shorter length keeps the copy inside both.
        const size_t bytes = static_cast<size_t>(std::min<int64_t>(rowBytes, buffer->GetStep()));
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(static_cast<uint8_t*>(buffer->GetData()) + static_cast<size_t>(y) * buffer->GetStep(),
                        sourceRow(y), bytes);
        }
        return buffer;
    }
    // CheckDibLayout lets no bit count through that is not handled above.
    throw Exception(std::string(caller) + ": Unsupported bit count: " + std::to_string(bitCount));
}

}  // namespace orbenta
