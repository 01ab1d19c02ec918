// The two kinds of memory block: a plain byte block and an image buffer of one pixel format,
// and the aligned allocator that gives image buffers their rows.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

// --- Image allocator --------------------------------------------------------------------------
// Allocates height rows of width pixels of an allocatable format (1..11 and 14) and returns the
// row step in bytes: at least width x IppBytes, a multiple of HvxIppStepAlignment, the first row
// aligned to HvxIppBaseAlignment. Answers nullptr (and step 0) for an unknown or unallocatable
// format, a width or height below 1, a buffer beyond HvxIppMaxBytes or an exhausted heap. The
// memory is not initialised; release it with HvxIppFree only. The alignments are those of the
// image codec library's ippiMalloc, and both free with the run-time heap, so memory of either may
// be attached to an image buffer.
inline constexpr int32_t HvxIppStepAlignment = 64;
inline constexpr int32_t HvxIppBaseAlignment = 64;
// Largest height x step; keeps every size and stream size of a buffer within int32.
inline constexpr int64_t HvxIppMaxBytes = 0x7FFFFFFF - 64;
void* HvxIppMalloc(int32_t format, int32_t width, int32_t height, int32_t& step);
void HvxIppFree(void* data);

// Implements CopyToGlobal for both kinds; everything else is left to them.
class THvxMemory : public THvxInterfacedObject, public virtual IHvxMemory {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    void CopyToGlobal(HGLOBAL& handle, int32_t& size) override;
};

// Memory class 1: bytes from the run-time heap.
class THvxMemoryRtl : public THvxMemory, public virtual IHvxMemoryRtl {
public:
    THvxMemoryRtl() = default;
    ~THvxMemoryRtl() override;

    // A new empty block (size 0).
    static IntfPtr<IHvxMemoryRtl> Create();

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    void* GetData() override { return data_; }
    int32_t GetMemoryClass() override { return HvxMemoryClassRtl; }
    int32_t GetSize() override { return size_; }
    int32_t GetStreamSize() override { return size_ + 4; }
    // Stream form: int32 size, then the bytes.
    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) override;
    void Detach() override;
    void FreeMemory() override;
    IntfPtr<IHvxMemory> Clone() override;
    bool IsAssigned() override { return data_ != nullptr; }

    void LoadFromStream(TStream& stream, int32_t count) override;
    void SaveToStream(TStream& stream) override;
    // A negative count raises EOutOfMemory; so does an exhausted heap (the block is then empty).
    void Allocate(int32_t count) override;
    void SetSize(int32_t count) override;

private:
    void* data_ = nullptr;
    int32_t size_ = 0;
};

// Memory class 2: rows of one pixel format from HvxIppMalloc.
class THvxMemoryIpp : public THvxMemory, public virtual IHvxMemoryIpp {
public:
    // Empty, pixel format 1.
    THvxMemoryIpp() = default;
    THvxMemoryIpp(int32_t format, TPoint size);
    THvxMemoryIpp(int32_t format, int32_t width, int32_t height);
    ~THvxMemoryIpp() override;

    // The constructors of the counted interface: a new buffer, empty or allocated.
    static IntfPtr<IHvxMemoryIpp> Create();
    static IntfPtr<IHvxMemoryIpp> CreateAllocated(int32_t format, TPoint size);
    static IntfPtr<IHvxMemoryIpp> CreateAllocatedWH(int32_t format, int32_t width, int32_t height);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    void* GetData() override { return data_; }
    int32_t GetMemoryClass() override { return HvxMemoryClassIpp; }
    int32_t GetSize() override;
    int32_t GetStreamSize() override { return GetSize() + 16; }
    // Stream form: int32 format, width, height and step, then height x step bytes. Reading
    // reuses the held rows when the format and size match; only row padding is cleared.
    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) override;
    void Detach() override;
    void FreeMemory() override;
    IntfPtr<IHvxMemory> Clone() override;
    bool IsAssigned() override { return data_ != nullptr; }

    TPoint GetDimensions() override;
    int32_t GetStep() override { return data_ ? step_ : 0; }
    int32_t GetPixelFormat() override { return format_; }
    int32_t GetPrecision() override { return IppPrecision(format_); }
    void AllocateLike(IHvxMemoryIpp* other) override;
    void Allocate(int32_t format, TPoint size) override;
    void AllocateWH(int32_t format, int32_t width, int32_t height) override;
    void AttachRaw(void* data, int32_t format, TPoint size, int32_t step) override;
    void AttachFrom(IHvxMemoryIpp* other) override;

    // Rows for the format and size with their content undefined (the caller fills every byte,
    // padding included): the held block when it has that format and size already, else a new one.
    // None for an empty size.
    void AllocateForRead(int32_t format, int32_t width, int32_t height);

private:
    // Copies a stored row of rowBytes into row y, cut to the own step or padded with zeros.
    void StoreRow(int32_t y, const void* row, int32_t rowBytes);

    void* data_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t step_ = 0;
    int32_t format_ = IppFormat8uC1;
};

// The largest length a reader accepts from a stream that cannot tell its size (a connection):
// a bigger one is taken for a corrupt or hostile stream and refused before anything is allocated.
inline constexpr int64_t MaxUnsizedStreamPayload = int64_t(1) << 30;

// The bytes a stream holds after its position, or -1 when it cannot tell its size.
int64_t StreamBytesLeft(TStream& stream);

// Reads exactly count bytes (checked by the caller against StreamBytesLeft or
// MaxUnsizedStreamPayload). On a stream of known size the buffer is allocated at once; on one of
// unknown size it grows in steps as the bytes arrive, so a corrupt count costs no more memory
// than the bytes really sent. A short stream raises EReadError ("Stream read error"), and so does
// an exhausted heap: std::bad_alloc never leaves a reader.
std::string ReadStreamBytes(TStream& stream, int64_t count);

// Runs a stream reader's step, turning an exhausted heap (std::bad_alloc) into EReadError
// ("Stream read error") so that callers see one kind of failure for input they cannot read.
template <class F>
decltype(auto) AsStreamRead(F&& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw EReadError();
    }
}

}  // namespace orbenta
