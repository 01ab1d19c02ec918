// Reading the pixels of a packed DIB into an image buffer, shared by the image data core and the
// image data's bitmap loaders. A DIB comes from files, streams and other programs' memory, so its
// layout is checked against the bytes it has before anything is read.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "platform/win/Dib.h"

namespace orbenta {

// Whether a DIB's pixels are the system's 16-bit gray samples: 16 bits without bit fields.
inline bool DibIsGray16(const TBitmapInfoHeader& header)
{
    return header.biBitCount == 16 && header.biCompression != BI_BITFIELDS;
}

// Checks a packed DIB of byteCount bytes before it is read: an info header (40 bytes or more; a
// larger one with bit fields holds the masks, so it has at least 52), a positive width, a height
// other than 0, uncompressed rows (bit fields for 16 and 32 bits), a size within the pixel buffer
// limit, and header, colour table and rows within byteCount. Raises "<caller>: ..." naming what
// is wrong; returns the offset of the rows.
int64_t CheckDibLayout(const void* dib, int64_t byteCount, const char* caller);

// The DIB readers take the header as a structure of 32-bit fields: a DIB whose memory is not
// 4-byte aligned (one inside a BMP file held in memory starts at offset 14) is read from an
// aligned copy in holder. Returns dib itself when it is aligned.
const void* AlignedDib(const void* dib, int64_t byteCount, std::vector<uint32_t>& holder);

// The pixels of a DIB in a new image buffer, bottom row first whatever the DIB's row order. dib
// points at an info header followed by its colour table (or bit fields); bits at the rows. Bit
// counts 1-8 and 32 become 8u C1 when every colour-table entry is an exact gray, else 8u C3; 16
// without bit fields becomes 16u C1 (the system's gray samples), with bit fields (5-6-5 colour,
// say) 8u C3; 24 becomes 8u C3; any other raises "<caller>: Unsupported bit count: <n>". The caller has checked that header, table and rows lie within its
// memory (CheckDibLayout).
IntfPtr<IHvxMemoryIpp> DibPixelsToIppBuffer(const TBitmapInfoHeader* dib, const void* bits, const char* caller);

}  // namespace orbenta
