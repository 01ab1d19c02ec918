/*
 * Tests the two kinds of memory block that hold raw data: image buffers, whose rows are padded to
 * an aligned step, and plain byte blocks. Both go through allocation, changes of ownership, copies
 * and their stream forms, where an image is led by a 16-byte header and a byte block by a 4-byte
 * count. Damaged headers show that a load checks the announced size first, and loads run from
 * memory streams as well as from connections without a known size. FillPattern and RowBytes let
 * images be compared without their padding.
 */
#include "foundation/values/HvxMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/tests/PersistentStreamTestUtil.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_values::Bytes;
using testing_values::ConnectionStream;
using testing_values::LoadBytes;
using testing_values::StreamBytes;

// --- Pixel formats ----------------------------------------------------------------------------

TEST(PixelFormats, TableOfAllCodes)
{
    struct Row {
        int32_t format, channels, bytes, precision;
    };
    // Precision does not follow from bytes and channels: formats 12 and 13 take eight bytes per
    // channel but report a precision of 32, so the three queries need separate entries.
    const Row rows[] = {{1, 1, 1, 8},    {2, 3, 3, 8},    {3, 4, 4, 8},    {4, 1, 2, 16}, {5, 3, 6, 16},
                        {6, 1, 2, 16},   {7, 3, 6, 16},   {8, 1, 4, 32},   {9, 3, 12, 32}, {10, 1, 4, 32},
                        {11, 3, 12, 32}, {12, 1, 8, 32},  {13, 3, 24, 32}, {14, 1, 8, 64}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(IppNumChannels(r.format), r.channels);
        EXPECT_EQ(IppBytes(r.format), r.bytes);
        EXPECT_EQ(IppPrecision(r.format), r.precision);
        EXPECT_EQ(IppBitsPerPixel(r.format), r.bytes * 8);
    }
    EXPECT_EQ(IppLevelCount(IppFormat8uC3), 256);
    EXPECT_EQ(IppLevelCount(IppFormat16uC1), 65536);
    uint8_t base[1000];
    // 3 pixels of 6 bytes and 2 rows of 100 bytes give an offset of 218. The address is computed
    // and not read, so the array needs no content.
    EXPECT_EQ(IppPixelPtr(3, 2, base, IppFormat16uC3, 100), base + 3 * 6 + 2 * 100);
}

TEST(PixelFormats, CodesOutsideTheTableAreRefused)
{
    // 0 and 15 lie just outside the table on either side. Each query names itself in its message,
    // which tells a caller which one failed.
    for (int32_t format : {0, 15, -1}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(MessageOf([&] { IppNumChannels(format); }), "IppNumChannels: format not supported");
        EXPECT_EQ(MessageOf([&] { IppBytes(format); }), "IppBytes: format not supported");
        EXPECT_EQ(MessageOf([&] { IppPrecision(format); }), "IppPrecision: format not supported");
    }
}

// --- Image buffers ----------------------------------------------------------------------------

TEST(HvxMemoryIpp, AllocationGivesAlignedZeroedRowsWithTheirStep)
{
    // 12 and 13 have sizes in the format table but are left out here, because allocating them is
    // refused.
    for (int32_t format : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14}) {
        SCOPED_TRACE(format);
        IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, 13, 5);
        ASSERT_TRUE(buffer->IsAssigned());
        const int32_t step = buffer->GetStep();
        EXPECT_GE(step, 13 * IppBytes(format));
        EXPECT_EQ(step % HvxIppStepAlignment, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->GetData()) % HvxIppBaseAlignment, 0u);
        EXPECT_EQ(buffer->GetDimensions(), (TPoint{13, 5}));
        EXPECT_EQ(buffer->GetSize(), 5 * step);
        // The stream form adds four 32-bit header fields to the rows: format, width, height and
        // step.
        EXPECT_EQ(buffer->GetStreamSize(), 5 * step + 16);
        EXPECT_EQ(buffer->GetPixelFormat(), format);
        EXPECT_EQ(buffer->GetPrecision(), IppPrecision(format));
        EXPECT_EQ(buffer->GetMemoryClass(), HvxMemoryClassIpp);
        const auto* bytes = static_cast<const uint8_t*>(buffer->GetData());
        // The zeros cover the padding too. It is written to streams along with the pixels, so
        // stale bytes there would end up in stored data.
        EXPECT_TRUE(std::all_of(bytes, bytes + buffer->GetSize(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(HvxMemoryIpp, EmptySizesAndRefusedFormats)
{
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::Create();
    EXPECT_EQ(buffer->GetPixelFormat(), 1);

    buffer->Allocate(IppFormat8uC1, TPoint{0, 10});
    EXPECT_FALSE(buffer->IsAssigned());
    // One zero side empties the whole size: the 10 rows asked for are not kept.
    EXPECT_EQ(buffer->GetDimensions(), (TPoint{0, 0}));
    EXPECT_EQ(buffer->GetStep(), 0);
    EXPECT_EQ(buffer->GetSize(), 0);
    EXPECT_EQ(buffer->GetPixelFormat(), 1);

    struct Row {
        int32_t format;
        const char* message;
    };
    const Row rows[] = {{12, "Unknown IPP datatype '12'"},
                        {13, "Unknown IPP datatype '13'"},
                        {15, "Unknown IPP datatype '15'"},
                        {0, "IppBytes: format not supported"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        // Each round starts from a real 4 by 4 block, otherwise the check for release would pass
        // with nothing to release.
        buffer->AllocateWH(IppFormat8uC1, 4, 4);
        EXPECT_EQ(MessageOf([&] { buffer->AllocateWH(r.format, 4, 4); }), r.message);
        EXPECT_FALSE(buffer->IsAssigned());  // the old content was released first
        // The refused code is kept as the format although no pixels came with it, so a format
        // alone does not prove that the buffer holds memory.
        EXPECT_EQ(buffer->GetPixelFormat(), r.format);
    }
    // An empty size is no error, whatever the format.
    buffer->AllocateWH(12, 0, 0);
    EXPECT_FALSE(buffer->IsAssigned());
}

TEST(HvxMemoryIpp, HugeAllocationIsRefusedWithTheOutOfMemoryText)
{
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::Create();
    // 100000 * 100000 * 12 bytes is far above the 32-bit range. The exact number in the text shows
    // that the size is computed in a wider type and does not wrap.
    EXPECT_EQ(MessageOf([&] { buffer->AllocateWH(IppFormat32fC3, 100000, 100000); }),
              "AllocMem: ippiMalloc out of memory (120000000000 bytes)");
    EXPECT_FALSE(buffer->IsAssigned());
}

// Writes y * 31 + x * 7 + 1, cut to a byte, into each row and returns the same bytes without
// padding. Row 0 starts 1, 8, 15 and row 1 starts at 32, so shifted or swapped rows show up. Rows
// are found through the step, and rowBytes must not exceed it.
std::vector<uint8_t> FillPattern(IHvxMemoryIpp* buffer, int32_t rowBytes)
{
    std::vector<uint8_t> pixels;
    auto* base = static_cast<uint8_t*>(buffer->GetData());
    for (int32_t y = 0; y < buffer->GetDimensions().Y; ++y)
        for (int32_t x = 0; x < rowBytes; ++x) {
            base[y * buffer->GetStep() + x] = static_cast<uint8_t>(y * 31 + x * 7 + 1);
            pixels.push_back(base[y * buffer->GetStep() + x]);
        }
    return pixels;
}

// Collects the pixel bytes of each row and skips the padding, so images with different steps can
// be compared with each other and with the result of FillPattern.
std::vector<uint8_t> RowBytes(IHvxMemoryIpp* buffer, int32_t rowBytes)
{
    std::vector<uint8_t> pixels;
    const auto* base = static_cast<const uint8_t*>(buffer->GetData());
    for (int32_t y = 0; y < buffer->GetDimensions().Y; ++y)
        pixels.insert(pixels.end(), base + y * buffer->GetStep(), base + y * buffer->GetStep() + rowBytes);
    return pixels;
}

TEST(HvxMemoryIpp, StreamRoundTripKeepsFormatSizeAndPixels)
{
    IntfPtr<IHvxMemoryIpp> source = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC3, 3, 2);
    const std::vector<uint8_t> pixels = FillPattern(source.get(), 9);
    TMemoryStream stream;
    source->WriteToStream(stream);
    // Whole rows of the step are written, padding included, not just the 9 pixel bytes of each.
    EXPECT_EQ(stream.Size(), 16 + 2 * source->GetStep());
    EXPECT_EQ(stream.Size(), source->GetStreamSize());

    stream.SetPosition(0);
    IntfPtr<IHvxMemoryIpp> copy = THvxMemoryIpp::Create();
    copy->ReadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(copy->GetPixelFormat(), IppFormat8uC3);
    EXPECT_EQ(copy->GetDimensions(), (TPoint{3, 2}));
    EXPECT_EQ(RowBytes(copy.get(), 9), pixels);

    // The same through a stream that cannot tell its size and delivers a few bytes at a time.
    ConnectionStream connection(StreamBytes(stream), 5);
    // At five bytes a read the 16-byte header already takes four reads, so the reader has to
    // repeat until a field is complete.
    IntfPtr<IHvxMemoryIpp> viaConnection = THvxMemoryIpp::Create();
    viaConnection->ReadFromStream(connection);
    EXPECT_EQ(RowBytes(viaConnection.get(), 9), pixels);
}

TEST(HvxMemoryIpp, EmptyBufferWritesTheHeaderAlone)
{
    IntfPtr<IHvxMemoryIpp> empty = THvxMemoryIpp::Create();
    empty->AllocateWH(IppFormat16uC1, 0, 0);
    TMemoryStream stream;
    empty->WriteToStream(stream);
    // The format survives in the header although there are no pixels; width, height and step are
    // 0.
    EXPECT_EQ(StreamBytes(stream), Bytes().I32(4).I32(0).I32(0).I32(0).data());
    stream.SetPosition(0);
    // The target starts with pixels and another format, so the checks show that loading an empty
    // image drops the first and replaces the second.
    IntfPtr<IHvxMemoryIpp> copy = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 2, 2);
    copy->ReadFromStream(stream);
    EXPECT_FALSE(copy->IsAssigned());
    EXPECT_EQ(copy->GetPixelFormat(), IppFormat16uC1);
}

// An empty image stores no row, however many rows its header names: from a connection and from a
// file alike the reader takes the bytes the header promises and no more, and the next value
// follows.
TEST(HvxMemoryIpp, AnEmptyImageWithManyRowsStoresNothingAndKeepsTheStreamInStep)
{
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    // The bytes to take are rows times stored step: 1734959742 * 0 and 0 * 64 give none, while 3 *
    // 2 gives six fill bytes to pass over. The marker 0x7A7A7A7A behind them stands for the next
    // value.
    const Case cases[] = {
        {"no width, a billion rows", Bytes().I32(IppFormat8uC1).I32(0).I32(1734959742).I32(0).I32(0x7A7A7A7A).data()},
        {"no width, rows of two bytes", Bytes().I32(IppFormat8uC1).I32(0).I32(3).I32(2).Fill(6, 1).I32(0x7A7A7A7A).data()},
        {"no height", Bytes().I32(IppFormat8uC1).I32(5).I32(0).I32(64).I32(0x7A7A7A7A).data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ConnectionStream connection(c.Bytes, 5);
        TMemoryStream file;
        LoadBytes(file, c.Bytes);
        // Both streams carry the same bytes, since the reader must stop at the same place with a
        // known size and without one.
        for (TStream* stream : {static_cast<TStream*>(&connection), static_cast<TStream*>(&file)}) {
            IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 2, 2);
            buffer->ReadFromStream(*stream);
            EXPECT_FALSE(buffer->IsAssigned());
            int32_t next = 0;
            stream->ReadBuffer(&next, sizeof next);
            EXPECT_EQ(0x7A7A7A7A, next);
        }
    }
}

TEST(HvxMemoryIpp, RowsWrittenWithAnotherStepAreCutOrPadded)
{
    // Written by an allocator whose step is 16 (10 pixels of 8 bits, 6 padding bytes of 0xEE).
    Bytes narrow;
    narrow.I32(IppFormat8uC1).I32(10).I32(3).I32(16);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 10; ++x) narrow.U8(static_cast<uint8_t>(y * 10 + x));
        narrow.Fill(6, 0xEE);
    }
    TMemoryStream stream;
    LoadBytes(stream, narrow.data());
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::Create();
    buffer->ReadFromStream(stream);
    // This is an ASSERT because the offsets below are built on a step of 64.
    ASSERT_EQ(buffer->GetStep(), 64);
    EXPECT_EQ(stream.Position(), stream.Size());
    const auto* base = static_cast<const uint8_t*>(buffer->GetData());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(base[y * 64 + x], y * 10 + x);
        for (int x = 10; x < 16; ++x) EXPECT_EQ(base[y * 64 + x], 0xEE);  // the stored row is copied whole
        for (int x = 16; x < 64; ++x) EXPECT_EQ(base[y * 64 + x], 0) << "row " << y << " byte " << x;
    }

    // Written with a step of 80: only the own 64 bytes of each row are kept.
    Bytes wide;
    // Each stored row has 80 bytes: 64 that fit the buffer's step, then 16 of 0x55 that must be
    // read past. Left unread, they would slide into the second row and the check for 2 would fail.
    wide.I32(IppFormat8uC1).I32(10).I32(2).I32(80);
    for (int y = 0; y < 2; ++y) {
        wide.Fill(64, static_cast<uint8_t>(y + 1));
        wide.Fill(16, 0x55);
    }
    LoadBytes(stream, wide.data());
    buffer->ReadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    // The address is fetched again because the load may have replaced the memory that base pointed
    // to.
    base = static_cast<const uint8_t*>(buffer->GetData());
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(base[x], 1);
        EXPECT_EQ(base[64 + x], 2);
    }
}

TEST(HvxMemoryIpp, CorruptHeadersAreRefusedBeforeAllocating)
{
    const std::string tooLarge = "Error reading memory from stream, size is too large for stream";
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // The first row needs 2 * 64 = 128 bytes and has 127. Format 2 with 100 pixels needs 300 bytes
    // a row, so a step of 0 is refused even though it promises no data and would pass a mere size
    // check. Format 12 comes with its full 8 bytes, so there it is the allocation that fails.
    const Row rows[] = {
        {"more pixels announced than the stream holds",
         Bytes().I32(1).I32(64).I32(2).I32(64).Fill(127, 0).data(), tooLarge},
        {"a huge image in a tiny stream", Bytes().I32(1).I32(40000).I32(40000).I32(40000).data(), tooLarge},
        {"a step below the row width", Bytes().I32(2).I32(100).I32(1000).I32(0).data(), tooLarge},
        {"a negative height", Bytes().I32(1).I32(4).I32(-1).I32(64).data(), tooLarge},
        {"a negative step", Bytes().I32(1).I32(4).I32(4).I32(-64).data(), tooLarge},
        {"a format that cannot be allocated", Bytes().I32(12).I32(1).I32(1).I32(8).Fill(8, 0).data(),
         "Unknown IPP datatype '12'"},
        {"a truncated header", Bytes().I32(1).I32(4).data(), "Stream read error"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TMemoryStream stream;
        LoadBytes(stream, r.bytes);
        IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 8, 8);
        EXPECT_EQ(MessageOf([&] { buffer->ReadFromStream(stream); }), r.message);
        // The 8 by 8 content is gone after each failure, the cut header included: a failed load
        // leaves an empty buffer, not the earlier image.
        EXPECT_FALSE(buffer->IsAssigned());
        // The stored format is kept, as after a failed allocation; a cut header stored none.
        int32_t storedFormat = IppFormat8uC1;
        if (r.bytes.size() >= 16) std::memcpy(&storedFormat, r.bytes.data(), 4);
        EXPECT_EQ(buffer->GetPixelFormat(), storedFormat);
    }
    // A stream that cannot tell its size gets a ceiling instead.
    ConnectionStream connection(Bytes().I32(1).I32(65536).I32(65536).I32(65536).data());
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::Create();
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and look like an image without data.
    // The refusal needs the product in a wider type.
    EXPECT_EQ(MessageOf([&] { buffer->ReadFromStream(connection); }), tooLarge);
    EXPECT_FALSE(buffer->IsAssigned());
}

TEST(HvxMemoryIpp, CloneCopiesAttachShares)
{
    IntfPtr<IHvxMemoryIpp> source = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 5, 4);
    const std::vector<uint8_t> pixels = FillPattern(source.get(), 10);
    IntfPtr<IHvxMemory> clone = source->Clone();
    IntfPtr<IHvxMemoryIpp> cloneIpp = Supports<IHvxMemoryIpp>(clone);
    ASSERT_TRUE(cloneIpp);
    EXPECT_NE(clone->GetData(), source->GetData());
    EXPECT_EQ(cloneIpp->GetPixelFormat(), IppFormat16uC1);
    EXPECT_EQ(RowBytes(cloneIpp.get(), 10), pixels);
    // Flipping a byte in the clone and finding the source unchanged shows that the pixels were
    // copied.
    static_cast<uint8_t*>(clone->GetData())[0] ^= 0xFF;
    EXPECT_EQ(RowBytes(source.get(), 10), pixels);

    IntfPtr<IHvxMemoryIpp> emptyClone = Supports<IHvxMemoryIpp>(THvxMemoryIpp::Create()->Clone());
    EXPECT_FALSE(emptyClone->IsAssigned());

    // Both point at the same pixels; one is detached so that exactly one releases them.
    IntfPtr<IHvxMemoryIpp> view = THvxMemoryIpp::Create();
    view->AttachFrom(source.get());
    EXPECT_EQ(view->GetData(), source->GetData());
    EXPECT_EQ(view->GetStep(), source->GetStep());
    EXPECT_EQ(view->GetDimensions(), source->GetDimensions());
    // Detach forgets the address without releasing the memory. Without this call both buffers
    // would free the same block when their last references go.
    view->Detach();
    EXPECT_FALSE(view->IsAssigned());
    EXPECT_EQ(view->GetDimensions(), (TPoint{0, 0}));
    EXPECT_EQ(RowBytes(source.get(), 10), pixels);

    // Attaching the memory a buffer already holds keeps it.
    source->AttachFrom(source.get());
    EXPECT_EQ(RowBytes(source.get(), 10), pixels);

    // Raw memory from the allocator is adopted and released by the buffer.
    int32_t step = 0;
    // HvxIppMalloc chooses the step and returns it through the last argument; AttachRaw needs that
    // value to find the rows.
    void* raw = HvxIppMalloc(IppFormat8uC1, 3, 3, step);
    ASSERT_NE(raw, nullptr);
    IntfPtr<IHvxMemoryIpp> adopted = THvxMemoryIpp::Create();
    adopted->AttachRaw(raw, IppFormat8uC1, TPoint{3, 3}, step);
    EXPECT_EQ(adopted->GetSize(), 3 * step);
    // Since AttachRaw the buffer owns raw, so the test releases it here and must not free it
    // separately.
    adopted->FreeMemory();
    EXPECT_FALSE(adopted->IsAssigned());
    EXPECT_EQ(adopted->GetPixelFormat(), IppFormat8uC1);
}

TEST(HvxMemoryIpp, CopyToGlobalHoldsThePayload)
{
    IntfPtr<IHvxMemoryIpp> source = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 3, 2);
    FillPattern(source.get(), 3);
    HGLOBAL handle = nullptr;
    int32_t size = 0;
    source->CopyToGlobal(handle, size);
    ASSERT_NE(handle, nullptr);
    // The global block holds the rows with their padding and no header, so it has GetSize bytes
    // and not GetStreamSize. The caller owns the handle and frees it.
    EXPECT_EQ(size, source->GetSize());
    EXPECT_EQ(GlobalSize(handle), size_t(size));
    EXPECT_EQ(std::memcmp(GlobalLock(handle), source->GetData(), size_t(size)), 0);
    EXPECT_FALSE(GlobalUnlock(handle));  // locked only while copying, not left locked
    GlobalFree(handle);
}

// --- Byte blocks ------------------------------------------------------------------------------

TEST(HvxMemoryRtl, SetSizeAllocatesResizesAndReleases)
{
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    EXPECT_EQ(block->GetMemoryClass(), HvxMemoryClassRtl);
    EXPECT_FALSE(block->IsAssigned());
    block->SetSize(10);
    ASSERT_TRUE(block->IsAssigned());
    EXPECT_EQ(block->GetSize(), 10);
    // Values 1 to 10 mark the old content. After growing to 20 bytes these ten must still be
    // there; nothing is checked about the ten new ones.
    std::iota(static_cast<uint8_t*>(block->GetData()), static_cast<uint8_t*>(block->GetData()) + 10, uint8_t(1));
    block->SetSize(20);
    EXPECT_EQ(block->GetSize(), 20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<uint8_t*>(block->GetData())[i], i + 1);
    block->SetSize(0);
    EXPECT_FALSE(block->IsAssigned());
    EXPECT_EQ(block->GetSize(), 0);
    // A negative size is reported as memory that cannot be had, and the block stays empty.
    EXPECT_THROW(block->Allocate(-1), EOutOfMemory);
    EXPECT_FALSE(block->IsAssigned());
}

TEST(HvxMemoryRtl, StreamFormsAndCopies)
{
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    block->Allocate(100);
    std::iota(static_cast<uint8_t*>(block->GetData()), static_cast<uint8_t*>(block->GetData()) + 100, uint8_t(0));
    EXPECT_EQ(block->GetStreamSize(), 104);

    TMemoryStream stream;
    block->WriteToStream(stream);
    ASSERT_EQ(stream.Size(), 104);
    stream.SetPosition(0);
    IntfPtr<IHvxMemoryRtl> copy = MakeIntf<THvxMemoryRtl>();
    copy->ReadFromStream(stream);
    ASSERT_EQ(copy->GetSize(), 100);
    EXPECT_EQ(std::memcmp(copy->GetData(), block->GetData(), 100), 0);

    TMemoryStream bare;
    block->SaveToStream(bare);
    EXPECT_EQ(bare.Size(), 100);
    bare.SetPosition(0);
    // SaveToStream wrote no count, so the caller has to say how many bytes to load. Taking 40 of
    // the 100 also shows that a larger earlier block shrinks to the new size.
    copy->LoadFromStream(bare, 40);
    EXPECT_EQ(copy->GetSize(), 40);
    EXPECT_EQ(std::memcmp(copy->GetData(), block->GetData(), 40), 0);

    IntfPtr<IHvxMemory> clone = block->Clone();
    EXPECT_NE(clone->GetData(), block->GetData());
    EXPECT_EQ(std::memcmp(clone->GetData(), block->GetData(), 100), 0);
    EXPECT_TRUE(Supports<IHvxMemoryRtl>(clone));

    HGLOBAL handle = nullptr;
    int32_t size = 0;
    block->CopyToGlobal(handle, size);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(GlobalSize(handle), 100u);
    EXPECT_EQ(std::memcmp(GlobalLock(handle), block->GetData(), 100), 0);
    GlobalUnlock(handle);
    GlobalFree(handle);

    // The address must be saved before Detach, since the block no longer knows it afterwards. The
    // test frees it with std::free, so the block's memory has to come from the malloc family.
    void* taken = block->GetData();
    block->Detach();
    EXPECT_FALSE(block->IsAssigned());
    EXPECT_EQ(block->GetSize(), 0);
    std::free(taken);  // the caller took the memory over
}

TEST(HvxMemoryRtl, CorruptCountsAreRefusedBeforeAllocating)
{
    const std::string tooLarge = "Error reading memory from stream, size is too large for stream";
    // The counts are a negative one, one far beyond the 16 bytes present, and one that misses by a
    // single byte.
    for (const std::vector<uint8_t>& bytes :
         {Bytes().I32(-5).data(), Bytes().I32(2000000000).Fill(16, 0).data(), Bytes().I32(5).Fill(4, 1).data()}) {
        TMemoryStream stream;
        LoadBytes(stream, bytes);
        IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
        EXPECT_EQ(MessageOf([&] { block->ReadFromStream(stream); }), tooLarge);
        EXPECT_FALSE(block->IsAssigned());
    }
    ConnectionStream connection(Bytes().I32(0x7FFFFFFF).data());
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    EXPECT_EQ(MessageOf([&] { block->ReadFromStream(connection); }), tooLarge);
    // A count of 5 passes the ceiling that refused 0x7FFFFFFF, so the three bytes that arrive end
    // in a read error instead of the size message.
    ConnectionStream shortConnection(Bytes().I32(5).Fill(3, 1).data());
    EXPECT_THROW(block->ReadFromStream(shortConnection), EReadError);
}

}  // namespace
}  // namespace orbenta
