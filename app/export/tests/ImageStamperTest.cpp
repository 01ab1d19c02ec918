// The patient stamp: the band above the image, the image's own rows kept, the depth and resolution
// rules, the text in the band and the shrinking of the text that must end on tiny images.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "app/export/ImageStamper.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/ObDib.h"
#include "imaging/tests/DibTestSupport.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

using orbenta::testing::DibPixelAt;
using orbenta::testing::MakeDib;
using orbenta::testing::TBlockPtr;

struct TStamped {
    TBlockPtr Dib;
    size_t Size = 0;
};

TStamped StampWith(HGLOBAL Source, const std::string& Pattern, const TPatientData* Patient = nullptr,
                   const TPhotoData* Photo = nullptr)
{
    TImageStamper stamper(0);
    stamper.Pattern = Pattern;
    stamper.Patient = Patient;
    TStamped result;
    result.Dib.reset(stamper.Stamp(Source, Photo, result.Size));
    return result;
}

// Counts the band's pixels that are not black (band rows lie above the image's rows in memory).
int LitBandPixels(HGLOBAL Stamped, int ImageHeight)
{
    const void* dib = GlobalLock(Stamped);
    int lit = 0;
    for (int row = ImageHeight; row < DibHeight(dib); ++row)
        for (int x = 0; x < DibWidth(dib); ++x) lit += DibPixelAt(dib, x, row) != 0;
    GlobalUnlock(Stamped);
    return lit;
}

class ImageStamperTest : public ::testing::Test {
protected:
    void SetUp() override { orbenta::testing::TestApp(); }
};

TEST_F(ImageStamperTest, TheBandIsAFifthOfTheHeightAboveTheImageAndTheImageRowsStay)
{
    struct TCase {
        int Width, Height, Bits, ResultBits;
    } cases[] = {{500, 1000, 8, 8}, {301, 200, 24, 24}, {64, 50, 4, 24}, {90, 40, 32, 24}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " + std::to_string(c.Bits));
        const uint32_t colours = c.Bits == 4 ? 16 : c.Bits == 8 ? 256 : 0x1000000;
        // A 4-bit image with a colour table: it cannot stay indexed.
        std::vector<TRGBQuad> table;
        if (c.Bits == 4)
            for (int i = 0; i < 16; ++i) table.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7), 0});
        TBlockPtr source = MakeDib(c.Width, c.Height, c.Bits, [&](int x, int row) { return (x * 7 + row * 13 + 1) % colours; }, table);
        {
            auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(source.get()));
            header->biXPelsPerMeter = 20000;
            header->biYPelsPerMeter = 25000;
            GlobalUnlock(source.get());
        }
        const TStamped stamped = StampWith(source.get(), "Anna Berg");
        ASSERT_NE(nullptr, stamped.Dib);
        const void* dib = GlobalLock(stamped.Dib.get());
        const void* original = GlobalLock(source.get());
        EXPECT_EQ(c.Width, DibWidth(dib));
        EXPECT_EQ(c.Height + static_cast<int>(std::nearbyint(c.Height * 0.2)), DibHeight(dib));
        EXPECT_EQ(c.ResultBits, DibBitCount(dib));
        EXPECT_EQ(20000, static_cast<const TBitmapInfoHeader*>(dib)->biXPelsPerMeter);
        EXPECT_EQ(25000, static_cast<const TBitmapInfoHeader*>(dib)->biYPelsPerMeter);
        EXPECT_EQ(static_cast<size_t>(DibTotalSize(dib)), stamped.Size);
        // The image's rows are the first rows in memory, each pixel as it was (as colour when the
        // depth changed).
        int differing = 0;
        for (int row = 0; row < c.Height; ++row)
            for (int x = 0; x < c.Width; ++x) {
                uint32_t expected = DibPixelAt(original, x, row);
                if (c.Bits == 4) {
                    const TRGBQuad q = table[expected];
                    expected = q.rgbBlue | q.rgbGreen << 8 | static_cast<uint32_t>(q.rgbRed) << 16;
                } else if (c.Bits == 32) {
                    expected &= 0xFFFFFF;
                }
                differing += DibPixelAt(dib, x, row) != expected;
            }
        EXPECT_EQ(0, differing);
        GlobalUnlock(source.get());
        GlobalUnlock(stamped.Dib.get());
        EXPECT_GT(LitBandPixels(stamped.Dib.get(), c.Height), 0) << "the text is drawn into the band";
    }
}

TEST_F(ImageStamperTest, AnEmptyPatternStillAddsABlackBand)
{
    TBlockPtr source = MakeDib(120, 100, 8, [](int, int) { return 200u; });
    const TStamped stamped = StampWith(source.get(), "");
    ASSERT_NE(nullptr, stamped.Dib);
    const void* dib = GlobalLock(stamped.Dib.get());
    EXPECT_EQ(120, DibHeight(dib));
    GlobalUnlock(stamped.Dib.get());
    EXPECT_EQ(0, LitBandPixels(stamped.Dib.get(), 100));
}

// On an image too narrow for any text the font shrinks to one pixel and stops there.
TEST_F(ImageStamperTest, TextThatNeverFitsEndsAtOnePixelAndIsStillStamped)
{
    TBlockPtr source = MakeDib(2, 200, 24, [](int, int) { return 0x808080u; });
    const TStamped stamped = StampWith(source.get(), std::string(200, 'W'));
    ASSERT_NE(nullptr, stamped.Dib);
    const void* dib = GlobalLock(stamped.Dib.get());
    EXPECT_EQ(2, DibWidth(dib));
    EXPECT_EQ(240, DibHeight(dib));
    GlobalUnlock(stamped.Dib.get());
}

TEST_F(ImageStamperTest, NoImageGivesNoStamp)
{
    size_t size = 7;
    TImageStamper stamper(0);
    EXPECT_EQ(nullptr, stamper.Stamp(nullptr, nullptr, size));
    EXPECT_EQ(0u, size);
}

// The hand-over to a practice program stamps what the processor holds: its filtered result when
// there is one, and the stamped picture becomes its result.
TEST_F(ImageStamperTest, TheLinkStampReplacesTheProcessorsResult)
{
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("P", "1", 1, nullptr);
    TObDibFilterProcessor empty;
    try {
        StampImageForLink(empty, nullptr, *photo, "x");
        ADD_FAILURE() << "no image, no stamp";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Error in TObDibFilterProcessor: Image is not allocated", e.what());
    }

    TObDibFilterProcessor processor;
    processor.SetDib(MakeDib(100, 50, 8, [](int, int) { return 90u; }).release(), true);
    // A result of its own, 60 rows high, is what gets stamped.
    processor.GetResult().SetHandle(MakeDib(100, 60, 8, [](int, int) { return 30u; }).release(), true);
    StampImageForLink(processor, nullptr, *photo, "Anna");
    const void* result = GlobalLock(processor.RtDib().Handle());
    EXPECT_EQ(72, DibHeight(result));
    EXPECT_EQ(30u, DibPixelAt(result, 5, 5)) << "the result's pixels, not the original's";
    GlobalUnlock(processor.RtDib().Handle());
    const void* original = GlobalLock(processor.OrgDib().Handle());
    EXPECT_EQ(50, DibHeight(original)) << "the original stays";
    GlobalUnlock(processor.OrgDib().Handle());
}

TEST_F(ImageStamperTest, MacrosGiveThePatientAndImageValues)
{
    TPatientData patient;
    patient.FirstName = "Anna";
    patient.LastName = "Berg";
    patient.PatientSrcID = "815";
    std::unique_ptr<TPhotoData> image = TPhotoData::CreateFor("P", "1", 1, nullptr);
    TPhotoData& photo = *image;
    photo.CreatedTime = EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 15, 0);
        photo.Notes = "after treatment";
    const std::string time = FormatDateTime("", photo.CreatedTime, ProgramFormatSettings());
    struct TCase {
        const char* Pattern;
        std::string Ssn;
        std::string Expected;
    } cases[] = {
        {DefaultStampPattern, "", "Anna Berg\r\n" + time},
        {DefaultStampPattern, "123-45", "123-45: Anna Berg\r\n" + time},
        {"%patid%/%ImgNotes%", "", "815/after treatment"},
        {"%UNKNOWN%x%%", "", "x%"},
        {"[%PATBDATE% ]end", "", "end"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        patient.Ssn = c.Ssn;
        EXPECT_EQ(c.Expected, ExpandStampPattern(c.Pattern, &patient, &photo, 0));
    }
}

// MODALITY: the image's tooth codes in the stamper's numbering, in lower case; words that are no
// tooth stay as they are.
class ImageStamperModalityTest : public testing_support::EnglishToothTablesTest {};

TEST_F(ImageStamperModalityTest, ModalityGivesTheTeethInTheStampersNumbering)
{
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("P", "1", 1, nullptr);
    photo->ToothCodes = "11 28 55 PAN";
    const struct {
        int32_t Numbering;
        const char* Expected;
    } cases[] = {{tnsFdi, "11 28 55 pan"},
                 {tnsUniversal, "8 16 a pan"},
                 {tnsHaderup, "1+ +8 05+ pan"},
                 {tnsQuadrantLetters, "ur1 ul8 ure pan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Numbering);
        EXPECT_EQ(std::string("teeth ") + c.Expected, ExpandStampPattern("teeth %MODALITY%", nullptr, photo.get(), c.Numbering));
    }
    // Without teeth the macro is empty, and so is an optional part that ends with it.
    photo->ToothCodes.clear();
    EXPECT_EQ("x", ExpandStampPattern("x[ %modality%]", nullptr, photo.get(), tnsUniversal));
}

}  // namespace
}  // namespace orbenta
