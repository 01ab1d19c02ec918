/*
 * Holds memory as a plain byte block or as rows of pixels, and moves both to and from streams. An
 * object frees its block in its destructor unless Detach made it forget the pointer first.
 * ReadFromStream checks the stored length with FitsInStream before it allocates; when the stream
 * reports no size, the payload is gathered by ReadStreamBytes first. Image rows come from
 * HvxIppMalloc by way of AllocateForRead, which reuses a held block of the same format and size.
 * Row y starts y times step_ bytes into the block, so row access goes by the step, not the width.
 */
#include "foundation/values/HvxMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

// Sizes and image headers are copied as raw int32 bytes without swapping, which makes the stream
// form little-endian.
static_assert(std::endian::native == std::endian::little, "stream forms are read and written in place");

namespace {

constexpr const char* kMemoryTooLarge = "Error reading memory from stream, size is too large for stream";

bool IsAllocatable(int32_t format)
{
    return (format >= IppFormat8uC1 && format <= IppFormat32fC3) || format == IppFormat64fC1;
}

// Raises what an allocation of the format raises before any memory is asked for.
void RequireAllocatable(int32_t format)
{
    if (format < 1) IppBytes(format);  // "IppBytes: format not supported"
    if (!IsAllocatable(format)) throw Exception(Format("Unknown IPP datatype '%d'", format));
}

// A length taken from a stream must fit in what is left of it; a stream that cannot tell its
// size gets a fixed ceiling instead, so a corrupt length never allocates memory of its own.
bool FitsInStream(TStream& stream, int64_t length)
{
    if (length < 0) return false;
    const int64_t left = StreamBytesLeft(stream);
    return length <= (left >= 0 ? left : MaxUnsizedStreamPayload);
}

int32_t ReadInt32(TStream& stream)
{
    int32_t value = 0;
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

void WriteInt32(TStream& stream, int32_t value) { stream.WriteBuffer(&value, sizeof value); }

}  // namespace

int64_t StreamBytesLeft(TStream& stream)
{
    const int64_t size = stream.Size();
    if (size < 0) return -1;
    // A position beyond the end counts as nothing left, so -1 stays reserved for an unknown size.
    return std::max<int64_t>(0, size - stream.Position());
}

std::string ReadStreamBytes(TStream& stream, int64_t count)
{
    return AsStreamRead([&] {
        std::string bytes;
        if (count <= 0) return bytes;
        if (stream.Size() >= 0) {
            bytes.resize(static_cast<size_t>(count));
            stream.ReadBuffer(bytes.data(), count);
            return bytes;
        }
        // Doubling from 64 KiB: the bytes are copied at most about twice on their way in.
        constexpr int64_t firstStep = 64 * 1024;
        // For a count of 200 KiB the steps are 64, 64 and 72 KiB: each doubles what is there, and
        // the last is cut to what is still missing.
        while (static_cast<int64_t>(bytes.size()) < count) {
            const auto have = static_cast<int64_t>(bytes.size());
            const int64_t step = std::min(std::max(firstStep, have), count - have);
            bytes.resize(static_cast<size_t>(have + step));
            stream.ReadBuffer(bytes.data() + have, step);
        }
        return bytes;
    });
}

// --- Image allocator --------------------------------------------------------------------------

void* HvxIppMalloc(int32_t format, int32_t width, int32_t height, int32_t& step)
{
    step = 0;
    if (!IsAllocatable(format) || width < 1 || height < 1) return nullptr;
    const int64_t rowBytes = int64_t(width) * IppBytes(format);
    // Rounds the row up to the alignment: 300 bytes give (300 + 63) / 64 = 5 units, a step of 320.
    const int64_t alignedStep = (rowBytes + HvxIppStepAlignment - 1) / HvxIppStepAlignment * HvxIppStepAlignment;
    const int64_t total = alignedStep * height;
    if (alignedStep > HvxIppMaxBytes || total > HvxIppMaxBytes) return nullptr;
    void* data = nullptr;
    if (posix_memalign(&data, HvxIppBaseAlignment, static_cast<size_t>(total)) != 0) return nullptr;
    // The cast loses nothing, as the step was just held to HvxIppMaxBytes, which lies below the
    // int32 maximum.
    step = static_cast<int32_t>(alignedStep);
    return data;
}

// Memory from posix_memalign is released with free, which ignores a null pointer.
void HvxIppFree(void* data) { std::free(data); }

// --- THvxMemory -------------------------------------------------------------------------------

HRESULT THvxMemory::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxMemory>(this, iid, obj);
}

// The caller owns the returned block. Both results are set only at the end, so an exception leaves
// them untouched.
void THvxMemory::CopyToGlobal(HGLOBAL& handle, int32_t& size)
{
    const int32_t bytes = GetSize();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(bytes));
    if (block == nullptr) throw EOutOfMemory();
    if (bytes > 0) {
        void* target = GlobalLock(block);
        if (target == nullptr) {
            // No one else knows the handle yet, so it must be freed before the exception leaves.
            GlobalFree(block);
            throw EOutOfMemory();
        }
        std::memcpy(target, GetData(), static_cast<size_t>(bytes));
        GlobalUnlock(block);
    }
    handle = block;
    size = bytes;
}

// --- THvxMemoryRtl ----------------------------------------------------------------------------

THvxMemoryRtl::~THvxMemoryRtl() { std::free(data_); }

IntfPtr<IHvxMemoryRtl> THvxMemoryRtl::Create() { return MakeIntf<THvxMemoryRtl>(); }

HRESULT THvxMemoryRtl::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxMemoryRtl, IHvxMemory>(this, iid, obj);
}

void THvxMemoryRtl::ReadFromStream(TStream& stream)
{
    const int32_t count = ReadInt32(stream);
    // A refused length raises before Allocate, so the block held so far survives it.
    if (!FitsInStream(stream, count)) throw EReadError(kMemoryTooLarge);
    AsStreamRead([&] {
        if (stream.Size() >= 0) {
            Allocate(count);
            if (count > 0) stream.ReadBuffer(data_, count);
            return;
        }
        // A connection: the block is taken only once all its bytes have arrived.
        const std::string bytes = ReadStreamBytes(stream, count);
        Allocate(count);
        if (count > 0) std::memcpy(data_, bytes.data(), bytes.size());
    });
}

void THvxMemoryRtl::WriteToStream(TStream& stream)
{
    // ReadFromStream expects this count first; SaveToStream adds the bytes without one.
    WriteInt32(stream, size_);
    SaveToStream(stream);
}

// Forgets the block without freeing it. Whoever took the pointer from GetData beforehand must
// release it to the run-time heap.
void THvxMemoryRtl::Detach()
{
    data_ = nullptr;
    size_ = 0;
}

void THvxMemoryRtl::FreeMemory()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

IntfPtr<IHvxMemory> THvxMemoryRtl::Clone()
{
    IntfPtr<IHvxMemoryRtl> copy = Create();
    if (data_ != nullptr) {
        copy->Allocate(size_);
        if (size_ > 0) std::memcpy(copy->GetData(), data_, static_cast<size_t>(size_));
    }
    return copy;
}

// The counterpart of SaveToStream: the stream holds no count, so the caller must know it.
void THvxMemoryRtl::LoadFromStream(TStream& stream, int32_t count)
{
    Allocate(count);
    if (count > 0) stream.ReadBuffer(data_, count);
}

void THvxMemoryRtl::SaveToStream(TStream& stream)
{
    if (data_ != nullptr && size_ > 0) stream.WriteBuffer(data_, size_);
}

void THvxMemoryRtl::Allocate(int32_t count)
{
    // The old block goes first, so a failure below leaves an empty block with size 0, and old and
    // new never occupy the heap together. A count of 0 ends with no pointer, for which IsAssigned
    // answers false.
    FreeMemory();
    if (count < 0) throw EOutOfMemory(Format("AllocMem: invalid size (%d bytes)", count));
    if (count > 0) {
        data_ = std::malloc(static_cast<size_t>(count));
        if (data_ == nullptr) throw EOutOfMemory();
    }
    size_ = count;
}

// Unlike Allocate, this keeps the old bytes up to the smaller of the two sizes. Bytes gained by
// growing are undefined.
void THvxMemoryRtl::SetSize(int32_t count)
{
    if (count < 0) throw EOutOfMemory(Format("AllocMem: invalid size (%d bytes)", count));
    if (data_ != nullptr) {
        // Handled apart because the result of realloc with size 0 depends on the C library.
        if (count == 0) {
            FreeMemory();
            return;
        }
        // The result stays in a local until checked: a null stored in data_ would lose the only
        // pointer to the old block.
        void* resized = std::realloc(data_, static_cast<size_t>(count));
        if (resized == nullptr) throw EOutOfMemory();  // the old block stays as it was
        data_ = resized;
    } else if (count > 0) {
        data_ = std::malloc(static_cast<size_t>(count));
        if (data_ == nullptr) throw EOutOfMemory();
    }
    size_ = count;
}

// --- THvxMemoryIpp ----------------------------------------------------------------------------

THvxMemoryIpp::THvxMemoryIpp(int32_t format, TPoint size) { Allocate(format, size); }

THvxMemoryIpp::THvxMemoryIpp(int32_t format, int32_t width, int32_t height) { AllocateWH(format, width, height); }

THvxMemoryIpp::~THvxMemoryIpp() { HvxIppFree(data_); }

IntfPtr<IHvxMemoryIpp> THvxMemoryIpp::Create() { return MakeIntf<THvxMemoryIpp>(); }

IntfPtr<IHvxMemoryIpp> THvxMemoryIpp::CreateAllocated(int32_t format, TPoint size)
{
    IntfPtr<IHvxMemoryIpp> buffer = Create();
    buffer->Allocate(format, size);
    return buffer;
}

IntfPtr<IHvxMemoryIpp> THvxMemoryIpp::CreateAllocatedWH(int32_t format, int32_t width, int32_t height)
{
    return CreateAllocated(format, TPoint{width, height});
}

HRESULT THvxMemoryIpp::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxMemoryIpp, IHvxMemory>(this, iid, obj);
}

int32_t THvxMemoryIpp::GetSize()
{
    // For rows from HvxIppMalloc the product is at most HvxIppMaxBytes, so it fits in int32.
    return data_ != nullptr ? static_cast<int32_t>(int64_t(height_) * step_) : 0;
}

// The fields alone can mislead: Allocate with size 0 x 5 leaves height_ at 5 without any rows, and
// this answers 0 x 0.
TPoint THvxMemoryIpp::GetDimensions() { return data_ != nullptr ? TPoint{width_, height_} : TPoint{0, 0}; }

void THvxMemoryIpp::ReadFromStream(TStream& stream)
{
    int32_t header[4] = {};
    try {
        stream.ReadBuffer(header, sizeof header);
    } catch (...) {
        // An unreadable header empties the buffer but keeps its pixel format, since no stored one
        // is known.
        FreeMemory();
        throw;
    }
    const int32_t format = header[0], width = header[1], height = header[2], storedStep = header[3];

    // Everything the header promises is checked before the rows are allocated. A refused header
    // leaves the buffer empty with the stored format, as a failed Allocate does.
    const auto refuse = [&] {
        FreeMemory();
        format_ = format;
        throw EReadError(kMemoryTooLarge);
    };
    if (width < 0 || height < 0 || storedStep < 0) refuse();
    // The format is checked only when there are pixels, so an empty image may carry any format
    // number.
    if (width > 0 && height > 0) {
        try {
            RequireAllocatable(format);
        } catch (...) {
            FreeMemory();
            format_ = format;
            throw;
        }
        // A stored row must hold at least its pixels: 100 pixels of 3 bytes need a step of 300 or
        // more.
        if (storedStep < int64_t(width) * IppBytes(format)) refuse();
    }
    // Both factors are non-negative int32 values here, so the 64-bit product cannot overflow.
    const int64_t storedBytes = int64_t(height) * storedStep;
    if (!FitsInStream(stream, storedBytes)) refuse();

    AsStreamRead([&] {
        if (stream.Size() < 0) {
            // A connection: the rows are taken as they arrive, the buffer only once they are all in.
            const std::string rows = ReadStreamBytes(stream, storedBytes);
            AllocateForRead(format, width, height);
            // An empty image has no rows to fill, but its bytes have been consumed, which leaves
            // the stream behind the image.
            if (data_ == nullptr) return;
            for (int32_t y = 0; y < height; ++y) StoreRow(y, rows.data() + int64_t(y) * storedStep, storedStep);
            return;
        }
        AllocateForRead(format, width, height);
        if (storedBytes == 0) return;
        // An empty image stores no row: its bytes are only passed over.
        if (data_ == nullptr) {
            ReadStreamBytes(stream, storedBytes);
            return;
        }
        // With equal steps the stored layout is the one in memory, and a single read fills rows
        // and padding together.
        if (step_ == storedStep) {
            stream.ReadBuffer(data_, storedBytes);
            return;
        }
        // Written by another allocator: row by row, each cut or padded to the own step.
        std::vector<uint8_t> row(static_cast<size_t>(storedStep));
        for (int32_t y = 0; y < height; ++y) {
            stream.ReadBuffer(row.data(), storedStep);
            StoreRow(y, row.data(), storedStep);
        }
    });
}

// A reused block keeps its own step, which can differ from the allocator's if the memory was
// attached.
void THvxMemoryIpp::AllocateForRead(int32_t format, int32_t width, int32_t height)
{
    // The same format and size: the rows are overwritten in place.
    if (data_ != nullptr && format == format_ && width == width_ && height == height_) return;
    FreeMemory();
    format_ = format;
    width_ = width;
    height_ = height;
    if (width < 1 || height < 1) return;
    int32_t step = 0;
    void* data = HvxIppMalloc(format, width, height, step);
    // The fields already describe the request at this point, but with data_ null the size, step
    // and dimensions are all reported as 0.
    if (data == nullptr)
        throw Exception(Format("AllocMem: ippiMalloc out of memory (%d bytes)",
                               int64_t(width) * height * IppBytes(format)));
    data_ = data;
    step_ = step;
}

void THvxMemoryIpp::StoreRow(int32_t y, const void* row, int32_t rowBytes)
{
    if (data_ == nullptr) return;
    auto* target = static_cast<uint8_t*>(data_) + int64_t(y) * step_;
    // Take pixel rows of 300 bytes and an own step of 320. A stored step of 304 copies 304 bytes
    // and clears 16; a stored step of 384 is cut to 320, which loses padding only.
    const int32_t common = std::min(rowBytes, step_);
    std::memcpy(target, row, static_cast<size_t>(common));
    // Only the padding is cleared: the pixels were all just written.
    if (common < step_) std::memset(target + common, 0, static_cast<size_t>(step_ - common));
}

void THvxMemoryIpp::WriteToStream(TStream& stream)
{
    // The getters give zeros for an empty buffer, so its header is the format and three zeros,
    // which reads back as an empty image.
    const TPoint size = GetDimensions();
    const int32_t header[4] = {format_, size.X, size.Y, GetStep()};
    stream.WriteBuffer(header, sizeof header);
    if (const int32_t bytes = GetSize(); bytes > 0) stream.WriteBuffer(data_, bytes);
}

// The rows pass to whoever took the pointer; the pixel format stays.
void THvxMemoryIpp::Detach()
{
    if (data_ == nullptr) return;
    data_ = nullptr;
    width_ = height_ = step_ = 0;
}

void THvxMemoryIpp::FreeMemory()
{
    if (data_ == nullptr) return;
    HvxIppFree(data_);
    data_ = nullptr;
    width_ = height_ = step_ = 0;
}

IntfPtr<IHvxMemory> THvxMemoryIpp::Clone()
{
    auto copy = MakeIntf<THvxMemoryIpp>();
    copy->format_ = format_;
    if (data_ == nullptr) return copy;
    copy->Allocate(format_, TPoint{width_, height_});
    if (copy->data_ == nullptr) return copy;
    // The copy has the allocator's step while attached rows may have another, so the rows are
    // copied singly, up to the shorter step.
    const size_t common = static_cast<size_t>(std::min(step_, copy->step_));
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(static_cast<uint8_t*>(copy->data_) + int64_t(y) * copy->step_,
                    static_cast<const uint8_t*>(data_) + int64_t(y) * step_, common);
    return copy;
}

void THvxMemoryIpp::AllocateLike(IHvxMemoryIpp* other)
{
    // Both values are fetched before Allocate frees anything, so a buffer may be passed to itself;
    // it then gets new black rows.
    Allocate(other->GetPixelFormat(), other->GetDimensions());
}

void THvxMemoryIpp::Allocate(int32_t format, TPoint size)
{
    // Freeing first also keeps AllocateForRead from reusing the held rows.
    FreeMemory();
    format_ = format;
    width_ = size.X;
    height_ = size.Y;
    // An empty size returns before the format check, so it is accepted with any format.
    if (width_ < 1 || height_ < 1) return;
    RequireAllocatable(format);
    // This raises when memory runs out, so data_ is not null for the clearing below.
    AllocateForRead(format, width_, height_);
    // The allocator leaves memory as it found it; a new buffer is black, padding included.
    std::memset(data_, 0, static_cast<size_t>(int64_t(height_) * step_));
}

void THvxMemoryIpp::AllocateWH(int32_t format, int32_t width, int32_t height)
{
    Allocate(format, TPoint{width, height});
}

// Takes ownership: the memory is later released with HvxIppFree, so it must come from a heap that
// free accepts, and size and step must describe it truly.
void THvxMemoryIpp::AttachRaw(void* data, int32_t format, TPoint size, int32_t step)
{
    // Attaching the memory already held (AttachFrom itself) must not release it first.
    if (data != data_) FreeMemory();
    data_ = data;
    format_ = format;
    width_ = size.X;
    height_ = size.Y;
    step_ = step;
}

// The other buffer still holds the same pointer afterwards. Unless it is this very object, the
// caller must detach it before it frees or is destroyed, or the rows are freed twice.
void THvxMemoryIpp::AttachFrom(IHvxMemoryIpp* other)
{
    AttachRaw(other->GetData(), other->GetPixelFormat(), other->GetDimensions(), other->GetStep());
}

}  // namespace orbenta
