// The two kinds of memory block: a plain byte block and an image buffer of one pixel format,
// and the aligned allocator that gives image buffers their rows.
#pragma once

#include <cstdint>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxMemoryIntf.h"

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
    // Stream form: int32 format, width, height and step, then height x step bytes.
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

private:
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

}  // namespace orbenta
