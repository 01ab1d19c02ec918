/*
 * Writes image records into the folder of a patient "v5" and checks what comes back. A test fills
 * an image object in memory, hands it to the writer and then reads a second, new object, so values
 * can travel between the two only through the files. Other tests place a hand-written record or
 * image file in the folder, or look at the stored text itself, to pin the file format from both
 * sides. The fixture writes the patient before each test, and most steps use image 3, so a second
 * write within a test meets the files left by the first.
 */
#include "storage/xdb/XdbImageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/util/RecordKeys.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tiff/TiffImage.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/records/ObImageData.h"
#include "model/records/PatientData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/DateTime.h"
#include "storage/xdb/XdbPatientFiles.h"
#include "storage/xdb/XdbRecordFile.h"
#include "storage/xdb/tests/XdbTestSupport.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;
using xdbtest::ConfigParserDump;
using xdbtest::TCapturedMessages;

// The helpers default to image 3 and its record Img3.ini. A test that uses another image has to
// name it in step for the image and the record file, as with "4" and "Img4.ini"; RecordValue looks
// into Img3.ini only.
class XdbImageTest : public xdbtest::XdbTest {
protected:
    void SetUp() override
    {
        // DbFolder() comes from the base fixture, so the base set-up has to run before the patient
        // can be written below.
        XdbTest::SetUp();
        InstallTiffImageDataLoaders();
        TDbPatient patient;
        patient.Data().PatientID = "v5";
        // This leaves the folder v5 in place, and tests later put record files into it by hand
        // without creating it first.
        TXdbPatientWriter().WritePatient(DbFolder(), patient, false);
    }
    std::unique_ptr<TDbImage2D> NewImage(const std::string& ImageID = "3")
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->SetPatientId("v5");
        image->SetImageId(ImageID);
        return image;
    }
    // Each call fills a new object, so nothing of the written image, or of an earlier read, can
    // pass for a value from the file. Mask is a combination of rm flags. A record that does not
    // exist still gives an image, one that holds the defaults.
    std::unique_ptr<TDbImage2D> Read(uint8_t Mask, const std::string& ImageID = "3")
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        TXdbImageReader().ReadImage(DbFolder(), "v5", Mask, *image, ImageID);
        return image;
    }
    std::string RecordFile(const std::string& Name = "Img3.ini") const { return folder.PathOf("v5/" + Name); }
    // Opens the record again and returns the stored text, bypassing the image reader. The
    // "<missing>" default tells an absent key from one that is stored empty.
    std::string RecordValue(const std::string& Section, const std::string& Key) const
    {
        return TXdbRecordFile(RecordFile()).Ini().ReadString(Section, Key, "<missing>");
    }
};

// Gives the fields values that differ from the reader's defaults, since a value equal to its
// default is not stored and would prove nothing. Neighbouring fields get different numbers, such
// as 11, 12 and 13 for the filter, so that two keys swapped in the writer or reader show up. A
// field added here belongs in ExpectSameFields too.
void FillEveryField(TDbImage2D& i)
{
    i.SetToothCodes("11,12");
    // A line break cannot stand as such in a one-line INI value, so this text and the diagnosis
    // test that it survives storage.
    i.SetNotes("a\r\nb");
    i.SetPocketIndex(1234);
    i.SetCreatedTime(EncodeDateTime(2026, 1, 2, 3, 4, 5, 0));
    i.SetChangedTime(EncodeDateTime(2026, 2, 3, 4, 5, 6, 0));
    i.SetDiagnose("d1\r\nd2");
    i.SetDoctor("Dr. X");
    i.SetStFilter(true);
    i.SetStFilterArea(11);
    i.SetStFilterEffect(12);
    i.SetStFilterThreshold(13);
    i.SetMedianFilter(true);
    i.SetEmbossFilter(true);
    i.SetClaheFilter(true);
    i.SetSuperFilter(3);
    i.SetSharped(true);
    i.SetSmooth(true);
    i.SetInvert(true);
    i.SetPseudoColor(true);
    // The shadow goes to the file as 0.25 * 255 = 63.75, which a double holds exactly, so the
    // exact comparison after the read can succeed.
    i.SetShadowHighlight(0.25, 0.75);
    i.SetParmC(1.5);
    i.SetGamma(-2.5);
    i.SetZoomFactor(2);
    i.SetStatusIndex(4);
    i.SetSourceId(PadIdKey20("v77"));
    i.SetImageGuid("{2E0F3C1A-0000-4000-8000-000000000001}");
    i.SetPixelSizeX(35.5);
    // Must differ from the X size: an equal Y size gets no key of its own, and the round trip
    // would then not cover PixelSizeY.
    i.SetPixelSizeY(36.25);
    i.SetEnhanceType(3);
    i.SetPocketSeq(2);
    i.SetBatchPrint(true);
    i.SetPrintWide(true);
    i.SetImageKind(2);
}

// Compares through the getters with exact equality, also for times and fractions, so the values
// used in the tests have to survive their text form without rounding.
void ExpectSameFields(TDbImage2D& a, TDbImage2D& b)
{
// The getter's name is added to the failure text, because the macro's expansion would otherwise
// speak only of a and b.
#define OB_EXPECT_FIELD(Getter) EXPECT_EQ(a.Getter(), b.Getter()) << #Getter;
    OB_EXPECT_FIELD(GetToothCodes)
    OB_EXPECT_FIELD(GetNotes)
    OB_EXPECT_FIELD(GetPocketIndex)
    OB_EXPECT_FIELD(GetCreatedTime)
    OB_EXPECT_FIELD(GetChangedTime)
    OB_EXPECT_FIELD(GetDiagnose)
    OB_EXPECT_FIELD(GetDoctor)
    OB_EXPECT_FIELD(GetStFilter)
    OB_EXPECT_FIELD(GetStFilterArea)
    OB_EXPECT_FIELD(GetStFilterEffect)
    OB_EXPECT_FIELD(GetStFilterThreshold)
    OB_EXPECT_FIELD(GetMedianFilter)
    OB_EXPECT_FIELD(GetEmbossFilter)
    OB_EXPECT_FIELD(GetClaheFilter)
    OB_EXPECT_FIELD(GetSuperFilter)
    OB_EXPECT_FIELD(GetSharped)
    OB_EXPECT_FIELD(GetSmooth)
    OB_EXPECT_FIELD(GetInvert)
    OB_EXPECT_FIELD(GetPseudoColor)
    OB_EXPECT_FIELD(GetShadow)
    OB_EXPECT_FIELD(GetHighlight)
    OB_EXPECT_FIELD(GetParmC)
    OB_EXPECT_FIELD(GetGamma)
    OB_EXPECT_FIELD(GetZoomFactor)
    OB_EXPECT_FIELD(GetStatusIndex)
    OB_EXPECT_FIELD(GetSourceId)
    OB_EXPECT_FIELD(GetImageGuid)
    OB_EXPECT_FIELD(GetPixelSizeX)
    OB_EXPECT_FIELD(GetPixelSizeY)
    OB_EXPECT_FIELD(GetImageStatus)
    OB_EXPECT_FIELD(GetEnhanceType)
    OB_EXPECT_FIELD(GetPocketSeq)
    OB_EXPECT_FIELD(GetBatchPrint)
    OB_EXPECT_FIELD(GetPrintWide)
    OB_EXPECT_FIELD(GetImageKind)
#undef OB_EXPECT_FIELD
}

TEST_F(XdbImageTest, ImageRecordRoundTripsEveryKey)
{
    auto written = NewImage();
    FillEveryField(*written);
    // The third argument is true in the tests that look at the record alone and false in those
    // that expect image files on disk as well.
    TXdbImageWriter().WriteImage(DbFolder(), *written, true, false);
    auto read = Read(rmFullRecord);
    ExpectSameFields(*written, *read);
    EXPECT_EQ("v5", read->GetPatientId());
    // The object read is a new one, so its number comes from the ID "3" given to the reader, not
    // from the written image.
    EXPECT_EQ(3, read->GetVNumber());
    EXPECT_EQ(-1, read->GetImageIndex());
    EXPECT_EQ("63.75", RecordValue("ImageData", "Shadow")) << "the level times 255";
    EXPECT_EQ("1", RecordValue("ImageData", "IsLetter"));
    // The dump has one "section|key|value" line per entry and shows the line break of the notes as
    // "^". It also pins that fractions are written with a point.
    const std::string dump = ConfigParserDump(RecordFile());
    EXPECT_NE(std::string::npos, dump.find("ImageData|Notes|a^b\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("ImageData|PixelSizeY|36.25\n")) << dump;
}

TEST_F(XdbImageTest, ValuesEqualToTheReaderDefaultsRoundTripUnderSkipDefaults)
{
    // First every value away from its default, then every value at it: the keys written before
    // must not read back.
    auto image = NewImage();
    FillEveryField(*image);
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);

    auto defaults = NewImage();
    // The filter defaults are program settings, not constants, so they are taken from there and
    // the test holds whatever their current values are.
    const TPhotoDataSettings& program = PhotoDataSettings();
    // The largest 32-bit number is the reader's default for the pocket index. The values set in
    // this block are the ones a read gives when the key is missing, so writing them must remove
    // the keys of the first write; a key merely skipped would bring back 1234 here.
    defaults->SetPocketIndex(2147483647);
    defaults->SetStFilterArea(program.StFilterArea);
    defaults->SetStFilterEffect(program.StFilterEffect);
    defaults->SetStFilterThreshold(program.StFilterThreshold);
    defaults->SetShadowHighlight(0, 1);
    defaults->SetParmC(0);
    defaults->SetGamma(0);
    defaults->SetZoomFactor(0);
    defaults->SetPixelSizeX(100);
    defaults->SetPixelSizeY(100);
    defaults->SetEnhanceType(1);
    defaults->SetImageKind(1);
    TXdbImageWriter().WriteImage(DbFolder(), *defaults, true, false);
    auto read = Read(rmFullRecord);
    FillEveryField(*read);  // what the read must replace ...
    read = Read(rmFullRecord);
    ExpectSameFields(*defaults, *read);

    // ... and a fresh record of defaults holds only the times, which are always written.
    auto fresh = NewImage("4");
    // Gamma, ParmC, the enhance type and the image kind are not set for this record and yet leave
    // no key in the expected text, so a new image already holds their defaults. The values below
    // have to be set by hand.
    fresh->SetPocketIndex(2147483647);
    fresh->SetShadowHighlight(0, 1);
    fresh->SetPixelSizeX(100);
    fresh->SetPixelSizeY(100);
    fresh->SetZoomFactor(0);
    fresh->SetStFilterArea(program.StFilterArea);
    fresh->SetStFilterEffect(program.StFilterEffect);
    fresh->SetStFilterThreshold(program.StFilterThreshold);
    TXdbImageWriter().WriteImage(DbFolder(), *fresh, true, false);
    // Comparing the whole file also pins the order of the keys and the line ends. Times that were
    // not set give empty values, not missing keys, and the annotation count is written even when
    // it is 0.
    EXPECT_EQ("[ImageData]\r\nCreatedDate=\r\nChangedDate=\r\n[Annotations]\r\nAnnotationCount=0\r\n",
              ReadWholeFile(RecordFile("Img4.ini")));
}

TEST_F(XdbImageTest, PixelSizeYAbsentReadsAsPixelSizeAndAnEqualOneLeavesNoOlderValue)
{
    // The decimal comma is deliberate: "42,5" has to read as 42.5 just as "42.5" would, although
    // the writer uses a point. With no PixelSizeY in the record, the Y size takes over the 42.5 as
    // well.
    folder.WriteFile("v5/Img3.ini", "[ImageData]\r\nPixelSize=42,5\r\n");
    auto read = Read(rmFullRecord);
    EXPECT_EQ(42.5, read->GetPixelSizeX());
    EXPECT_EQ(42.5, read->GetPixelSizeY());

    auto image = NewImage();
    image->SetPixelSizeX(20);
    image->SetPixelSizeY(30);
    // The first write stores PixelSizeY=30. In the second both sizes are 20, so the key is not
    // needed; if the writer only left it out without deleting it, the old 30 would come back as
    // the Y size.
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    image->SetPixelSizeY(20);
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    EXPECT_EQ("<missing>", RecordValue("ImageData", "PixelSizeY"));
    EXPECT_EQ(20, Read(rmFullRecord)->GetPixelSizeY());
}

TEST_F(XdbImageTest, ReadMaskDecidesWhatIsRead)
{
    auto written = NewImage();
    FillEveryField(*written);
    TXdbImageWriter().WriteImage(DbFolder(), *written, true, false);
    // The base record covers the tooth codes but not the doctor, although both stand in the file:
    // the empty doctor shows that the mask, not the data, decides.
    auto base = Read(rmBaseRecord);
    EXPECT_EQ("11,12", base->GetToothCodes());
    EXPECT_EQ(written->GetCreatedTime(), base->GetCreatedTime());
    EXPECT_EQ("", base->GetDoctor());
    auto none = Read(0);
    EXPECT_EQ("", none->GetToothCodes());
    EXPECT_EQ(written->GetChangedTime(), none->GetChangedTime()) << "the times are always read";
    // No Img9.ini exists. The read does not throw but gives an image with default values whose
    // number still follows from the ID.
    auto missing = Read(rmFullRecord, "9");
    EXPECT_EQ(100, missing->GetPixelSizeX()) << "a missing record gives the defaults";
    EXPECT_EQ(9, missing->GetVNumber());
    // One number can arrive padded with blanks after the "v", without the blanks, or without the
    // "v", and all three forms must lead to the same record.
    for (const char* id : {"v                   3", "v3", "3"}) EXPECT_EQ(3, XdbImageNumber(id)) << id;
    // The number becomes part of the file name, so the whole ID has to parse: "3/.." is refused
    // and not cut down to 3. "v" has no digits, "x3" has the wrong letter, and 99999999999 is
    // beyond 2147483647, the largest 32-bit number.
    for (const char* id : {"", "v", "x3", "3/..", "99999999999"})
        EXPECT_THROW(XdbImageNumber(id), Exception) << id;
}

// ---- annotations ----

TEST_F(XdbImageTest, AnnotationsOfEveryKindRoundTrip)
{
    auto image = NewImage();
    TAnnotations& list = image->GetAnnotations();
    for (int32_t kind : {AnnotKindDot, AnnotKindText, AnnotKindLine, AnnotKindEndoFile, AnnotKindLineSeq,
                         AnnotKindAngle, AnnotKindLineDens, AnnotKindImplantAngle, AnnotKindCDot, AnnotKindTomoLine,
                         AnnotKindImplant, AnnotKindRectangle, AnnotKindEllipse, AnnotKindArrow}) {
        std::unique_ptr<TAnnotItem> item = list.CreateItem(kind);
        item->Bounds = {kind, 2, kind + 10, 20};
        item->Text = "item " + std::to_string(kind);
        item->Locked = kind % 2 == 1;
        // One item keeps the "no colour" value, so that it is tested as well as a real colour.
        item->Color = kind == AnnotKindDot ? AnnotNoColor : 0x00112233;
        item->LineWidth = 3;
        // The list takes over the item and the local pointer is empty afterwards, so the fields of
        // each kind are set below through list.Item().
        list.AddItem(std::move(item));
    }
    auto& endo = dynamic_cast<TAiEndoFile&>(list.Item(3));
    endo.Curve->ControlPoints[2] = {10.5, 20.25, 255};
    endo.AuxLength = 21.5;
    endo.RealStopLength = 19;
    endo.AuxFlag = 1;
    endo.SliderPos = 0.75;
    auto& sequence = dynamic_cast<TAiLineSeq&>(list.Item(4));
    const TPoint vertices[3] = {{1, 2}, {30, 40}, {-5, 60}};
    // The second argument is a size and not a count of points: three points of 8 bytes each, 24 in
    // all. The negative coordinate among them must survive too.
    sequence.SetVertices(vertices, 3 * 8);
    sequence.FileEndIndex = 1;
    sequence.EstimatedLength = 12.5;
    sequence.Through = true;
    sequence.RealLength = 13.25;
    auto& angle = dynamic_cast<TAiAngle&>(list.Item(5));
    const TPoint anglePoints[3] = {{1, 1}, {50, 5}, {9, 70}};
    angle.SetAnglePoints(anglePoints);
    auto& implantAngle = dynamic_cast<TAiImplantAngle&>(list.Item(7));
    const TPoint abcd[4] = {{10, 11}, {12, 13}, {14, 15}, {16, 17}};
    implantAngle.SetImplantAnglePoints(abcd);
    implantAngle.Swapped = true;
    auto& dot = dynamic_cast<TAiCDot&>(list.Item(8));
    dot.DotType = 5;
    dot.DotText = "caries";
    dot.Centre = {33, 44};
    auto& tomo = dynamic_cast<TAiPctTomoLine&>(list.Item(9));
    auto slice = std::make_unique<TTomoRef>();
    slice->PhotoID = PadIdKey20("v12");
    slice->TomoCode = 7;
    slice->StepSize = 0.25;
    // The slice now belongs to the tomo line; the local pointer must not be used after the move.
    tomo.AddMarkedSlice(std::move(slice));
    auto& implant = dynamic_cast<TAiImplant&>(list.Item(10));
    implant.Angle = 12.5;
    implant.Centre = {100.5, 200.25};
    implant.ImplantItem->SetFamilyName("Family");
    implant.ImplantItem->SetName("Implant 4.1");
    implant.ImplantItem->SetHeight(10);
    implant.ImplantItem->SetTapered(true);
    implant.ImplantItem->SetCollarWidth(4.5);
    // Comes last because the outline is built from the height, taper and collar width set above.
    implant.ImplantItem->BuildDefaultSegments();
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);

    // Has to exist before the read in order to catch what the reader reports; a full set of
    // well-formed annotations must raise no message.
    TCapturedMessages messages;
    auto read = Read(rmFullRecord);
    EXPECT_TRUE(messages.Texts.empty());
    TAnnotations& back = read->GetAnnotations();
    // Asserted and not just expected, since the code below indexes the second list by the
    // positions of the first.
    ASSERT_EQ(list.GetCount(), back.GetCount());
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Item(i).GetKind(), back.Item(i).GetKind());
        EXPECT_EQ(list.Item(i).Text, back.Item(i).Text);
        EXPECT_EQ(list.Item(i).Locked, back.Item(i).Locked);
        EXPECT_EQ(list.Item(i).Color, back.Item(i).Color);
        EXPECT_EQ(list.Item(i).LineWidth, back.Item(i).LineWidth);
    }
    auto& endoBack = dynamic_cast<TAiEndoFile&>(back.Item(3));
    EXPECT_EQ(endo.Curve->ControlPoints, endoBack.Curve->ControlPoints);
    EXPECT_EQ(21.5, endoBack.AuxLength);
    EXPECT_EQ(19, endoBack.RealStopLength);
    EXPECT_EQ(1, endoBack.AuxFlag);
    EXPECT_EQ(0.75, endoBack.SliderPos);
    auto& sequenceBack = dynamic_cast<TAiLineSeq&>(back.Item(4));
    EXPECT_EQ(sequence.Vertices, sequenceBack.Vertices);
    EXPECT_EQ(1, sequenceBack.FileEndIndex);
    EXPECT_EQ(12.5, sequenceBack.EstimatedLength);
    EXPECT_TRUE(sequenceBack.Through);
    EXPECT_EQ(13.25, sequenceBack.RealLength);
    EXPECT_EQ(angle.Points, dynamic_cast<TAiAngle&>(back.Item(5)).Points);
    TPoint abcdBack[4];
    dynamic_cast<TAiImplantAngle&>(back.Item(7)).GetImplantAnglePoints(abcdBack);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(abcd[k], abcdBack[k]) << k;
    EXPECT_TRUE(dynamic_cast<TAiImplantAngle&>(back.Item(7)).Swapped);
    auto& dotBack = dynamic_cast<TAiCDot&>(back.Item(8));
    EXPECT_EQ(5, dotBack.DotType);
    EXPECT_EQ("caries", dotBack.DotText);
    EXPECT_EQ((TPoint{33, 44}), dotBack.Centre);
    auto& tomoBack = dynamic_cast<TAiPctTomoLine&>(back.Item(9));
    ASSERT_EQ(1u, tomoBack.MarkedSlices.size());
    EXPECT_EQ(PadIdKey20("v12"), tomoBack.MarkedSlices[0]->PhotoID);
    EXPECT_EQ(7, tomoBack.MarkedSlices[0]->TomoCode);
    EXPECT_EQ(0.25, tomoBack.MarkedSlices[0]->StepSize);
    auto& implantBack = dynamic_cast<TAiImplant&>(back.Item(10));
    EXPECT_EQ(12.5, implantBack.Angle);
    EXPECT_EQ(100.5, implantBack.Centre.X);
    EXPECT_EQ("Implant 4.1", implantBack.ImplantItem->GetName());
    EXPECT_EQ(10, implantBack.ImplantItem->GetHeight());
    EXPECT_TRUE(implantBack.ImplantItem->GetTapered());
    EXPECT_EQ(4.5, implantBack.ImplantItem->GetCollarWidth());
    EXPECT_EQ(implant.ImplantItem->GetSegmentCount(), implantBack.ImplantItem->GetSegmentCount())
        << "the parametric outline is built again";
    // Each annotation has its own section, numbered by its position in the list, and its kind is
    // stored as a type name and not as a number.
    EXPECT_EQ("TDbAiImplantData", RecordValue("Annotation10", "AnnotationType"));
}

TEST_F(XdbImageTest, AnnotationTypesIgnoreCaseAndUnknownOnesAreSkipped)
{
    // Item 0 has its type in lower case and item 3 in upper case, there without "TDb" and "Data".
    // Item 1 has an unknown type and item 2 none at all.
    folder.WriteFile("v5/Img3.ini",
                     "[Annotations]\r\nAnnotationCount=4\r\n"
                     "[Annotation0]\r\nAnnotationType=tdbaitextdata\r\nItemText=lower\r\n"
                     "[Annotation1]\r\nAnnotationType=TDbAiSomethingNew\r\nItemText=unknown\r\n"
                     "[Annotation2]\r\nItemText=no type\r\n"
                     "[Annotation3]\r\nAnnotationType=AIARROW\r\nItemText=upper\r\n");
    auto read = Read(rmFullRecord);
    TAnnotations& list = read->GetAnnotations();
    // The two skipped sections leave no gap: Annotation3 becomes item 1 of the list. They do not
    // end the reading either, or the arrow after them would be lost.
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(AnnotKindText, list.Item(0).GetKind());
    EXPECT_EQ("lower", list.Item(0).Text);
    EXPECT_EQ(AnnotKindArrow, list.Item(1).GetKind());
    EXPECT_EQ(AnnotNoColor, list.Item(1).Color) << "the reader's default colour";
}

TEST_F(XdbImageTest, ImplantWithTooManySegmentsGetsTheDefaultOutlineAfterTheMessage)
{
    // The same mode as ImplantMode=0 in the record below, brought to its default dimensions, gives
    // the values expected after bad data.
    auto reference = std::make_unique<TImplantItem>(0);
    reference->ResetDimensions();
    // The first record has too many segments, the second a single segment with too many points.
    // Either count has to be caught.
    for (const char* badCounts : {"SegmentCount=151\r\n", "SegmentCount=1\r\nPointsCount_0=151\r\n"}) {
        SCOPED_TRACE(badCounts);
        folder.WriteFile("v5/Img3.ini", std::string("[Annotations]\r\nAnnotationCount=1\r\n[Annotation0]\r\n"
                                                    "AnnotationType=TDbAiImplantData\r\nImplantMode=0\r\n"
                                                    "ImplantHeight=99\r\n") + badCounts);
        // Made anew in each pass, so the message of the first record does not count towards the
        // second.
        TCapturedMessages messages;
        auto read = Read(rmFullRecord);
        EXPECT_EQ(std::vector<std::string>{"Implant object has bad data."}, messages.Texts);
        TAnnotations& list = read->GetAnnotations();
        ASSERT_EQ(1, list.GetCount()) << "the item is still added";
        TImplantItem& implant = *dynamic_cast<TAiImplant&>(list.Item(0)).ImplantItem;
        // The record gives a height of 99, which is well-formed by itself. It must be dropped
        // together with the outline, leaving the default height.
        EXPECT_EQ(reference->GetHeight(), implant.GetHeight());
        EXPECT_EQ(reference->GetSegmentCount(), implant.GetSegmentCount());
    }
}

TEST_F(XdbImageTest, AFewerOrOtherAnnotationLeavesNothingOfTheOneBefore)
{
    auto image = NewImage();
    image->GetAnnotations().AddItem(image->GetAnnotations().CreateItem(AnnotKindCDot));
    dynamic_cast<TAiCDot&>(image->GetAnnotations().Item(0)).DotText = "old";
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    image->GetAnnotations().ClearItems();
    image->GetAnnotations().AddItem(image->GetAnnotations().CreateItem(AnnotKindLine));
    // Both annotations use the section Annotation0. A line has no DotText, so unless the writer
    // clears the section first, the "old" text of the CDot would stay behind in it.
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    EXPECT_EQ("<missing>", RecordValue("Annotation0", "DotText"));
    ASSERT_EQ(1, Read(rmFullRecord)->GetAnnotations().GetCount());
    // The temporary image returned by Read lives until the end of the full expression, which is
    // long enough to use its list here. A reference kept beyond this statement would dangle.
    EXPECT_EQ(AnnotKindLine, Read(rmFullRecord)->GetAnnotations().Item(0).GetKind());
}

// ---- cloud analysis ----

TEST_F(XdbImageTest, CloudAnalysisRoundTripsAndEmptyDataRemovesTheSection)
{
    auto image = NewImage();
    TSecondOpinionData& so = image->GetSecondOpinionData();
    so.SetState(TSecondOpinionDataState::sodastImageAnalysisCached);
    so.LastCommand = TSecondOpinionCommand::soCmdGetImage;
    // Set after SetState, which stamps the time by itself and would overwrite this value. The
    // reader faces the same order: the stored time has to win over the stamp.
    so.LastCmdTm = EncodeDateTime(2026, 5, 6, 7, 8, 9, 0);
    so.ValidUntilTm = EncodeDate(2026, 6, 1);
    so.RequestID = "req-1";
    so.IngestionID = "ing-2";
    so.ErrorMessage = "none";
    so.WorkStation = "WS1";
    so.PostResponseCode = 200;
    so.PostAmResponseCode = 201;
    so.GetImgResponseCode = 404;
    // JSON brings quotes, braces and colons into an INI value, and they must come back unchanged.
    so.PostResponse = "{\"a\": 1}";
    so.PostAmResponse = "ok";
    so.GetImgResponse = "{\"b\": [1, 2]}";
    // The block is binary. Bytes such as 0, 255 and '=' would not survive as plain INI text, so
    // this passes only if the block is encoded for the file.
    so.SetResponseBlock({0, 1, 2, 255, '='});
    so.NewOrientation = 3;
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    // State and command are stored by name, so the names of these enum values are part of the file
    // format; renaming one would make existing records read as "none".
    EXPECT_EQ("sodastImageAnalysisCached", RecordValue("SecondOpinion", "State"));
    EXPECT_EQ("soCmdGetImage", RecordValue("SecondOpinion", "LastCommand"));
    auto read = Read(rmFullRecord);
    TSecondOpinionData& back = read->GetSecondOpinionData();
    EXPECT_EQ(so.State, back.State);
    EXPECT_EQ(so.LastCommand, back.LastCommand);
    EXPECT_EQ(so.LastCmdTm, back.LastCmdTm) << "the stored time replaces the stamp of the state";
    EXPECT_EQ(so.ValidUntilTm, back.ValidUntilTm);
    EXPECT_EQ(so.RequestID, back.RequestID);
    EXPECT_EQ(so.IngestionID, back.IngestionID);
    EXPECT_EQ(so.ErrorMessage, back.ErrorMessage);
    EXPECT_EQ(so.WorkStation, back.WorkStation);
    EXPECT_EQ(so.PostResponseCode, back.PostResponseCode);
    EXPECT_EQ(so.PostAmResponseCode, back.PostAmResponseCode);
    EXPECT_EQ(so.GetImgResponseCode, back.GetImgResponseCode);
    EXPECT_EQ(so.PostResponse, back.PostResponse);
    EXPECT_EQ(so.PostAmResponse, back.PostAmResponse);
    EXPECT_EQ(so.GetImgResponse, back.GetImgResponse);
    EXPECT_EQ(so.ImgResponseBson, back.ImgResponseBson);
    EXPECT_EQ(so.NewOrientation, back.NewOrientation);

    // Cleared data must take the whole section away, or the next read would bring back the old
    // answer.
    so.Clear();
    TXdbImageWriter().WriteImage(DbFolder(), *image, true, false);
    EXPECT_FALSE(TXdbRecordFile(RecordFile()).Ini().SectionExists("SecondOpinion"));

    // Names the program does not know fall back to "none", and a block that cannot be decoded
    // gives an empty one. None of this may make the read fail.
    folder.WriteFile("v5/Img3.ini", "[SecondOpinion]\r\nState=sodastFuture\r\nLastCommand=soCmdLater\r\nImgResponseBson=%%%\r\n");
    // The image is kept in a variable because the reference taken next points into it.
    auto readUnknown = Read(rmFullRecord);
    TSecondOpinionData& unknown = readUnknown->GetSecondOpinionData();
    EXPECT_EQ(TSecondOpinionDataState::sodastNone, unknown.State);
    EXPECT_EQ(TSecondOpinionCommand::soCmdNone, unknown.LastCommand);
    EXPECT_TRUE(unknown.ImgResponseBson.empty());
}

// ---- image files ----

HGLOBAL GrayRamp(int32_t Width, int32_t Height)
{
    // The value rises by 3 per column and 1 per row and wraps at 256: column 100 in row 10 gives
    // 310 & 255 = 54. The release() hands the memory block over to the caller.
    return testing::MakeDib(Width, Height, 8, [](int x, int row) { return static_cast<uint32_t>((x * 3 + row) & 0xFF); })
        .release();
}

TEST_F(XdbImageTest, ImageAndThumbnailFilesAreWrittenAndReadBack)
{
    // The JPEG first: the bitmap's TIFF written after it must not be shadowed by the older file.
    for (int32_t format : {PhotoFormatJpeg, PhotoFormatDib}) {
        SCOPED_TRACE(format);
        auto image = NewImage();
        size_t size = 0;
        HGLOBAL dib = GrayRamp(320, 200);
        size = GlobalSize(dib);
        // Both passes start from the bitmap, since the thumbnails and the JPEG file are made from
        // it. The JPEG pass then replaces only the image blob, so a thumbnail file is expected in
        // either case.
        image->SetImageBitmap({0, DbBlobImage, dib, static_cast<int32_t>(size), PhotoFormatDib});
        image->CreateThumbnails();
        if (format == PhotoFormatJpeg) {
            // The stored form of a JPEG image record: the image blob in JPEG.
            const std::string jpeg = folder.PathOf("ramp.jpg");
            image->GetImageData().SaveToJpegFile(jpeg, 8, 90);
            const std::string bytes = ReadWholeFile(jpeg);
            // The blob is a global memory handle. It has to be locked to get a pointer for the
            // copy and is unlocked again before the image receives it.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            image->SetImageBitmap({0, DbBlobImage, block, static_cast<int32_t>(bytes.size()), PhotoFormatJpeg});
        }
        TXdbImageWriter().WriteImage(DbFolder(), *image, false, false);
        const std::string base = folder.PathOf("v5/Img3");
        int status = -1;
        if (format == PhotoFormatJpeg) {
            EXPECT_EQ(ReadWholeFile(folder.PathOf("ramp.jpg")), ReadWholeFile(base + ".jpg"))
                << "the stored JPEG is written as it is, not coded again";
            // An outside decoder judges the file, so an error shared by the project's own writer
            // and reader cannot hide. "P5" is the binary greyscale form, which shows that the
            // picture is still grey.
            const std::string pgm = testing::ToolOutput({"djpeg", "-pnm", base + ".jpg"}, &status);
            EXPECT_EQ(0, status);
            // The PGM header is 15 characters long: 3 for "P5", 8 for the size and 4 for the
            // maximum, line ends included. Pixel data follows it.
            EXPECT_EQ("P5\n320 200\n255\n", pgm.substr(0, 15));
        } else {
            EXPECT_FALSE(std::filesystem::exists(base + ".jpg")) << "the older kind does not shadow the new file";
            const std::string info = testing::ToolOutput({"tiffinfo", base + ".tif"}, &status);
            EXPECT_EQ(0, status);
            EXPECT_NE(std::string::npos, info.find("Image Width: 320 Image Length: 200")) << info;
        }
        // "BM" are the first two bytes of a Windows bitmap file.
        EXPECT_EQ("BM", ReadWholeFile(base + "_thumb.bmp").substr(0, 2));

        auto read = Read(rmFullRecord | rmImageData | rmSmallThumbnail);
        ASSERT_TRUE(read->HasImageBitmap());
        // The bitmap was stored as a TIFF file but comes back as a DIB, and the JPEG stays a JPEG:
        // the format read is the one that was set.
        EXPECT_EQ(format, read->GetImageBitmap().Format);
        EXPECT_EQ((TPoint{320, 200}), read->GetImageDimensions());
        ASSERT_TRUE(read->HasThumbnail());
        EXPECT_EQ(0, read->GetThumbnail().Format);
    }
}

TEST_F(XdbImageTest, ThumbnailIsMadeFromTheImageFileWhenItsFileIsMissing)
{
    auto image = NewImage();
    HGLOBAL dib = GrayRamp(400, 300);
    image->SetImageBitmap({0, DbBlobImage, dib, static_cast<int32_t>(GlobalSize(dib)), PhotoFormatDib});
    // CreateThumbnails was not called, so the writer has no thumbnail to store and the file is
    // missing, as the next check confirms.
    TXdbImageWriter().WriteImage(DbFolder(), *image, false, false);
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("v5/Img3_thumb.bmp")));
    // The mask asks for the thumbnail but not for the image data, so the reader has to open the
    // image file and still leave the image's own bitmap unset.
    auto read = Read(rmBaseRecord | rmSmallThumbnail);
    ASSERT_TRUE(read->HasThumbnail());
    EXPECT_FALSE(read->HasImageBitmap()) << "the image file was read for the thumbnail only";
    EXPECT_EQ(160, testing::DibHeaderOf(read->GetThumbnail().Handle).biWidth) << "a thumbnail, not the whole image";
}

// A JPEG 2000 image (opj_compress makes it, opj_dump judges the file) is kept as its stored
// bytes and read back as JPEG 2000; a file of the TIFF kind written before is gone.
TEST_F(XdbImageTest, AJpeg2000ImageIsWrittenAsItIsAndReadBack)
{
    std::string pgm = "P5\n64 48\n255\n";
    // PGM stores its pixels row by row from the top, so the rows form the outer loop; the 64 * 48
    // = 3072 bytes follow directly after the text header.
    for (int row = 0; row < 48; ++row)
        for (int x = 0; x < 64; ++x) pgm += static_cast<char>((x * 4 + row) & 0xFF);
    const std::string source = folder.WriteFile("ramp.pgm", pgm);
    int status = -1;
    testing::ToolOutput({"opj_compress", "-i", source, "-o", folder.PathOf("ramp.jp2")}, &status);
    // Without the source file nothing below has a meaning, so the test stops here if the tool
    // fails.
    ASSERT_EQ(0, status);
    const std::string bytes = ReadWholeFile(folder.PathOf("ramp.jp2"));
    const std::string base = folder.PathOf("v5/Img3");
    folder.WriteFile("v5/Img3.tif", "an older file of another kind");
    // Format 6 is written to the same .jp2 file and comes back as PhotoFormatJpeg2000, since the
    // file does not keep the two numbers apart. The old TIFF file exists only for the first pass.
    for (const int32_t format : {PhotoFormatJpeg2000, 6}) {
        SCOPED_TRACE(format);
        auto image = NewImage();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        image->SetImageBitmap({0, DbBlobImage, block, static_cast<int32_t>(bytes.size()), format});
        TXdbImageWriter().WriteImage(DbFolder(), *image, false, false);
        EXPECT_EQ(bytes, ReadWholeFile(base + ".jp2"));
        EXPECT_FALSE(std::filesystem::exists(base + ".tif"));
        const std::string dump = testing::ToolOutput({"opj_dump", "-i", base + ".jp2"}, &status);
        EXPECT_EQ(0, status);
        // An image that starts at 0 and ends at x1=64, y1=48 has the 64 by 48 pixels of the
        // source.
        EXPECT_NE(std::string::npos, dump.find("x1=64, y1=48")) << dump;

        auto read = Read(rmFullRecord | rmImageData);
        ASSERT_TRUE(read->HasImageBitmap());
        EXPECT_EQ(PhotoFormatJpeg2000, read->GetImageBitmap().Format);
        EXPECT_EQ(bytes.size(), BlobByteCount(read->GetImageBitmap()));
    }
}

TEST_F(XdbImageTest, UnsupportedFormatsAreRefusedWithTheirMessages)
{
    auto image = NewImage();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The format number 5 is what has to be refused, and the message must name it; the four bytes
    // of the block are not set to anything.
    image->SetImageBitmap({0, DbBlobImage, block, 4, 5});
    EXPECT_EQ("XdbImageWriter.SaveImageData: BitmapType 5 not supported",
              testing_support::MessageOf([&] { TXdbImageWriter().WriteImage(DbFolder(), *image, false, false); }));
    // The extension promises an image but the content is plain text. The loader has to throw and
    // not return an empty picture.
    const std::string text = folder.WriteFile("v5/Img8.dcm", "not an image at all");
    EXPECT_THROW(LoadXdbImageFile(text, TXdbImageFileMode::MainImage), Exception);
}

}  // namespace
}  // namespace orbenta
