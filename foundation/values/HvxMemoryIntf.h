// Pixel-format codes with their helper functions, and the interfaces of the reference-counted
// memory blocks that carry image pixels and other payloads through the system.
//
// A block is reached only through its interfaces, so an image core, a persistent memory value and
// the image processor can share one block without copying it. Reference counts change atomically;
// the content of a block belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"
#include "platform/rtl/Interface.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;

// --- Pixel formats ----------------------------------------------------------------------------
// 0 is no format. The IPP data type in the name: 8u = 8-bit unsigned, 16s = 16-bit signed,
// 32f = 32-bit float, Cn = n channels, AC4 = three colour channels plus alpha.

inline constexpr int32_t IppFormatNone = 0;
inline constexpr int32_t IppFormat8uC1 = 1;    // 8-bit gray
inline constexpr int32_t IppFormat8uC3 = 2;    // 24-bit colour, bytes blue, green, red
inline constexpr int32_t IppFormat8uAC4 = 3;
inline constexpr int32_t IppFormat16uC1 = 4;   // 16-bit gray
inline constexpr int32_t IppFormat16uC3 = 5;
inline constexpr int32_t IppFormat16sC1 = 6;
inline constexpr int32_t IppFormat16sC3 = 7;
inline constexpr int32_t IppFormat32sC1 = 8;
inline constexpr int32_t IppFormat32sC3 = 9;
inline constexpr int32_t IppFormat32fC1 = 10;
inline constexpr int32_t IppFormat32fC3 = 11;
inline constexpr int32_t IppFormat32fcC1 = 12;  // one channel of two 32-bit parts; not allocatable
inline constexpr int32_t IppFormat32fcC3 = 13;  // three such channels; not allocatable
inline constexpr int32_t IppFormat64fC1 = 14;   // 64-bit float gray
inline constexpr int32_t IppFormatLast = 14;

// Each raises Exception("<Name>: format not supported") for a code outside 1..14.
int32_t IppNumChannels(int32_t format);
int32_t IppPrecision(int32_t format);  // significant bits per channel
int32_t IppBytes(int32_t format);      // bytes per pixel
int32_t IppBitsPerPixel(int32_t format);
// 2 ^ IppPrecision: 256 for the 8-bit formats, 65536 for the 16-bit ones (meant only for those).
int64_t IppLevelCount(int32_t format);
// The address of pixel (x, y) in a buffer with the given base and row step.
inline uint8_t* IppPixelPtr(int32_t x, int32_t y, void* base, int32_t format, int32_t step)
{
    return static_cast<uint8_t*>(base) + static_cast<intptr_t>(x) * IppBytes(format) +
           static_cast<intptr_t>(y) * step;
}

// --- Memory blocks ----------------------------------------------------------------------------

// The class code a block reports and a persistent memory value writes ahead of it.
inline constexpr int32_t HvxMemoryClassNone = 0;
inline constexpr int32_t HvxMemoryClassRtl = 1;  // plain byte block
inline constexpr int32_t HvxMemoryClassIpp = 2;  // image buffer of one pixel format

struct IHvxMemory : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{742FD429-2A5E-4510-9D4B-9A6BAD1C85F2}");

    // The first payload byte, nullptr when empty.
    virtual void* GetData() = 0;
    virtual int32_t GetMemoryClass() = 0;
    // Payload bytes: a byte block's size; an image buffer's height x step (row padding included).
    virtual int32_t GetSize() = 0;
    // Bytes of the stream form: the payload plus 4 (byte block) or 16 (image buffer).
    virtual int32_t GetStreamSize() = 0;
    // Replaces the content with the stream form at the stream's position.
    virtual void ReadFromStream(TStream& stream) = 0;
    virtual void WriteToStream(TStream& stream) = 0;
    // Forgets the memory without releasing it: the caller has taken it over.
    virtual void Detach() = 0;
    // Releases the memory; the block becomes empty.
    virtual void FreeMemory() = 0;
    // A new block of the same class holding a copy.
    virtual IntfPtr<IHvxMemory> Clone() = 0;
    virtual bool IsAssigned() = 0;
    // A new movable, zero-initialised global block holding a copy of the payload, and its size;
    // the caller owns the handle.
    virtual void CopyToGlobal(HGLOBAL& handle, int32_t& size) = 0;
};

struct IHvxMemoryRtl : virtual IHvxMemory {
    static constexpr TGUID IID = TGUID::Literal("{07B7B181-A879-466D-9087-90DCD411BB69}");

    // Allocate(count), then reads count bytes.
    virtual void LoadFromStream(TStream& stream, int32_t count) = 0;
    // Writes the payload bytes alone, no size ahead.
    virtual void SaveToStream(TStream& stream) = 0;
    // Releases the old content, then holds count uninitialised bytes (none for 0).
    virtual void Allocate(int32_t count) = 0;
    // Resizes keeping the common prefix; 0 releases the memory.
    virtual void SetSize(int32_t count) = 0;
};

struct IHvxMemoryIpp : virtual IHvxMemory {
    static constexpr TGUID IID = TGUID::Literal("{F07B7BE6-63AA-4FE2-8588-DD1B152675C9}");

    // (width, height); (0, 0) when empty.
    virtual TPoint GetDimensions() = 0;
    // Bytes from one row to the next (at least width x IppBytes); 0 when empty.
    virtual int32_t GetStep() = 0;
    // Kept also while empty.
    virtual int32_t GetPixelFormat() = 0;
    virtual int32_t GetPrecision() = 0;
    // Allocate with the other buffer's format and dimensions; no pixels are copied.
    virtual void AllocateLike(IHvxMemoryIpp* other) = 0;
    // Releases the old content, then allocates zero-filled rows (padding included). A width or
    // height below 1 leaves the buffer empty without error.
    virtual void Allocate(int32_t format, TPoint size) = 0;
    virtual void AllocateWH(int32_t format, int32_t width, int32_t height) = 0;
    // Releases the old content and takes the given memory as its own; it will be released with
    // HvxIppFree, so it must come from HvxIppMalloc.
    virtual void AttachRaw(void* data, int32_t format, TPoint size, int32_t step) = 0;
    // AttachRaw with the other buffer's memory: both then point at the same pixels, and exactly
    // one of them may release them (Detach the other one first).
    virtual void AttachFrom(IHvxMemoryIpp* other) = 0;
};

}  // namespace orbenta
