/*
 * Tests the photo record: its defaults, ordering, cloning, thumbnails and its exchange of data
 * with image memory and the filter processor. Records come from the factory functions of
 * TPhotoData. Images are DIBs in global memory handles, locked while their bytes are read or
 * written. PhotoDataSettings is state shared by all records, so a test that changes it puts the
 * defaults back. Tests that look at log messages create a TCoreTestDouble first and read the
 * messages by level.
 */
#include "model/records/PhotoData.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/ObDib.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "model/annotations/AnnotLines.h"
#include "model/records/SecondOpinionData.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

TEST(PhotoDataTest, AFreshRecordHasTheDefaults)
{
    // The threshold is copied from the settings when the record is created. The settings are reset
    // right after that, and the record must still hold 41.
    PhotoDataSettings().StFilterThreshold = 41;
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("P1", "v   7", 0, nullptr);
    PhotoDataSettings() = TPhotoDataSettings{};
    EXPECT_EQ(0x2008u, photo->Flags);
    EXPECT_EQ(2, photo->ImageFormat);
    EXPECT_EQ(100, photo->Display.XMuPerD);
    EXPECT_EQ(100, photo->Display.YMuPerD);
    EXPECT_EQ(1.0, photo->Display.ZoomFactor);
    EXPECT_EQ(1, photo->Display.EnhanceType);
    EXPECT_EQ(1.0, photo->Display.Highlight);
    EXPECT_EQ(0, photo->Display.Shadow);
    EXPECT_EQ(0, photo->Display.ParmC);
    EXPECT_EQ(0, photo->Display.Gamma);
    EXPECT_EQ(41, photo->Display.StFilterThreshold);
    EXPECT_EQ(30, photo->Display.StFilterArea);
    EXPECT_EQ(60, photo->Display.StFilterEffect);
    EXPECT_TRUE(photo->Listed);
    // While VNumber is 0 the display id is the image id without its blanks, "v   7" giving "v7". A
    // number that is set takes over, so 12 gives "v12" though the image id is unchanged.
    EXPECT_EQ("v7", photo->GetDisplayId());
    photo->VNumber = 12;
    EXPECT_EQ("v12", photo->GetDisplayId());
}

TEST(PhotoDataTest, ComparingByTimeIsNewestFirstThenByIdDescending)
{
    auto a = TPhotoData::CreateFor("P", "v2", 0, nullptr);
    auto b = TPhotoData::CreateFor("P", "v1", 0, nullptr);
    a->CreatedTime = b->CreatedTime = 45000;
    // A result of -1 puts the first argument ahead. The times are equal here, so the higher id
    // "v2" comes before "v1".
    EXPECT_EQ(-1, TPhotoData::ComparePhotoDataByTime(*a, *b));
    EXPECT_EQ(1, TPhotoData::ComparePhotoDataByTime(*b, *a));
    b->ImageId = "v2";
    EXPECT_EQ(0, TPhotoData::ComparePhotoDataByTime(*a, *b));
    // With equal ids, one day more makes b the newer photo, so it goes first and comparing a with
    // b gives 1.
    b->CreatedTime = 45001;
    EXPECT_EQ(1, TPhotoData::ComparePhotoDataByTime(*a, *b));
}

TEST(PhotoDataTest, PocketIndexAndLetterBit)
{
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    // The bit is set beforehand so that the first call has to clear it. ApplyPocketIndex changes
    // it both ways: 20500 sets it, 21000 and 2147483647 clear it.
    photo->Flags = 0x10;
    photo->ApplyPocketIndex(2147483647, false);
    EXPECT_EQ(2147483647, photo->PocketIndex);
    EXPECT_EQ(0u, photo->Flags);
    photo->ApplyPocketIndex(20500, false);
    EXPECT_EQ(0x10u, photo->Flags);
    // With true the tooth codes are rewritten from the index as well, here to "pan".
    photo->ApplyPocketIndex(21000, true);
    EXPECT_EQ(0u, photo->Flags);
    EXPECT_EQ("pan", photo->ToothCodes);

    // This is the opposite direction: the text is put in lower case, the index 20000 is derived
    // from it, and the letter bit follows from the index.
    photo->SetToothCodesAndIndex("Doc", nullptr);
    EXPECT_EQ("doc", photo->ToothCodes);
    EXPECT_EQ(20000, photo->PocketIndex);
    EXPECT_EQ(0x10u, photo->Flags);
}

class PhotoDataLangTest : public testing_support::EnglishToothTablesTest {};

TEST_F(PhotoDataLangTest, PixelSizeFromAndToTheDibHeader)
{
    TCoreTestDouble core;
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(4, 4, 8, 256, size);
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    // One valid axis is not enough. With Y at 0, both axes fall back to 100, the valid X value is
    // given up, and the header is rewritten to match: 1,000,000 micrometres per metre / 100 =
    // 10000 pixels per metre.
    header->biXPelsPerMeter = 20000;
    header->biYPelsPerMeter = 0;
    GlobalUnlock(dib);
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    photo->Display.XMuPerD = 7;
    // The result false says that the header did not define a usable size. The record's earlier
    // value 7 is replaced all the same.
    EXPECT_FALSE(photo->ReadPixelSizeFromDib(dib, true));
    EXPECT_EQ(100, photo->Display.XMuPerD);
    EXPECT_EQ(100, photo->Display.YMuPerD);
    // The handle is locked again because an address from an earlier lock may not be used after
    // GlobalUnlock.
    header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    EXPECT_EQ(10000, header->biXPelsPerMeter);
    EXPECT_EQ(10000, header->biYPelsPerMeter);
    GlobalUnlock(dib);
    EXPECT_TRUE(core.LogsAt(2).empty());  // quiet
    photo->ReadPixelSizeFromDib(dib, false);  // the header holds 10000 now
    EXPECT_TRUE(core.LogsAt(2).empty());
    // A zero on one axis makes the record's size undefined. Writing still succeeds, with the
    // default size and one warning in the log.
    photo->Display.YMuPerD = 0;
    EXPECT_TRUE(photo->WritePixelSizeToDib(dib));
    EXPECT_EQ(100, photo->Display.XMuPerD);
    EXPECT_EQ(std::vector<std::string>{"Warning: Image pixel dimension is not defined."}, core.LogsAt(2));

    // Different values on the two axes would reveal a mix-up of X and Y on the way through the
    // header.
    photo->Display.XMuPerD = 40;
    photo->Display.YMuPerD = 80;
    EXPECT_TRUE(photo->WritePixelSizeToDib(dib));
    EXPECT_TRUE(photo->ReadPixelSizeFromDib(dib, false));
    EXPECT_EQ(40, photo->Display.XMuPerD);
    EXPECT_EQ(80, photo->Display.YMuPerD);
    GlobalFree(dib);
}

TEST(PhotoDataTest, CloneCopiesPropertiesButNotTheImagesOwnParts)
{
    auto source = TPhotoData::CreateFull("P1", 30000, "Anna", "Berg", "v   9", 9, nullptr);
    source->ClinicId = 4;
    source->CreatedTime = 45000;
    source->InsertedTime = 45001;
    source->ToothCodes = "11 12";
    source->Notes = "a\r\nb";
    source->Display.Gamma = 0.5;
    source->Display.StFilterArea = 12;
    source->PocketIndex = 449;
    source->ExtraValue = 77;
    source->ScaleFactor = 2;
    source->ImageIndex = 3;
    source->SetThumbnail(GlobalAlloc(GMEM_MOVEABLE, 10), 10);

    // With true the copy gets no image id and no number. The insertion time, scale factor, image
    // index, thumbnail and first name do not come over either, while the creation time, display
    // values and pocket index do. With false the image id is kept, as the last check shows.
    std::unique_ptr<TPhotoData> copy = TPhotoData::Clone(*source, true);
    EXPECT_EQ("", copy->ImageId);
    EXPECT_EQ(0, copy->VNumber);
    EXPECT_EQ(4, copy->ClinicId);
    EXPECT_EQ(45000, copy->CreatedTime);
    EXPECT_EQ(0, copy->InsertedTime);
    EXPECT_EQ("11 12", copy->ToothCodes);
    EXPECT_EQ(source->Display, copy->Display);
    EXPECT_EQ(449, copy->PocketIndex);
    EXPECT_EQ(77, copy->ExtraValue);
    EXPECT_EQ(0, copy->ScaleFactor);
    EXPECT_EQ(0, copy->ImageIndex);
    EXPECT_EQ(nullptr, copy->Thumbnail);
    EXPECT_EQ("", copy->FirstName);
    // The first line of the notes ends at the line break, so "a\r\nb" gives "a".
    EXPECT_EQ("a", copy->GetNotesFirstLine());
    EXPECT_EQ("v   9", TPhotoData::Clone(*source, false)->ImageId);
}


TEST(PhotoDataTest, AssignCopiesAnnotationsAndTheAnalysisStateAsOwnObjects)
{
    auto source = TPhotoData::CreateFor("P1", "v1", 1, nullptr);
    source->Annotations->AddItem(std::make_unique<TAiLine>(source->Annotations.get(), 10, 20, 110, 20));
    source->SecondOpinion->State = TSecondOpinionDataState::sodastImageAnalyzed;
    source->SecondOpinion->RequestID = "req";

    std::unique_ptr<TPhotoData> copy = TPhotoData::Clone(*source, true);
    ASSERT_EQ(1, copy->Annotations->GetCount());
    // The cast to a reference throws if the copied item has lost its concrete type.
    auto& line = dynamic_cast<TAiLine&>(copy->Annotations->Item(0));
    EXPECT_EQ((TPoint{10, 20}), line.P1);
    EXPECT_EQ((TPoint{110, 20}), line.P2);
    EXPECT_NE(&source->Annotations->Item(0), &copy->Annotations->Item(0));
    EXPECT_EQ(TSecondOpinionDataState::sodastImageAnalyzed, copy->SecondOpinion->State);
    EXPECT_EQ("req", copy->SecondOpinion->RequestID);

    // Assigning again replaces the items instead of adding to them.
    copy->Assign(*source);
    // The copy already holds one line from Clone, so appending would give 2.
    EXPECT_EQ(1, copy->Annotations->GetCount());

    IPhotoData& intf = *copy;
    EXPECT_EQ(copy->Annotations.get(), intf.GetAnnotations());
    EXPECT_EQ(copy->SecondOpinion.get(), intf.GetSecondOpinionData());
    void* found = nullptr;
    EXPECT_EQ(S_OK, intf.QueryInterface(IPhotoData::IID, &found));
    EXPECT_EQ(static_cast<IPhotoData*>(copy.get()), found);
    // found still holds the address from the call before, so the null check below proves that a
    // failed query clears it.
    EXPECT_EQ(E_NOINTERFACE, intf.QueryInterface(IDataTag::IID, &found));
    EXPECT_EQ(nullptr, found);
    // The result -1 shows that there is no reference count. The unique_ptr alone decides how long
    // the record lives, so an interface pointer must not be kept beyond it.
    EXPECT_EQ(-1, intf._Release());
}

// A DIB of width x height: 24-bit colour or 8-bit with the gray ramp.
HGLOBAL TestDib(int width, int height, int bits)
{
    size_t size = 0;
    HGLOBAL dib = bits == 8 ? DibCreateGrayHandle(width, height, 8, size) : DibCreateHandle(width, height, 24, 0, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
    // The pixels are the last DibImageSize bytes of the block. Filling only those leaves the
    // header and palette intact; i * 31 wraps at 256 and gives a varied picture.
    for (size_t i = size - size_t(DibImageSize(bytes)); i < size; ++i) bytes[i] = uint8_t(i * 31);
    GlobalUnlock(dib);
    return dib;
}

TEST(PhotoDataTest, LargeThumbnailsOnlyForColourIntraOralImages)
{
    struct TCase {
        int bits;
        int32_t pocketIndex;
        bool large;
    };
    // The second and third rows each change one thing from the first, so neither colour nor the
    // pocket index is enough alone.
    const TCase cases[] = {{24, 10100, true}, {8, 10100, false}, {24, 300, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + "/" + std::to_string(c.pocketIndex));
        auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
        photo->PocketIndex = c.pocketIndex;
        HGLOBAL dib = TestDib(1000, 600, c.bits);
        TPhotoData::BuildThumbnails(*photo, dib);
        // The source is freed before the thumbnails are examined, so they have to be blocks of
        // their own.
        GlobalFree(dib);
        ASSERT_NE(nullptr, photo->Thumbnail);
        const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(photo->Thumbnail));
        // The proportions are kept: 1000 x 600 scaled by 0.16 is 160 x 96. The height is compared
        // without its sign because a DIB stored top-down has a negative one.
        EXPECT_EQ(160, header->biWidth);
        EXPECT_EQ(96, std::abs(header->biHeight));
        GlobalUnlock(photo->Thumbnail);
        EXPECT_EQ(int32_t(GlobalSize(photo->Thumbnail)), photo->ThumbnailSize);
        EXPECT_EQ(c.large, photo->LargeThumbnail != nullptr);
        EXPECT_EQ(c.large ? 1 : 0, photo->LargeThumbnailFormat);
    }
}

// The large thumbnail is read with bit 3 alone (GetExpandedDib with flags 8), as every
// installation reads it: its JPEG holds the DIB's rows as they lie, so djpeg shows the picture
// upside down and the program shows it upright.
TEST(PhotoDataTest, TheLargeThumbnailJpegExpandsUprightWithBit3Alone)
{
    ASSERT_TRUE(testing::ToolExists("djpeg"));
    const int width = 400, height = 300;
    // Red rows on top of a dark blue field (stored rows run bottom-up).
    testing::TBlockPtr dib = testing::MakeDib(width, height, 24, [&](int, int row) -> uint32_t {
        // For a height of 300, rows 225 to 299 are red. Row 299 is the top of the picture, since
        // stored rows run from the bottom.
        return row >= height - height / 4 ? 0xFF0000 : 0x000040;
    });
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    photo->PocketIndex = 10100;
    TPhotoData::BuildThumbnails(*photo, dib.get());
    ASSERT_NE(nullptr, photo->LargeThumbnail);
    ASSERT_EQ(PhotoFormatJpeg, photo->LargeThumbnailFormat);

    HGLOBAL shown = nullptr;
    size_t shownSize = 0;
    ASSERT_TRUE(GetExpandedDib(PhotoFlagRowOrder, photo->LargeThumbnail, size_t(photo->LargeThumbnailSize), shownSize,
                               PhotoFormatJpeg, shown, true, 2));
    testing::TBlockPtr expanded(shown);
    const void* pixels = GlobalLock(expanded.get());
    const int rows = std::abs(DibGetSize(pixels).Height);
    // The shift by 16 leaves the red part of the colour. JPEG is lossy, so the checks use wide
    // limits and not the exact 255 and 0.
    EXPECT_GT(int(testing::DibColourAt(pixels, 10, rows - 2) >> 16), 200) << "shown with red on top";
    EXPECT_LT(int(testing::DibColourAt(pixels, 10, 1) >> 16), 60);
    GlobalUnlock(expanded.get());

    testing::TScratchDir dir;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(photo->LargeThumbnail));
    // The stored bytes go to the file unchanged, so djpeg decodes the same JPEG without any row
    // order flag.
    testing::WriteBytes(dir.File("large.jpg"), bytes, size_t(photo->LargeThumbnailSize));
    GlobalUnlock(photo->LargeThumbnail);
    ASSERT_EQ(0, testing::RunTool({"djpeg", "-pnm", "-outfile", dir.File("large.pnm"), dir.File("large.jpg")}));
    const testing::TPnm file = testing::ReadPnm(dir.File("large.pnm"));
    ASSERT_EQ(rows, file.Height);
    // Rows of a PNM file run from the top, so row 1 is near the upper edge. Dark there and red
    // near the bottom is the reverse of what GetExpandedDib gave above.
    EXPECT_LT(file.At(10, 1, 0), 60) << "djpeg: dark on top";
    EXPECT_GT(file.At(10, file.Height - 2, 0), 200) << "djpeg: red at the bottom";
}

TEST(PhotoDataTest, TheDibFilterProcessorReadsTheRecord)
{
    TCoreTestDouble core;
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    photo->Display.EnhanceType = 1;
    photo->Display.Shadow = 0.25;
    photo->Display.Highlight = 0.75;
    photo->Display.Gamma = 0.5;
    const TIntensityRecord intensity = photo->GetIntensity();
    EXPECT_EQ(1, intensity.EnhanceType);
    EXPECT_EQ(0.25, intensity.Shadow);
    EXPECT_EQ(0.75, intensity.Highlight);
    EXPECT_EQ(0.5, intensity.Gamma);

    // The inversion bit of the record inverts the shown gray levels.
    photo->Display = TPhotoDisplayRecord{};
    // The flag is the only setting that differs from a default display record, so the reversed
    // palette must come from it.
    photo->Flags = PhotoFlagInvert;
    TObDibFilterProcessor processor;
    processor.SetDib(TestDib(64, 32, 8), true);
    processor.ApplyImageSettings(*photo, {}, false, false);
    const void* dib = GlobalLock(processor.GetCurrentDib().Handle());
    const auto* palette = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    // The gray ramp is turned round in the palette: entry 0 becomes 255 and entry 255 becomes 0.
    EXPECT_EQ(255, palette[0].rgbGreen);
    EXPECT_EQ(0, palette[255].rgbGreen);
    GlobalUnlock(processor.GetCurrentDib().Handle());
}

TEST(PhotoDataTest, AFailedResamplingLeavesTheThumbnailEmpty)
{
    TCoreTestDouble core;
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(300, 200, 16, 0, size);  // a bit count the resampler does not take
    // The failure is not thrown but logged once at level 3, so a caller learns of it only from the
    // null thumbnail.
    TPhotoData::BuildThumbnails(*photo, dib);
    GlobalFree(dib);
    EXPECT_EQ(nullptr, photo->Thumbnail);
    EXPECT_EQ(std::vector<std::string>{"Unexpected error: image resize Failed"}, core.LogsAt(3));
}

TEST_F(PhotoDataLangTest, AcquisitionFillsTheRecordFromTheDevice)
{
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    // The default flags are cleared so that the later comparison shows exactly which bits the
    // acquisition sets: one for the notes and one for the row order.
    photo->Flags = 0;
    TStringList notes;
    notes.Add("first");
    notes.Add("second");
    HGLOBAL dib = TestDib(40, 30, 8);
    // One call fills id, time, doctor, source, notes and tooth codes. The pocket index is derived:
    // "11 12" gives 449.
    photo->SetFromAcquisition("v9", "11 12", 45000, "Dr", dib, notes, "dev-1");
    GlobalFree(dib);
    EXPECT_EQ("v9", photo->ImageId);
    EXPECT_EQ(45000, photo->CreatedTime);
    EXPECT_EQ("first", photo->GetNotesFirstLine());
    EXPECT_EQ(PhotoFlagHasNotes | PhotoFlagRowOrder, photo->Flags);
    EXPECT_EQ("Dr", photo->Doctor);
    EXPECT_EQ("dev-1", photo->SourceId);
    EXPECT_EQ("11 12", photo->ToothCodes);
    EXPECT_EQ(449, photo->PocketIndex);
}

TEST(PhotoDataTest, CreatedDateTextWithTheAge)
{
    auto photo = TPhotoData::CreateFor("P", "", 0, nullptr);
    photo->CreatedTime = EncodeDate(2024, 3, 15);
    photo->BirthDate = EncodeDate(2010, 7, 1);
    EXPECT_EQ("2024-03-15", photo->GetCreatedDateText());
    PhotoDataSettings().DisplayAgeInImageDate = true;
    // From 1 July 2010 to 15 March 2024 there are 13 full years, up to 1 July 2023, and then 8
    // full months, up to 1 March 2024, hence "13-8".
    EXPECT_EQ("2024-03-15 (13-8)", photo->GetCreatedDateText());
    // A birth date of 0 counts as unknown, so the age is left out even while the setting is on.
    photo->BirthDate = 0;
    EXPECT_EQ("2024-03-15", photo->GetCreatedDateText());
    PhotoDataSettings() = TPhotoDataSettings{};
}

}  // namespace
}  // namespace orbenta
