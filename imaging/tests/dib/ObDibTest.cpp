/*
 * Exercises TObDib, which holds a global memory block with a bitmap and hands out counted locks on
 * it. The tests follow the block through setting, locking, clearing, releasing and copying, and
 * ask the memory system itself whether it is still locked or alive. Ownership is the thread
 * through them: an owned block is freed by the object, a borrowed or released one is left to the
 * test. The last tests cover conversion to a normal form and blocks whose header claims more than
 * they hold.
 */
#include "imaging/dib/ObDib.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;
using testing_support::MessageOf;

// GlobalFlags reports a freed handle with this flag, so it can be asked about a block that may be
// gone.
bool Live(HGLOBAL block) { return (GlobalFlags(block) & GMEM_INVALID_HANDLE) == 0; }

std::vector<std::string> Texts(const std::vector<TCoreTestDouble::TLogCall>& calls)
{
    std::vector<std::string> texts;
    for (const auto& call : calls) texts.push_back(call.Text);
    return texts;
}

TEST(ObDibTest, LocksCountAndUnlock)
{
    TObDib dib("View");
    EXPECT_EQ(nullptr, dib.Lock());  // empty: no lock
    EXPECT_EQ(0, dib.LockCount());

    // The smart pointer must let go first, as true makes the object the owner; otherwise the block
    // would be freed twice.
    HGLOBAL block = MakeDib(5, 3, 8, [](int x, int row) { return x + row; }).release();
    dib.SetHandle(block, true);
    EXPECT_EQ(GlobalSize(block), dib.Size());
    {
        IntfPtr<IObDibLock> first = dib.Lock();
        IntfPtr<IObDibLock> second = dib.Lock();
        EXPECT_EQ(2, dib.LockCount());
        // The low bits of the flags hold the system's own lock count, so both locks really lock
        // the block and are not just counted by the object.
        EXPECT_EQ(2u, GlobalFlags(block) & GMEM_LOCKCOUNT);
        EXPECT_EQ(5, first->Width());
        EXPECT_EQ(3, first->Height());
        EXPECT_FALSE(first->IsColor());
        EXPECT_TRUE(first->IsNormal());
        EXPECT_EQ(256, first->ColorCount());
        EXPECT_EQ(static_cast<int64_t>(GlobalSize(block)), first->TotalSize());
        EXPECT_EQ(DibGetBits(first->Dib()), first->Bits());
        IntfPtr<IObDibLock> same = first;  // another reference is not another lock
        EXPECT_EQ(2, dib.LockCount());
    }
    EXPECT_EQ(0, dib.LockCount());
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    EXPECT_TRUE(dib.Allocated());
}

// With ClearOnLastUnlock set, the bitmap lives just as long as somebody holds a lock on it.
TEST(ObDibTest, ClearOnLastUnlockEmptiesTheObject)
{
    TObDib temp("TempDib");
    temp.ClearOnLastUnlock = true;
    HGLOBAL block = MakeDib(2, 2, 24, [](int, int) { return 0x123456u; }).release();
    temp.SetHandle(block, true);
    IntfPtr<IObDibLock> a = temp.Lock();
    IntfPtr<IObDibLock> b = temp.Lock();
    // One of two locks goes; the content must stay for the other.
    a.reset();
    EXPECT_TRUE(temp.Allocated());
    b.reset();
    EXPECT_FALSE(temp.Allocated());
    EXPECT_FALSE(Live(block));  // owned: freed
}

TEST(ObDibTest, ClearWithLocksLogsAndClears)
{
    // Stands in for the core during the test and collects the log lines compared below.
    TCoreTestDouble core;
    TObDib dib("RtDib");
    HGLOBAL block = MakeDib(2, 2, 8, [](int, int) { return 1u; }).release();
    // The block is only lent to the object, so clearing must not free it.
    dib.SetHandle(block, false);
    IntfPtr<IObDibLock> a = dib.Lock();
    IntfPtr<IObDibLock> b = dib.Lock();
    // Clearing under live locks is allowed: the object is emptied and its count drops to 0, and
    // the two locks left over are reported in the log.
    dib.Clear();
    EXPECT_FALSE(dib.Allocated());
    // The block was lent, so this shows that clearing puts the ownership flag back to true.
    EXPECT_TRUE(dib.OwnsHandle());
    EXPECT_EQ(0, dib.LockCount());
    EXPECT_EQ(std::vector<std::string>{"RtDib: Clearing DIB object, but there are still 2 locks"}, Texts(core.Logs()));
    // The locks that outlived the clear unlock the block they locked, and count nothing off.
    TObDib other;
    other.SetHandle(MakeDib(1, 1, 8, [](int, int) { return 0u; }).release(), true);
    IntfPtr<IObDibLock> c = other.Lock();
    a.reset();
    b.reset();
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    EXPECT_TRUE(Live(block));  // not owned: the caller's
    GlobalFree(block);
}

TEST(ObDibTest, ReleaseHandleLeavesTheBlockToTheCaller)
{
    HGLOBAL block = nullptr;
    {
        TObDib dib;
        dib.SetHandle(MakeDib(3, 3, 8, [](int, int) { return 0u; }).release(), true);
        // The handle passes to the caller although the object owned it, so the destructor at the
        // end of this scope has nothing to free.
        block = dib.ReleaseHandle();
        EXPECT_FALSE(dib.Allocated());
    }
    EXPECT_TRUE(Live(block));
    GlobalFree(block);
}

TEST(ObDibTest, CopiesAndPalettes)
{
    TCoreTestDouble core;
    TObDib source("Src");
    TObDib dest("Dst");
    // Copying from an empty object throws, and the message starts with the name of the
    // destination. CopyHandle, by contrast, returns null.
    EXPECT_EQ("Dst: TObDib.CopyFrom: Source dib is not allocated", MessageOf([&] { dest.CopyFrom(source); }));
    EXPECT_EQ("Dst: TObDib.CopyPaletteFrom: Source dib is not allocated",
              MessageOf([&] { dest.CopyPaletteFrom(source); }));
    EXPECT_EQ(nullptr, source.CopyHandle());

    source.SetHandle(MakeDib(4, 2, 8, [](int x, int) { return x * 60; }).release(), true);
    dest.CopyFrom(source);
    // The copy is a block of its own and belongs to the destination, whatever the source does with
    // its own.
    EXPECT_TRUE(dest.OwnsHandle());
    EXPECT_NE(source.Handle(), dest.Handle());
    EXPECT_EQ(testing::DibPixels(source.Handle()), testing::DibPixels(dest.Handle()));

    // The palette comes over, the pixels stay.
    {
        IntfPtr<IObDibLock> lock = dest.Lock();
        // Makes the two palettes differ: entry 7 becomes 248. The 99 marks a pixel, to show later
        // that only the table was replaced.
        DibInvertPalette(lock->Dib(), 256);
        static_cast<uint8_t*>(lock->Bits())[0] = 99;
    }
    dest.CopyPaletteFrom(source);
    {
        IntfPtr<IObDibLock> lock = dest.Lock();
        EXPECT_EQ(7, static_cast<TRGBQuad*>(DibGetPalette(lock->Dib()))[7].rgbGreen);
        EXPECT_EQ(99, static_cast<uint8_t*>(lock->Bits())[0]);
    }
    // Tables of different sizes: logged, nothing changes.
    TObDib colour("Rgb");
    colour.SetHandle(MakeDib(2, 2, 24, [](int, int) { return 0u; }).release(), true);
    colour.CopyPaletteFrom(source);
    // A table of 256 entries of 4 bytes is 1024; a 24-bit DIB has none. The mismatch is the only
    // log line, so the exceptions earlier in this test were not logged.
    EXPECT_EQ(std::vector<std::string>{"Rgb: TObDib.CopyPaletteFrom: Palette sizes do not match (source: 1024, dest: 0)"},
              Texts(core.Logs()));
}

TEST(ObDibTest, NormalizeTo)
{
    TObDib dib("Org");
    TObDib dest;
    EXPECT_EQ("Org: Error in TObDib.NormalizeTo: Dib is not allocated", MessageOf([&] { dib.NormalizeTo(dest); }));
    // A normal DIB: dest gets a copy.
    dib.SetHandle(MakeDib(3, 2, 24, [](int x, int) { return 0x010203u * x; }).release(), true);
    dib.NormalizeTo(dest);
    EXPECT_NE(dib.Handle(), dest.Handle());
    EXPECT_EQ(testing::DibPixels(dib.Handle()), testing::DibPixels(dest.Handle()));
    // A 4-bit gray DIB becomes 8-bit with the identity table.
    dib.SetHandle(MakeDib(3, 2, 4, [](int x, int) { return x * 7; }).release(), true);
    dib.NormalizeTo(dest);
    IntfPtr<IObDibLock> lock = dest.Lock();
    EXPECT_TRUE(lock->IsNormal());
    EXPECT_EQ(8, DibBitCount(lock->Dib()));
    // Pixel 1 holds the 4-bit level 7. Stretched to 8 bits it is 7 x 255 / 15 = 119, which is
    // 0x77.
    EXPECT_EQ(0x77u, testing::DibPixelAt(lock->Dib(), 1, 0));
}

// A lock is refused when the header describes more than the block holds, so nobody gets pointers
// beyond its end.
TEST(ObDibTest, ShortBlockIsRefused)
{
    TObDib dib("Cut");
    TBlockPtr whole = MakeDib(8, 8, 8, [](int, int) { return 0u; });
    // One byte less than the bitmap needs, the smallest shortage that must be noticed.
    HGLOBAL cut = GlobalAlloc(GHND, GlobalSize(whole.get()) - 1);
    std::memcpy(GlobalLock(cut), GlobalLock(whole.get()), GlobalSize(cut));
    // Both blocks are unlocked again, so a lock count found after the refusal could only come from
    // the failed Lock.
    GlobalUnlock(cut);
    GlobalUnlock(whole.get());
    dib.SetHandle(cut, true);
    EXPECT_EQ("Cut: TObDib.Lock failed: The block does not hold the whole bitmap.", MessageOf([&] { dib.Lock(); }));
    EXPECT_EQ(0, dib.LockCount());
    EXPECT_EQ(0u, GlobalFlags(cut) & GMEM_LOCKCOUNT);

    // A header size below an info header's (not a core header's 12) would lay the colour table over
    // the header: a fuzz find, where inverting the table rewrote the header size.
    // Dimensions whose rows overflow 64 bits (another fuzz find).
    {
        TBlockPtr huge = MakeDib(4, 4, 24, [](int, int) { return 0u; });
        auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(huge.get()));
        // A row takes about 5.76 billion bytes, and 1.95 billion rows make about 1.1 x 10^19,
        // above the signed 64-bit limit of about 9.2 x 10^18. A wrapped product could look small
        // enough to fit.
        header->biWidth = 1919891278;
        header->biHeight = 1953391970;
        GlobalUnlock(huge.get());
        TObDib bad;
        bad.SetHandle(huge.release(), true);
        EXPECT_EQ("TObDib.Lock failed: The block does not hold the whole bitmap.", MessageOf([&] { bad.Lock(); }));
    }
    // 39 is the largest size still below an info header's 40; 0 and 16 lie on either side of the
    // core header's 12.
    for (const uint32_t headerSize : {0u, 16u, 39u}) {
        TBlockPtr odd = MakeDib(4, 4, 4, [](int, int) { return 0u; });
        *static_cast<uint32_t*>(GlobalLock(odd.get())) = headerSize;
        GlobalUnlock(odd.get());
        TObDib bad;
        bad.SetHandle(odd.release(), true);
        EXPECT_EQ("TObDib.Lock failed: The block does not hold the whole bitmap.", MessageOf([&] { bad.Lock(); }))
            << headerSize;
    }
}

}  // namespace
}  // namespace orbenta
