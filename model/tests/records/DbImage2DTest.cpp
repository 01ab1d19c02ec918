/*
 * Checks the image record from its plain fields to its decoded picture. Most field values live in
 * a property record that the image either owns or borrows, and several properties are single bits
 * of one flags word. A stored blob is decoded on first use, turned upright by its format and
 * flags, and its pixels then help to set the index and the thumbnails. Many tests build a DIB,
 * code it into a stored format and give the block to the record, which takes it over. One test
 * installs global hooks and removes them at its end.
 */
#include "model/records/DbImage2D.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/util/GlobalMem.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/tests/DibTestSupport.h"
#include "model/records/ObImageData.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

TEST(DbImage2DTest, ClearSetsTheRowDefaults)
{
    TDbImage2D image(nullptr);
    image.SetImageId("v5");
    image.SetClinicId(9);
    image.SetPatientId("P");
    image.SetNotes("n");
    image.SetPocketIndex(300);
    // Sets each bit, so the check after Clear shows that the whole word is replaced and not merely
    // added to.
    image.SetFlags(-1);
    image.SetZoomFactor(3);
    image.SetShadowHighlight(0.2, 0.7);
    image.SetImageIndex(4);
    image.SetPixelSizeX(50);
    image.Clear();
    EXPECT_EQ(1, image.GetClinicId());
    EXPECT_EQ("", image.GetPatientId());
    EXPECT_EQ("", image.GetImageId());
    EXPECT_EQ("", image.GetNotes());
    EXPECT_EQ(0, image.GetPocketIndex());
    EXPECT_EQ(-1, image.GetImageIndex());
    // Bits 13 and 3, the two that describe row order. With both set, each of the formats tested
    // further down counts as stored upright.
    EXPECT_EQ(0x2008, image.GetFlags());
    EXPECT_EQ(0, image.GetShadow());
    EXPECT_EQ(1, image.GetHighlight());
    EXPECT_EQ(1, image.GetZoomFactor());
    EXPECT_EQ(1, image.GetEnhanceType());
    EXPECT_EQ(0, image.GetPixelSizeX());
    EXPECT_EQ(1, image.GetImageKind());
}

TEST(DbImage2DTest, ResetMasksTouchOnlyTheirFields)
{
    struct TCase {
        uint32_t mask;
        bool idsCleared, baseCleared, allCleared;
    };
    // The mask is not a plain sum of parts: 0 clears the identifying fields, 1 clears the tooth
    // codes and index but keeps the identifiers, and 2 clears the lot. 0x04 and 0x10 leave the
    // fields checked here alone.
    const TCase cases[] = {
        {0x00, true, false, false}, {0x01, false, true, false}, {0x02, true, true, true},
        {0x04, false, false, false}, {0x10, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mask);
        TDbImage2D image(nullptr);
        image.SetImageId("v5");
        image.SetClinicId(9);
        image.SetToothCodes("11");
        image.SetPocketIndex(449);
        image.SetDoctor("Dr");
        // Differs from the default 0x2008, so a reset of the flags can be told from flags left
        // untouched.
        image.SetFlags(0x10);
        image.ResetFields(c.mask);
        EXPECT_EQ(c.idsCleared ? "" : "v5", image.GetImageId());
        EXPECT_EQ(c.idsCleared ? 1 : 9, image.GetClinicId());
        EXPECT_EQ(c.baseCleared ? "" : "11", image.GetToothCodes());
        EXPECT_EQ(c.baseCleared ? 0 : 449, image.GetPocketIndex());
        EXPECT_EQ(c.allCleared ? "" : "Dr", image.GetDoctor());
        EXPECT_EQ(c.allCleared ? 0x2008 : 0x10, image.GetFlags());
    }
}

TEST(DbImage2DTest, FlagProperties)
{
    TDbImage2D image(nullptr);
    image.SetFlags(0);
    image.SetSuperFilter(3);
    // Bit 19 switches the filter on and the value less one starts at bit 20: 3 is stored as 2 and
    // 1 as 0. That is why 1 leaves bit 19 alone set, and 0 clears the whole group. Bit 22 belongs
    // to the median filter, which leaves two bits for the value.
    EXPECT_EQ(0x80000 | (2 << 20), image.GetFlags());
    EXPECT_EQ(3, image.GetSuperFilter());
    image.SetSuperFilter(1);
    EXPECT_EQ(0x80000, image.GetFlags());
    image.SetSuperFilter(0);
    EXPECT_EQ(0, image.GetFlags());
    EXPECT_EQ(0, image.GetSuperFilter());

    // Pointers to setter and getter let one loop check each property against its bit. A new
    // single-bit property needs just a row here.
    struct TBit {
        void (TDbImage2D::*set)(bool);
        bool (TDbImage2D::*get)() const;
        int32_t mask;
    };
    const TBit bits[] = {
        {&TDbImage2D::SetInvert, &TDbImage2D::GetInvert, 0x1},
        {&TDbImage2D::SetPseudoColor, &TDbImage2D::GetPseudoColor, 0x2},
        {&TDbImage2D::SetSharped, &TDbImage2D::GetSharped, 0x20},
        {&TDbImage2D::SetSmooth, &TDbImage2D::GetSmooth, 0x40},
        {&TDbImage2D::SetBatchPrint, &TDbImage2D::GetBatchPrint, 0x100},
        {&TDbImage2D::SetPrintWide, &TDbImage2D::GetPrintWide, 0x200},
        {&TDbImage2D::SetMedianFilter, &TDbImage2D::GetMedianFilter, 0x400000},
        {&TDbImage2D::SetEmbossFilter, &TDbImage2D::GetEmbossFilter, 0x800000},
        {&TDbImage2D::SetStFilter, &TDbImage2D::GetStFilter, 0x2000000},
        {&TDbImage2D::SetClaheFilter, &TDbImage2D::GetClaheFilter, 0x4000000},
    };
    for (const TBit& bit : bits) {
        SCOPED_TRACE(bit.mask);
        // Clearing a bit in a full word and setting it in an empty one shows that the setter
        // leaves its neighbours alone, which a single start value would not show.
        image.SetFlags(-1);
        (image.*bit.set)(false);
        EXPECT_EQ(~bit.mask, image.GetFlags());
        EXPECT_FALSE((image.*bit.get)());
        image.SetFlags(0);
        (image.*bit.set)(true);
        EXPECT_EQ(bit.mask, image.GetFlags());
        EXPECT_TRUE((image.*bit.get)());
    }
    image.SetFlags(0);
    // Kind 2 is held as bit 4, and a kind that is not known, like 7, clears it again. The kind is
    // thus read from the flags and has no storage of its own to keep in step.
    image.SetImageKind(2);
    EXPECT_EQ(0x10, image.GetFlags());
    image.SetImageKind(7);
    EXPECT_EQ(0, image.GetFlags());
}

TEST(DbImage2DTest, PrepareChecksIdsAndFillsANewRow)
{
    TDbImage2D image(nullptr);
    image.SetClinicId(0);
    image.SetPatientId("P1");
    // The identifiers are checked before the row is filled, so a bad one raises an error. A clinic
    // of 0 is refused here, an empty patient just below.
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { image.PrepareInsert(true, true, true, false); }));
    image.SetClinicId(3);
    image.SetPatientId("");
    EXPECT_EQ("Patient ID cannot be empty", MessageOf([&] { image.PrepareUpdate(true, true); }));

    image.SetPatientId("P1");
    image.SetToothCodes("DOC");
    image.SetFlags(0);
    // This value marks an index not yet worked out, so the insert has to derive it from the tooth
    // codes.
    image.SetPocketIndex(2147483647);
    image.PrepareInsert(true, true, true, false);
    // 0x18 is bit 3, the row order, with bit 4, the document kind that "DOC" brings. Bit 13 is not
    // added.
    EXPECT_EQ(0x18, image.GetFlags());
    EXPECT_EQ(2, image.GetImageKind());
    EXPECT_EQ(20000, image.GetPocketIndex());
    EXPECT_EQ(32u, image.GetImageGuid().size());
    EXPECT_NE(0, image.GetCreatedTime());
    // The comparison is exact, so both times must come from one reading of the clock.
    EXPECT_EQ(image.GetCreatedTime(), image.GetInsertedTime());
}

TEST(DbImage2DTest, TheStorageControllerPreparesTheRecordThroughTheInstalledOperations)
{
    // The hooks are global. They are removed at the end of the test, after which asking for them
    // raises an error, and the reference taken here is not used again.
    InstallDbImageRecordHooks();
    const TDbImageRecordHooks& hooks = DbImageRecordHooks();
    TDbImage2D image(nullptr);
    image.SetClinicId(0);
    image.SetPatientId("P1");
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { hooks.PrepareInsert(image, true, true, true, false); }));
    image.SetClinicId(4);
    image.SetImageId("v         9");
    const TDbImageKeys keys = hooks.Keys(image);
    EXPECT_EQ(4, keys.ClinicID);
    EXPECT_EQ("P1", keys.PatientID);
    // The spaces inside the identifier must come through unchanged, since it serves as a key.
    EXPECT_EQ("v         9", keys.ImageID);

    image.SetCreatedTime(0);
    hooks.PrepareInsert(image, false, false, true, false);
    EXPECT_EQ(0, image.GetCreatedTime()) << "a created time is filled only when asked";
    EXPECT_EQ(32u, image.GetImageGuid().size());
    // A record-only update builds no thumbnails (the stored pictures stay).
    hooks.PrepareUpdate(image, true, true);
    EXPECT_EQ(nullptr, image.GetThumbnail().Handle);
    EXPECT_NE(0, image.GetChangedTime());
    SetDbImageRecordHooks({});
    EXPECT_EQ("Image record operations are not installed", MessageOf([] { DbImageRecordHooks(); }));
}

TEST(DbImage2DTest, AnImageBlobWithoutSizeTakesTheBlockSize)
{
    TDbImage2D image(nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 123);
    // The blob's values are flags, kind, handle, size and format. A size of 0 stands for unknown
    // and is replaced by the size of the block. The bytes of the block were never set, so this
    // test must not decode them. The record takes the handle over, which is why nothing frees it
    // here.
    image.SetImageBitmap({0, DbBlobImage, block, 0, 1});
    EXPECT_EQ(123, image.GetImageBitmapSize());
    EXPECT_EQ(1, image.PhotoData().ImageFormat);
    EXPECT_EQ("JPEG", image.GetImageFormatName());
    EXPECT_TRUE(image.HasImageBitmap());

    TDbImage2D empty(nullptr);
    // A record without a blob still returns an image data object, an empty one, and raises no
    // error.
    EXPECT_FALSE(empty.GetImageData().HasData());
}


TEST(DbImage2DTest, OwnedAndBorrowedPropertyRecords)
{
    std::unique_ptr<TPhotoData> shared = TPhotoData::CreateFor("P1", "v3", 3, nullptr);
    {
        TDbImage2D image(nullptr);
        // Passing a reference lends the property record, so shared keeps it. Passing the
        // unique_ptr, as further down, gives it away.
        image.AttachPhotoData(*shared);
        EXPECT_FALSE(image.OwnsPhotoData());
        image.SetNotes("through the image");
        HGLOBAL thumb = GlobalAlloc(GMEM_MOVEABLE, 40);
        image.SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumb, 40, 0});
        const TDbImageBlob blob = image.GetThumbnail();
        EXPECT_EQ(thumb, blob.Handle);
        // The flags come from the property record and not from the 0 put into the blob above.
        EXPECT_EQ(uint32_t(shared->Flags), blob.Flags);
        // Taken over by the caller: the record forgets it.
        image.ForgetBitmap(DbBlobThumbnail);
        EXPECT_FALSE(image.HasThumbnail());
        // After ForgetBitmap the record no longer frees the block, so the test has to. Without the
        // forgetting it would be freed twice.
        GlobalFree(thumb);
    }
    // The borrowed record outlives the image record and kept what was written through it.
    EXPECT_EQ("through the image", shared->Notes);

    TDbImage2D image(nullptr);
    image.AttachPhotoData(std::move(shared));
    EXPECT_TRUE(image.OwnsPhotoData());
    EXPECT_EQ("v3", image.GetDisplayId());
    // Ownership goes back to the caller, and the image goes on with empty fields: its patient
    // reads as an empty text instead of failing.
    std::unique_ptr<TPhotoData> detached = image.DetachPhotoData();
    ASSERT_NE(nullptr, detached);
    EXPECT_EQ("P1", detached->PatientId);
    EXPECT_EQ("", image.GetPatientId());
}

// --- decoding, orientation and thumbnails ---------------------------------------------------------

using testing::DibPixelAt;
using testing::MakeDib;
using testing::TBlockPtr;

// A 24-bit DIB of 64 x 32 whose top quarter is white and the rest a dark pattern (enough detail
// that every coder writes a file the format detection recognises); upsideDown stores the white
// rows at the bottom instead.
TBlockPtr MarkedDib(bool upsideDown)
{
    const int height = 32;
    return MakeDib(64, height, 24, [&](int x, int row) -> uint32_t {
        // Rows count from the bottom, so rows 24 to 31 are the top quarter, or rows 0 to 7 when
        // the picture is stored upside down.
        const bool topRow = upsideDown ? row < height / 4 : row >= height - height / 4;
        // The multiplication copies one gray value into the three channels. The pattern stays
        // below 64, far under the limit of 200 that the tests use to tell white from dark.
        return topRow ? 0xFFFFFF : uint32_t((x * 7 + row * 13) % 64) * 0x010101;
    });
}

// The stored block of format made from a DIB; the caller owns it.
HGLOBAL StoredBlock(HGLOBAL dib, int32_t format, size_t& size)
{
    // Formats as the record numbers them: 1 is JPEG, 3 zipped, 4 JPEG 2000, and the default, used
    // for 2, a plain copy of the DIB. Each branch sets size, and the source DIB stays with the
    // caller.
    switch (format) {
        case 1: return CompressDibToJpeg(dib, 95, size, 2);
        case 3: return ZipDibHandle(dib, GlobalSize(dib), size, 2);
        case 4: return CompressDibToJpeg2000(dib, 100, size, 2);
        default: size = GlobalSize(dib); return CopyGlobalMem(dib);
    }
}

// Brightness of the top line of a decoded buffer (bottom-up) and of a DIB (bottom-up).
int TopOfBuffer(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    // The last row in memory is the top line. The row offset is worked out in 64 bits, and one
    // channel is enough because the picture is gray.
    const auto* top = static_cast<const uint8_t*>(buffer->GetData()) + int64_t(size.Y - 1) * buffer->GetStep();
    return top[3 * (size.X / 2)];
}

// The height may be negative in a DIB, which marks rows stored from the top, so its absolute value
// is used. The pixel is read before the block is unlocked.
int TopOfDib(HGLOBAL block)
{
    const void* dib = GlobalLock(block);
    const auto* header = static_cast<const TBitmapInfoHeader*>(dib);
    const int value = int(DibPixelAt(dib, header->biWidth / 2, std::abs(header->biHeight) - 1) & 0xFF);
    GlobalUnlock(block);
    return value;
}

TEST(DbImage2DTest, EveryStoredOrientationDecodesUpright)
{
    // What the flags say about the stored picture: bit 3 clear (older records) stores it upside
    // down; a JPEG file is upside down when exactly one of bits 3 and 13 is set (bit 13 clear:
    // coded from the DIB's rows as they lie).
    struct TCase {
        int32_t format;
        bool bit3, bit13;
        bool storedUpsideDown;
    };
    // Formats 2, 3 and 4 look at bit 3 alone. For format 1 the two bits decide together: bit 3
    // without bit 13 is upside down, both or neither is upright.
    const TCase cases[] = {
        {2, true, false, false}, {2, true, true, false}, {2, false, false, true}, {2, false, true, true},
        {1, true, false, true}, {1, true, true, false}, {1, false, false, false}, {1, false, true, true},
        {3, true, false, false}, {3, true, true, false}, {3, false, false, true}, {3, false, true, true},
        {4, true, false, false}, {4, true, true, false}, {4, false, false, true}, {4, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.bit3 ? " bit3" : "") + (c.bit13 ? " bit13" : ""));
        const int32_t flags = (c.bit3 ? 0x8 : 0) | (c.bit13 ? 0x2000 : 0);
        // The DIB is built the way the flags claim it lies, so a correct decoder ends with white
        // on top in each case.
        TBlockPtr dib = MarkedDib(c.storedUpsideDown);
        size_t size = 0;
        HGLOBAL stored = StoredBlock(dib.get(), c.format, size);
        ASSERT_NE(nullptr, stored);

        // Through the decoded image data.
        TDbImage2D image(nullptr);
        image.SetFlags(flags);
        // The record now owns the block. The raw handle may still be used below for the thumbnail,
        // because the record keeps it for the rest of the round.
        image.SetImageBitmap({0, DbBlobImage, stored, int32_t(size), c.format});
        ASSERT_NO_THROW(image.GetImageData());
        IntfPtr<IHvxMemoryIpp> pixels = image.GetImageData().GetIppBuffer();
        ASSERT_TRUE(pixels);
        EXPECT_GT(TopOfBuffer(pixels.get()), 200);

        // Through the expanded DIB (the record's thumbnail made from the blob).
        image.PhotoData().MakeThumbnail(stored, int32_t(size), c.format);
        ASSERT_NE(nullptr, image.PhotoData().Thumbnail);
        // A second path to the same answer: the thumbnail is expanded from the blob without the
        // decoded image data, so it must apply the orientation rules itself.
        EXPECT_GT(TopOfDib(image.PhotoData().Thumbnail), 200);
    }
}

TEST(DbImage2DTest, DecodingWritesTheRecordIntoTheImageData)
{
    TDbImage2D image(nullptr);
    image.SetClinicId(3);
    image.SetPatientId("P1");
    image.SetImageId("v  12");
    image.SetImageGuid("G");
    image.SetToothCodes("colr");
    image.SetNotes("note");
    image.SetPixelSizeX(40);
    image.SetPixelSizeY(50);
    image.SetCreatedTime(45000.5);
    image.SetInsertedTime(45001);
    image.SetPocketIndex(0);
    TBlockPtr dib = MarkedDib(false);
    size_t size = 0;
    // The size is passed as 0, so the record takes it from the block.
    image.SetImageBitmap({0, DbBlobImage, StoredBlock(dib.get(), 2, size), 0, 2});
    // The first access decodes the blob and copies the record's fields into the image data. The
    // fields must therefore be set before this line to be seen below.
    TObImageData& data = image.GetImageData();
    EXPECT_TRUE(image.IsImageDataDecoded());
    EXPECT_EQ(10100, image.GetPocketIndex());  // a colour image at the right colour position
    // The clinic number is passed on as text.
    EXPECT_EQ("3", data.GetSysMeta().GetDentistLink());
    EXPECT_EQ("P1", data.GetSysMeta().GetPatientLink());
    EXPECT_EQ("v  12", data.GetSysMeta().GetImageID());
    EXPECT_EQ("G", data.GetSysMeta().GetImageGUID());
    EXPECT_EQ("colr", data.GetImageMeta().GetModality());
    EXPECT_EQ("note", data.GetImageMeta().GetNotes());
    EXPECT_EQ(10100, data.GetImageMeta().GetPocketIndex());
    // The inserted time becomes the saved time, while the created time becomes the time of the
    // image itself. The two values differ so that a mix-up shows.
    EXPECT_EQ(45001, data.GetImageMeta().GetSavedTime());
    EXPECT_EQ(45000.5, data.GetMeta().GetImageTime());
    EXPECT_EQ((TDPoint{40, 50}), data.GetCore().GetImageRes());
    EXPECT_EQ((TPoint{64, 32}), image.GetImageDimensions());
    EXPECT_EQ(IppFormat8uC3, image.GetPixelType());

    // A damaged blob fails with the image library's error and leaves the image data empty.
    TDbImage2D damaged(nullptr);
    // 64 zero bytes declared as JPEG carry no JPEG signature, so decoding has to fail.
    HGLOBAL garbage = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    damaged.SetImageBitmap({0, DbBlobImage, garbage, 64, 1});
    EXPECT_ANY_THROW(damaged.GetImageData());
    // The record counts as decoded only after success, so a failed attempt doesn't leave a
    // half-filled picture behind as valid.
    EXPECT_FALSE(damaged.IsImageDataDecoded());
}

// The decoded image follows the blob: none before the first use, a new blob or a reset drops the
// old decoding, and a record read again decodes its own blob.
TEST(DbImage2DTest, TheDecodedImageFollowsTheBlob)
{
    TDbImage2D image(nullptr);
    EXPECT_FALSE(image.IsImageDataDecoded());
    size_t size = 0;
    TBlockPtr wide = MarkedDib(false);
    image.SetImageBitmap({0, DbBlobImage, StoredBlock(wide.get(), 2, size), 0, 2});
    // Setting a blob decodes nothing. Asking for the dimensions on the next line does, so even
    // that simple getter can be slow or raise an error.
    EXPECT_FALSE(image.IsImageDataDecoded());
    EXPECT_EQ((TPoint{64, 32}), image.GetImageDimensions());
    EXPECT_TRUE(image.IsImageDataDecoded());

    // Has another size than the first picture, so dimensions left over from the old decoding would
    // be noticed.
    TBlockPtr gray = MakeDib(16, 8, 8, [](int x, int row) { return uint32_t(x + row); });
    image.SetImageBitmap({0, DbBlobImage, StoredBlock(gray.get(), 2, size), 0, 2});
    EXPECT_FALSE(image.IsImageDataDecoded());
    EXPECT_EQ((TPoint{16, 8}), image.GetImageDimensions());

    image.ClearFields(DbResetImage);
    EXPECT_FALSE(image.IsImageDataDecoded());
    EXPECT_FALSE(image.GetImageData().HasData());

    // This blob is never decoded before Clear, which must drop the stored block itself and not
    // just a decoded picture.
    image.SetImageBitmap({0, DbBlobImage, StoredBlock(wide.get(), 2, size), 0, 2});
    image.Clear();
    EXPECT_FALSE(image.HasImageBitmap());
    EXPECT_FALSE(image.GetImageData().HasData());
}

TEST(DbImage2DTest, ThumbnailsBeforeAnInsert)
{
    struct TCase {
        int bits;
        bool large;
    };
    // Both bitmaps get a small thumbnail, but only the 24-bit one a large one.
    for (const TCase c : {TCase{24, true}, TCase{8, false}}) {
        SCOPED_TRACE(c.bits);
        TDbImage2D image(nullptr);
        image.SetClinicId(1);
        image.SetPatientId("P1");
        // In the 24-bit bitmap the value fills just the lowest byte, blue, so the picture really
        // is coloured.
        TBlockPtr dib = MakeDib(1000, 500, c.bits, [](int x, int) -> uint32_t { return uint32_t(x & 0xFF); });
        size_t size = 0;
        image.SetImageBitmap({0, DbBlobImage, StoredBlock(dib.get(), 2, size), 0, 2});
        // With its last argument true, the insert also builds the thumbnails, which needs the blob
        // decoded.
        image.PrepareInsert(true, true, true, true);
        ASSERT_TRUE(image.HasThumbnail());
        const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(image.PhotoData().Thumbnail));
        // 1000 x 500 scaled to a longer side of 160 gives 160 x 80.
        EXPECT_EQ(160, header->biWidth);
        EXPECT_EQ(80, std::abs(header->biHeight));
        GlobalUnlock(image.PhotoData().Thumbnail);
        EXPECT_EQ(int32_t(GlobalSize(image.PhotoData().Thumbnail)), image.PhotoData().ThumbnailSize);
        EXPECT_EQ(c.large, image.HasLargeThumbnail());
        // 1 is the JPEG format; 0 remains when there is no large thumbnail.
        EXPECT_EQ(c.large ? 1 : 0, image.PhotoData().LargeThumbnailFormat);
        // Decoding for the thumbnails classed the image by its pixels.
        EXPECT_EQ(c.large ? 10000 : 0, image.GetPocketIndex());
    }

    TDbImage2D tiny(nullptr);
    tiny.SetClinicId(1);
    tiny.SetPatientId("P1");
    // 16 pixels is too narrow for a thumbnail. CreateThumbnails reports this as an error instead
    // of leaving the thumbnail empty without notice.
    TBlockPtr dib = MakeDib(16, 400, 24, [](int, int) -> uint32_t { return 0; });
    size_t size = 0;
    tiny.SetImageBitmap({0, DbBlobImage, StoredBlock(dib.get(), 2, size), 0, 2});
    EXPECT_EQ("Could not create small thumbnail", MessageOf([&] { tiny.CreateThumbnails(); }));
}

}  // namespace
}  // namespace orbenta
