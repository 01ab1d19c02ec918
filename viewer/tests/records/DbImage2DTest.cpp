/*
 * Exercises the image row object purely in memory: values go in through setters, one reset, flag
 * or prepare call runs, and getters read back the result. Several properties are views onto bits
 * of one shared flags word, so the tests start from a known word and compare it whole afterwards,
 * which also exposes a setter that disturbs neighbouring bits. Every test builds its own objects,
 * so the tests do not depend on each other's order.
 */
#include "viewer/records/DbImage2D.h"

#include <gtest/gtest.h>

#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// The setters first move fields off their defaults, so a field that Clear forgets shows up. The
// defaults are not all zero: the clinic is 1, the image index -1, the zoom 1 and the flags 0x2008.
TEST(DbImage2DTest, ClearSetsTheRowDefaults)
{
    TDbImage2D image(nullptr);
    image.SetImageId("v5");
    image.SetClinicId(9);
    image.SetPatientId("P");
    image.SetNotes("n");
    image.SetPocketIndex(300);
    image.SetFlags(0xFFFFFFFF);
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
    EXPECT_EQ(0x2008u, image.GetFlags());
    // Both start at -1, which neither expected result equals, so a getter that left its arguments
    // unwritten would fail.
    double shadow = -1, highlight = -1;
    image.GetShadowHighlight(shadow, highlight);
    EXPECT_EQ(0, shadow);
    EXPECT_EQ(1, highlight);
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
    // A zero mask is not a no-op: it clears the ids and keeps the rest. 0x01 does the reverse,
    // 0x02 clears everything checked here, and 0x04 or 0x10 alone leave all of these fields as
    // they were.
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
        image.SetFlags(0x10);
        image.ResetFields(c.mask);
        EXPECT_EQ(c.idsCleared ? "" : "v5", image.GetImageId());
        EXPECT_EQ(c.idsCleared ? 1 : 9, image.GetClinicId());
        EXPECT_EQ(c.baseCleared ? "" : "11", image.GetToothCodes());
        EXPECT_EQ(c.baseCleared ? 0 : 449, image.GetPocketIndex());
        EXPECT_EQ(c.allCleared ? "" : "Dr", image.GetDoctor());
        EXPECT_EQ(c.allCleared ? 0x2008u : 0x10u, image.GetFlags());
    }
}

TEST(DbImage2DTest, FlagProperties)
{
    TDbImage2D image(nullptr);
    image.SetFlags(0);
    // The filter number is stored as an on bit, 0x80000, plus the number less one from bit 20 up:
    // 3 gives 0x80000 | 0x200000 = 0x280000.
    image.SetSuperFilter(3);
    EXPECT_EQ(0x80000u | (2u << 20), image.GetFlags());
    EXPECT_EQ(3, image.GetSuperFilter());
    // Going from 3 straight to 1 proves that the old number bits are removed, since 1 stores zero
    // there and only the on bit remains.
    image.SetSuperFilter(1);
    EXPECT_EQ(0x80000u, image.GetFlags());
    image.SetSuperFilter(0);
    EXPECT_EQ(0u, image.GetFlags());
    EXPECT_EQ(0, image.GetSuperFilter());

    struct TBit {
        void (TDbImage2D::*set)(bool);
        bool (TDbImage2D::*get)() const;
        uint32_t mask;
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
        // Clearing from all ones and setting from zero shows that each setter changes exactly its
        // own bit in both directions.
        image.SetFlags(0xFFFFFFFF);
        (image.*bit.set)(false);
        EXPECT_EQ(~bit.mask, image.GetFlags());
        EXPECT_FALSE((image.*bit.get)());
        image.SetFlags(0);
        (image.*bit.set)(true);
        EXPECT_EQ(bit.mask, image.GetFlags());
        EXPECT_TRUE((image.*bit.get)());
    }
    image.SetFlags(0);
    image.SetImageKind(2);
    EXPECT_EQ(0x10u, image.GetFlags());
    // Kind 2 is held as bit 0x10; 7 takes that bit away again.
    image.SetImageKind(7);
    EXPECT_EQ(0u, image.GetFlags());
}

TEST(DbImage2DTest, PrepareChecksIdsAndFillsANewRow)
{
    TDbImage2D image(nullptr);
    image.SetClinicId(0);
    image.SetPatientId("P1");
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { image.PrepareInsert(true, true, true, false); }));
    image.SetClinicId(3);
    image.SetPatientId("");
    EXPECT_EQ("Patient ID cannot be empty", MessageOf([&] { image.PrepareUpdate(true, true); }));

    image.SetPatientId("P1");
    image.SetToothCodes("DOC");
    // Zeroed after the tooth code is set, so the 0x18 found below cannot be left over from
    // SetToothCodes.
    image.SetFlags(0);
    // The largest 32-bit signed value must come out as 20000 once the row is prepared.
    image.SetPocketIndex(2147483647);
    image.PrepareInsert(true, true, true, false);
    EXPECT_EQ(0x18u, image.GetFlags());
    EXPECT_EQ(2, image.GetImageKind());
    EXPECT_EQ(20000, image.GetPocketIndex());
    EXPECT_EQ(32u, image.GetImageGuid().size());
    EXPECT_NE(0, image.GetCreatedTime());
    EXPECT_EQ(image.GetCreatedTime(), image.GetInsertedTime());
}

TEST(DbImage2DTest, AnImageBlobWithoutSizeTakesTheBlockSize)
{
    TDbImage2D image(nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 123);
    // The block is 123 bytes but the blob states no size, so the reported size has to come from
    // the memory block itself.
    image.SetImageBitmap({0, DbBlobImage, block, 0, 1});
    EXPECT_EQ(123, image.GetImageBitmapSize());
    EXPECT_EQ(1, image.PhotoData().ImageFormat);
    EXPECT_EQ("JPEG", image.GetImageFormatName());
    EXPECT_TRUE(image.HasImageBitmap());

    TDbImage2D empty(nullptr);
    EXPECT_FALSE(empty.GetImageData().HasData());
}

}  // namespace
}  // namespace orbenta
