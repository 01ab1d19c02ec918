// The memory and native transfers against a scripted source: the reservation of whole buffers,
// strips placed into DWORD-aligned rows wherever the source puts them, a cancel that ends quietly
// and a failure that is told, the native DIB checks and what happens after the last transfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/TwainDib.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

// One gray byte per pixel, so a row has Width bytes before padding. The block starts zeroed, so
// fields not set here stay 0. Length may be -1, TWAIN's value for a height that is not known in
// advance.
TW_IMAGEINFO GrayInfo(int32_t Width, int32_t Length)
{
    TW_IMAGEINFO info{};
    info.ImageWidth = Width;
    info.ImageLength = Length;
    info.SamplesPerPixel = 1;
    info.BitsPerSample[0] = 8;
    info.BitsPerPixel = 8;
    info.PixelType = TWPT_GRAY;
    info.XResolution = info.YResolution = FloatToFix32(100);
    return info;
}

// The gray levels of an 8-bit DIB, top row first.
std::vector<uint8_t> TopDownSamples(HGLOBAL Dib)
{
    TLockedBlock locked(Dib);
    const int32_t width = DibWidth(locked.Data());
    const int32_t height = DibHeight(locked.Data());
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    const int64_t stride = DibRowBytes(locked.Data());
    std::vector<uint8_t> samples;
    // A DIB stores its bottom row first, so the walk starts at the last stored row. With 3 x 4
    // pixels the stride is 4, the top row begins at byte 12, and stopping at x = 3 leaves the
    // padding byte out.
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x) samples.push_back(bits[y * stride + x]);
    return samples;
}

// Runs one transfer the source announces.
void Transfer(TScriptedScan& Scan)
{
    // The source must not announce an image while it is being enabled; otherwise the state check
    // below would not find tsSourceEnabled. The event set after that check is what starts the
    // transfer.
    Scan.Twain->ReadyOnEnable = false;
    Scan.Manager->RequestedTransferMechanism = TWSX_MEMORY;
    Scan.Manager->OpenToState(tsSourceEnabled);
    // A failed ASSERT leaves this helper only; the calling test goes on with its own checks.
    ASSERT_EQ(Scan.Manager->State(), tsSourceEnabled);
    Scan.Twain->PendingEvent = MSG_XFERREADY;
    bool handled = false;
    // The whole transfer runs inside this call, so callers can look at images, boxes and state as
    // soon as the helper returns.
    Scan.Manager->ProcessAppMessage(0, handled);
    EXPECT_TRUE(handled);
}

TEST(TwainTransferTest, AMemoryTransferReservesWholeBuffersAndOneMore)
{
    struct TCase {
        int32_t Width, Length;
        uint32_t Preferred;
        size_t Reserved;
    };
    // Rows of 4 bytes: 12 rows need 48 bytes, exactly three buffers of 16, and get a fourth.
    for (const TCase& c : {TCase{4, 12, 16, 64}, TCase{4, 11, 16, 48}, TCase{3, 5, 16, 32}, TCase{4, 1, 1024, 1024},
                           TCase{4, -1, 16, 16}}) {
        SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Length << " in " << c.Preferred);
        TMemoryTransferImage image(GrayInfo(c.Width, c.Length), c.Preferred);
        // The sizes follow (bytes / Preferred + 1) * Preferred in whole division. 4 x 11 is 44
        // bytes, so 2 + 1 buffers make 48; 3 x 5 is 20 bytes because rows are padded to 4, so 1 +
        // 1 buffers make 32. One row of 4 bytes still takes a full buffer of 1024, and an unknown
        // length gets a single buffer.
        EXPECT_EQ(image.Reserved(), c.Reserved);
    }
    // The image would need 2^60 bytes. That fits in 64 bits but wraps to 0 in 32, so the size has
    // to be worked out in wide arithmetic before it is judged.
    EXPECT_THROW(TMemoryTransferImage(GrayInfo(1 << 30, 1 << 30), 16), EImageTooLarge);

    TScriptedScan scan;
    scan.Twain->Info = GrayInfo(4, 12);
    // The strip brings 4 of the 12 announced rows, which is enough here because only the
    // reservation's log line is checked.
    scan.Twain->Strips = {{TWRC_XFERDONE, std::vector<uint8_t>(16, 1), 4, 4, 0}};
    Transfer(scan);
    // The manager has to arrive at the same 64 bytes as the first case above, this time with the
    // buffer size the source names.
    EXPECT_TRUE(scan.Logged("Reserving memory for transfer: small buffer=16.0B, large buffer=64.0B"));
}

TEST(TwainTransferTest, StripsArePlacedByTheirRowsWhereverTheSourcePutsThem)
{
    TestApp();
    // 3 pixels a row: the source's rows are 3 bytes, the image's 4.
    struct TCase {
        const char* Name;
        // A strip is the source's return code, its bytes, the bytes per row, the number of rows
        // and the first row it covers. Leaving out the last three means the source describes no
        // layout.
        std::deque<TScriptedStrip> Strips;
    };
    // Each case describes the same 3 x 4 picture. With 5 bytes per row the two zeros after each 3
    // pixels must be dropped; without a layout the bytes are taken as they come, so the script
    // itself pads each row to 4.
    const std::vector<TCase> cases = {
        {"in order", {{TWRC_SUCCESS, {1, 2, 3, 4, 5, 6}, 3, 2, 0}, {TWRC_XFERDONE, {7, 8, 9, 10, 11, 12}, 3, 2, 2}}},
        {"the last strip first", {{TWRC_SUCCESS, {7, 8, 9, 10, 11, 12}, 3, 2, 2}, {TWRC_XFERDONE, {1, 2, 3, 4, 5, 6}, 3, 2, 0}}},
        {"padded rows of the source", {{TWRC_SUCCESS, {1, 2, 3, 0, 0, 4, 5, 6, 0, 0}, 5, 2, 0},
                                       {TWRC_XFERDONE, {7, 8, 9, 0, 0, 10, 11, 12, 0, 0}, 5, 2, 2}}},
        {"no layout: already aligned bytes", {{TWRC_SUCCESS, {1, 2, 3, 0, 4, 5, 6, 0}}, {TWRC_XFERDONE, {7, 8, 9, 0, 10, 11, 12, 0}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new scan for each case keeps images, log lines and states of the case before out of
        // the checks.
        TScriptedScan scan;
        scan.Twain->Info = GrayInfo(3, 4);
        scan.Twain->Strips = c.Strips;
        Transfer(scan);
        ASSERT_EQ(scan.Images.size(), 1u);
        EXPECT_EQ(TopDownSamples(scan.Images[0]), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_TRUE(scan.Logged("Image aquired with memory transfer: w=3, h=4, bc=8"));
        EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    }
    // A strip claiming more rows than it brings is not trusted.
    TCapturedBoxes boxes;
    TScriptedScan scan;
    scan.Twain->Info = GrayInfo(3, 4);
    // The strip claims 4 rows of 3 bytes, 12 in total, but brings 3. Copying by the claim would
    // read 9 bytes beyond its data.
    scan.Twain->Strips = {{TWRC_XFERDONE, {1, 2, 3}, 3, 4, 0}};
    Transfer(scan);
    EXPECT_TRUE(scan.Images.empty());
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Failure in memory transfer"}));
    // The transfer must still be ended with the source although its image is dropped.
    EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"), 1);
}

TEST(TwainTransferTest, ACancelledMemoryTransferEndsQuietlyAFailedOneIsTold)
{
    TestApp();
    struct TCase {
        const char* Name;
        uint16_t Answer;
        std::vector<std::string> Boxes;
        int EndTransfers;
    };
    // Cancel and failure both end the transfer with the source, and only the failure opens a box.
    // The third answer does neither, yet the checks below expect the same return to the enabled
    // state.
    const std::vector<TCase> cases = {
        {"cancelled", TWRC_CANCEL, {}, 1},
        {"failed", TWRC_FAILURE, {"Failure in memory transfer (The feeder is jammed)"}, 1},
        {"an answer the protocol does not have here", TWRC_DATANOTAVAILABLE, {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->Info = GrayInfo(4, 4);
        // The first strip fills 2 of the 4 rows, so the answer under test arrives with the image
        // half done, and that half must not be delivered.
        scan.Twain->Strips = {{TWRC_SUCCESS, std::vector<uint8_t>(8, 9), 4, 2, 0}, {c.Answer, {}, 4, 0, 2}};
        // The condition is set for the failure alone; it supplies the reason in brackets in the
        // expected box.
        if (c.Answer == TWRC_FAILURE) scan.Twain->Condition = TWCC_PAPERJAM;
        Transfer(scan);
        EXPECT_TRUE(scan.Images.empty());
        EXPECT_EQ(boxes.Texts, c.Boxes);
        EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"), c.EndTransfers);
        // The first strip made the state "transferring"; the source is enabled again.
        EXPECT_NE(std::find(scan.States.begin(), scan.States.end(), tsTransferring), scan.States.end());
        EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    }
}

TEST(TwainTransferTest, PendingTransfersRepeatAndTheLastIsFollowedByTheAfterAction)
{
    TestApp();
    struct TCase {
        TAfterImagesTransferredAction Action;
        TTwainState Reached;
    };
    // The action decides how far the manager steps down: it stays enabled, closes down to the open
    // source, or unloads the source and keeps only the source manager open.
    for (const TCase& c : {TCase{TAfterImagesTransferredAction::aitNone, tsSourceEnabled},
                           TCase{TAfterImagesTransferredAction::aitDisableSource, tsSourceOpen},
                           TCase{TAfterImagesTransferredAction::aitUnloadSource, tsSourceMgrOpened}}) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        TScriptedScan scan;
        scan.Manager->AfterImagesTransferredAction = c.Action;
        scan.Twain->Info = GrayInfo(4, 2);
        // The numbers are the transfers still waiting after each image: 1 after the first asks for
        // another round, 0 after the second ends the loop.
        scan.Twain->Pending = {1, 0};
        scan.Twain->Strips = {{TWRC_XFERDONE, std::vector<uint8_t>(8, 5), 4, 2, 0},
                              {TWRC_XFERDONE, std::vector<uint8_t>(8, 6), 4, 2, 0}};
        Transfer(scan);
        // Both images must arrive whatever the action is. If it ran after the first one, the
        // source would be disabled or unloaded before the second.
        EXPECT_EQ(scan.Images.size(), 2u);
        EXPECT_EQ(scan.Manager->State(), c.Reached);
    }
}

// A native DIB of 4 x 2 gray pixels whose block is Missing bytes short, with the header's claims.
HGLOBAL NativeDib(size_t Missing, uint32_t SizeImage, uint32_t ClrUsed)
{
    TBitmapInfoHeader header;
    DibInitHeader(header, 4, 2, 256, 8);
    // 40 header bytes, 1024 for the colour table and 2 rows of 4 pixels give 1072, so a block with
    // 4 bytes missing has 1068.
    const size_t full = sizeof header + 256 * sizeof(TRGBQuad) + 8;
    // GHND zero-fills the block, so the table and pixels need no writing, and makes it movable, so
    // it has to be locked before the header is copied in.
    HGLOBAL block = GlobalAlloc(GHND, full - Missing);
    // The claims are set after DibInitHeader so that they replace what it wrote; the block's real
    // size does not follow them.
    header.biSizeImage = SizeImage;
    header.biClrUsed = ClrUsed;
    std::memcpy(GlobalLock(block), &header, sizeof header);
    GlobalUnlock(block);
    return block;
}

TEST(TwainTransferTest, NativeDibsAreCheckedAgainstTheirBlocks)
{
    TestApp();
    testing_support::TTempFolder cache("twaincache");
    // A refused DIB is saved below the cache folder; pointing that at a temporary folder keeps the
    // test out of the user's own cache.
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    struct TCase {
        const char* Name;
        // A function instead of a handle, so that filling the case table allocates no blocks.
        std::function<HGLOBAL()> Dib;
        bool Accepted;
        const char* LogLine;
        std::vector<std::string> Boxes;
    };
    // The blocks hold a 256-colour table and 8 pixel bytes; the headers claim more or less.
    const std::vector<TCase> cases = {
        {"fits", [] { return NativeDib(0, 8, 256); }, true, nullptr, {}},
        {"fits once biSizeImage is cleared", [] { return NativeDib(0, 100000, 256); }, true,
         "Cleared biSizeImage of BitmapInfoHeader", {}},
        {"fits once biClrUsed is cleared", [] { return NativeDib(0, 100000, 300); }, true,
         "Cleared biClrUsed of BitmapInfoHeader", {}},
        {"never fits", [] { return NativeDib(4, 0, 0); }, false, nullptr,
         {"Allocated bitmap is too small: allocated size=1068, biSizeImage=0, biClrUsed=0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->Info = GrayInfo(4, 2);
        scan.Twain->NativeDib = c.Dib;
        scan.Twain->ReadyOnEnable = false;
        scan.Manager->RequestedTransferMechanism = TWSX_NATIVE;
        scan.Manager->OpenToState(tsSourceEnabled);
        scan.Twain->PendingEvent = MSG_XFERREADY;
        bool handled = false;
        scan.Manager->ProcessAppMessage(0, handled);
        // A biSizeImage of 100000 exceeds the block's 1072 bytes; once cleared, the size comes
        // from the dimensions and fits. With 300 colours the table alone would take 1200 bytes, so
        // biClrUsed must be cleared too, 0 meaning the full 256. The last block needs 1072 bytes
        // with both fields at 0 and has 1068.
        EXPECT_EQ(scan.Images.size(), c.Accepted ? 1u : 0u);
        EXPECT_EQ(boxes.Texts, c.Boxes);
        if (c.LogLine != nullptr) {
            EXPECT_TRUE(scan.Logged(c.LogLine)) << c.LogLine;
        }
        // This line is expected for the refused DIB as well, so it does not show that an image was
        // accepted.
        EXPECT_TRUE(scan.Logged("Image aquired with native transfer: w=4, h=2, bc=8"));
        const std::filesystem::path kept = cache.Path() / "Orbenta" / "tmp" / "HvxTwainErrImg.bmp";
        if (!c.Accepted) {
            ASSERT_TRUE(std::filesystem::exists(kept));
            // The file is the block as it came, without the 14-byte file header a BMP normally
            // starts with.
            EXPECT_EQ(std::filesystem::file_size(kept), 1068u);
        }
        EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    }
    // Later tests in this process must not go on using this test's folder.
    unsetenv("XDG_CACHE_HOME");
}

TEST(TwainTransferTest, NativeTransferAnswersOtherThanDone)
{
    TestApp();
    struct TCase {
        const char* Name;
        uint16_t Answer;
        std::vector<std::string> Boxes;
        int EndTransfers;
    };
    // On this path a cancel is told to the user and ends the transfer, unlike in a memory
    // transfer; a failure is told but sends no end of transfer.
    const std::vector<TCase> cases = {
        {"cancelled", TWRC_CANCEL, {"Unknown GetNativeImage return code (Operation failed because the cover or door is open.)"}, 1},
        {"failed", TWRC_FAILURE, {"Failure in image transfer (Operation failed because the cover or door is open.)"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCapturedBoxes boxes;
        TScriptedScan scan;
        scan.Twain->Info = GrayInfo(4, 2);
        scan.Twain->Answers["DG_IMAGE/DAT_IMAGENATIVEXFER/MSG_GET"] = {{c.Answer, TWCC_INTERLOCK, {}}};
        // A cancel reports the condition the source still holds.
        scan.Twain->Answers["DG_CONTROL/DAT_STATUS/MSG_GET"] = {
            {TWRC_SUCCESS, 0, [](void* Data) { *static_cast<TW_STATUS*>(Data) = {TWCC_INTERLOCK, 0}; }}};
        scan.Twain->ReadyOnEnable = false;
        // No transfer mechanism is requested in this test; the manager then takes the native one,
        // which is the call scripted above.
        scan.Manager->OpenToState(tsSourceEnabled);
        scan.Twain->PendingEvent = MSG_XFERREADY;
        bool handled = false;
        scan.Manager->ProcessAppMessage(0, handled);
        EXPECT_TRUE(scan.Images.empty());
        EXPECT_EQ(boxes.Texts, c.Boxes);
        EXPECT_EQ(scan.Twain->CountOf("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"), c.EndTransfers);
        EXPECT_EQ(scan.Manager->State(), tsSourceEnabled);
    }
}

}  // namespace
}  // namespace orbenta::testing
