// The value maps on their own: tooth codes and modality, annotation values from another site,
// image blobs checked against their bytes, deleted-image lists, version-1 patient records.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/values/PersistentValuesClass.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "platform/rtl/Streams.h"
#include "remoting/replication/AnnotationMaps.h"
#include "remoting/replication/CompareLists.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/PatientMaps.h"

namespace orbenta {
namespace {

// Pushes hand-built values through the static map classes and checks what comes out, mostly in
// both directions: codes to modality and back, blobs to image cores, annotation lists to
// persistent values. The tests build their input in memory, convert it, and compare with literal
// numbers or with the object that was sent. The fixture keeps no state per test; it only sets the
// program data version once, before the suite's first test runs. Global handles made for blobs
// belong to the test that asked for them, which frees them after the conversion.
class ValueMaps : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, also when a filter picks a
    // single test. Nothing here resets the version afterwards.
    static void SetUpTestSuite() { SetProgramDataVersion(1, 101); }
};

// Reads the sub-entries in their stored order, so that comparing two vectors checks order and
// number together.
std::vector<std::string> Subs(TObImageData& image)
{
    std::vector<std::string> items;
    IntfPtr<IPersistentValues> subs = image.GetImageMeta().GetModalitySubs();
    for (int32_t i = 0; i < subs->GetCount(); ++i) items.push_back(subs->GetStringAt(i, ""));
    return items;
}

TEST_F(ValueMaps, ToothCodesMapToAModalityAndBackWithEveryToken)
{
    // Codes goes in, Modality and Subs are what the image must hold then, and Back is the text
    // rebuilt from the image. Back need not equal Codes: "OCCLU" returns in lower case and
    // "tmj,large" returns with a blank. A first token that is fully told by the modality leaves
    // the subs, so "pan 11" keeps only "11". An unknown first token gives an empty modality but
    // stays as a sub, so "xyz" still comes back.
    const struct {
        std::string Codes, Modality;
        std::vector<std::string> Subs;
        std::string Back;
    } cases[] = {
        {"11 12", "Intra", {"11", "12"}, "11 12"},
        {"OCCLU", "Occl", {"upper"}, "occlu"},
        {"occll", "Occl", {"lower"}, "occll"},
        {"pan", "Pan", {}, "pan"},
        {"ceph", "Ceph", {}, "ceph"},
        {"tomo", "Tomo", {}, "tomo"},
        // Both name their modality and come back.
        {"tmj", "Tmj", {}, "tmj"},
        {"large", "Large", {}, "large"},
        {"bwL1", "Intra", {"bwL1"}, "bwL1"},
        {"colr", "col", {"right"}, "colr"},
        {"col", "col", {}, "col"},
        {"doc", "doc", {}, "doc"},
        {"pas", "pas", {}, "pas"},
        // The first token decides; the others stay.
        {"11 PAN", "Intra", {"11", "PAN"}, "11 PAN"},
        {"pan 11", "Pan", {"11"}, "pan 11"},
        {"occlu 21", "Occl", {"upper", "21"}, "occlu 21"},
        {"tmj,large", "Tmj", {"large"}, "tmj large"},
        {"", "", {}, ""},
        {"xyz", "", {"xyz"}, "xyz"},
        {"0", "", {"0"}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Codes);
        // A new image for each row, so that no modality or sub from the row before can make this
        // one pass.
        std::unique_ptr<TObImageData> image = TObImageData::Create();
        TDbImage2DMapPv::ToothCodesToModality(c.Codes, *image);
        EXPECT_EQ(c.Modality, image->GetImageMeta().GetModality());
        EXPECT_EQ(c.Subs, Subs(*image));
        // Works from the image alone, so a token that was lost on the way in shows up here as
        // missing text.
        EXPECT_EQ(c.Back, TDbImage2DMapPv::ModalityToToothCodes(*image));
    }
}

// Byte i holds i modulo 256. The blocks asked for here have at most 200 bytes, so their bytes all
// differ and a copy from a wrong offset is noticed.
IntfPtr<IHvxMemory> Bytes(size_t size)
{
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    memory->SetSize(static_cast<int32_t>(size));
    for (size_t i = 0; i < size; ++i) static_cast<uint8_t*>(memory->GetData())[i] = uint8_t(i);
    return memory;
}

TEST_F(ValueMaps, AnnotationValuesFromAnotherSiteAreTakenByTheirRealSize)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    // The curve block has 192 bytes. One byte less must be ignored as a whole, eight bytes more
    // must be cut.
    for (const size_t size : {size_t(191), size_t(200)}) {
        IntfPtr<IPersistentValues> endo = values->AddValuesItem();
        endo->SetInteger("AiFieldType", AnnotKindEndoFile);
        endo->SetMemory("AiEndoPoints", Bytes(size).get());
        endo->SetCardinal("AiLineColor", 0x00FF00);
    }
    // No colour, and a type no item has: the first gets the state colour, the second is skipped.
    values->AddValuesItem()->SetInteger("AiFieldType", AnnotKindCDot);
    // Five value items go in and four annotations come out, because this one is dropped. The line
    // sequence is therefore the fifth value but annotation 3 below.
    values->AddValuesItem()->SetInteger("AiFieldType", 999);
    // A line block that is not a whole number of points.
    IntfPtr<IPersistentValues> sequence = values->AddValuesItem();
    sequence->SetInteger("AiFieldType", AnnotKindLineSeq);
    // 29 bytes at 8 bytes a point are three whole points; the last 5 bytes are dropped.
    sequence->SetMemory("AiLineSeqLines", Bytes(8 * 3 + 5).get());

    TAnnotations list;
    TPerValAnnotationsConvertor::ValuesToAnnotations(*values, list);
    // ASSERT, because the items are read by index from here on.
    ASSERT_EQ(4, list.GetCount());
    // A dynamic_cast to a reference throws when the class is another one, so these casts also
    // check which class the field type produced.
    auto& shortCurve = dynamic_cast<TAiEndoFile&>(list.Item(0));
    auto& longCurve = dynamic_cast<TAiEndoFile&>(list.Item(1));
    // A newly built curve supplies the default control points. The short block must leave exactly
    // these, not a partly overwritten set.
    const auto untouched = TBezCurve(3).GetControlBlock();
    EXPECT_EQ(untouched, shortCurve.GetControlPoints());  // 191 bytes: ignored
    const auto taken = longCurve.GetControlPoints();      // 200 bytes: the first 192
    for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(uint8_t(i), taken[i]) << i;
    EXPECT_EQ(0x00FF00u, longCurve.Color);
    EXPECT_EQ(AnnotNoColor, list.Item(2).Color);
    EXPECT_EQ(AnnotKindCDot, list.Item(2).GetKind());
    EXPECT_EQ(3, dynamic_cast<TAiLineSeq&>(list.Item(3)).GetVertexCount());

    // And back: the curve block is written whole.
    IntfPtr<IPersistentValues> again = PvFactory().CreateValues(std::string());
    // Written into a new list, so nothing that came in can be mistaken for something written out.
    TPerValAnnotationsConvertor::AnnotationsToValues(list, *again);
    ASSERT_EQ(4, again->GetCount());
    // This curve came in with 200 bytes; the 8 surplus bytes are not passed on.
    EXPECT_EQ(192, again->GetValuesAt(1, false)->GetMemory("AiEndoPoints")->GetSize());
    EXPECT_EQ(AnnotNoColor, again->GetValuesAt(2, false)->GetCardinal("AiLineColor", 0));
}

// An 8-bit gray DIB of 6 x 4 pixels as a blob.
TDbImageBlob GrayDibBlob(size_t& size)
{
    TDbImageBlob blob;
    // The call also sets size to the byte count of the DIB, so Size and the block agree. The
    // caller has to free the handle, and copies of the blob struct share it.
    blob.Handle = DibCreateGrayHandle(6, 4, 8, size);
    blob.Size = static_cast<int32_t>(size);
    blob.Format = BlobFormatDib;
    blob.Kind = DbBlobImage;
    return blob;
}

TEST_F(ValueMaps, DibBlobsAreCheckedAgainstTheirBytes)
{
    size_t size = 0;
    TDbImageBlob blob = GrayDibBlob(size);
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    // The intact blob goes first. It shows that the refusals below come from the altered size and
    // header, not from the DIB itself.
    TDbImage2DMapPv::BlobToCore(blob, *core);
    ASSERT_TRUE(core->GetIppBuffer());
    EXPECT_EQ((TPoint{6, 4}), core->GetIppBuffer()->GetDimensions());

    // A size beyond the block, and a header promising more rows than the bytes hold.
    TDbImageBlob overstated = blob;
    // Only the claimed size differs; the copy uses the same handle, which is therefore freed once
    // at the end.
    overstated.Size = static_cast<int32_t>(size + 100);
    EXPECT_THROW(TDbImage2DMapPv::BlobToCore(overstated, *core), Exception);
    // The core still held the 6 x 4 image from the first conversion. A refused blob must leave it
    // empty, not showing the earlier picture.
    EXPECT_FALSE(core->HasData());
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(blob.Handle));
    // 4000 rows of 8 bytes would need 32000 bytes of pixels, while the block holds 4 rows, which
    // is 32.
    header->biHeight = 4000;
    GlobalUnlock(blob.Handle);
    EXPECT_THROW(TDbImage2DMapPv::BlobToCore(blob, *core), Exception);
    EXPECT_FALSE(core->HasData());
    GlobalFree(blob.Handle);
}

// What a peer receives for a stored 8-bit gray image: the pixel buffer's stream form (format,
// width, height, step, then the rows bottom-up) holding the stored rows as they are, the bitmap's
// row padding not carried and the buffer's own padding zero.
TEST_F(ValueMaps, AStoredGrayDibTravelsAsItsOwnRows)
{
    size_t size = 0;
    TDbImageBlob blob = GrayDibBlob(size);
    void* dib = GlobalLock(blob.Handle);
    auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
    const int64_t rowBytes = DibRowBytes(dib);
    // Bitmap rows are padded to a multiple of four bytes: 6 pixels of one byte make a row of 8,
    // with 2 bytes of padding.
    ASSERT_EQ(8, rowBytes);
    // Pixels get i * 37 + 5 cut to a byte, so row 0 starts 5, 42, 79; bytes 6 and 7 of each row
    // get 0xEE. Padding carried into the stream would fail the zero check in the last loop.
    for (int64_t i = 0; i < rowBytes * 4; ++i) bits[i] = i % rowBytes < 6 ? static_cast<uint8_t>(i * 37 + 5) : 0xEE;
    // Copied under the lock, because the pointer ends with it and the handle is gone before the
    // rows are compared.
    const std::vector<uint8_t> stored(bits, bits + rowBytes * 4);
    GlobalUnlock(blob.Handle);

    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    TDbImage2DMapPv::BlobToCore(blob, *core);
    // Freed before the core is used, so the core must hold pixels of its own.
    GlobalFree(blob.Handle);
    ASSERT_TRUE(core->GetIppBuffer());
    TMemoryStream wire;
    core->GetIppBuffer()->WriteToStream(wire);
    int32_t header[4] = {};
    ASSERT_GE(wire.Size(), int64_t(sizeof header));
    std::memcpy(header, wire.Memory(), sizeof header);
    EXPECT_EQ(IppFormat8uC1, header[0]);
    EXPECT_EQ(6, header[1]);
    EXPECT_EQ(4, header[2]);
    const int32_t step = header[3];
    // The buffer chooses its own step, so it has only a lower bound. The length must then fit
    // exactly: a step of 8, for example, means 16 + 4 * 8 = 48 bytes. Both checks stop the test
    // before the loop could read past the stream.
    ASSERT_GE(step, 6);
    ASSERT_EQ(int64_t(sizeof header) + 4 * step, wire.Size());
    const auto* rows = static_cast<const uint8_t*>(wire.Memory()) + sizeof header;
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        // Each side is walked with its own row length, and row y is compared with row y: the rows
        // are not turned over on the way.
        EXPECT_EQ(0, std::memcmp(rows + y * step, stored.data() + y * rowBytes, 6));
        for (int x = 6; x < step; ++x) EXPECT_EQ(0, rows[y * step + x]) << x;
    }
}

TEST_F(ValueMaps, ImageCoresBecomeBlobsOfTheirFormat)
{
    size_t size = 0;
    TDbImageBlob blob = GrayDibBlob(size);
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    TDbImage2DMapPv::BlobToCore(blob, *core);
    GlobalFree(blob.Handle);
    TDbImageBlob thumbnail;
    // With true the same DIB is written under the thumbnail format code; its byte count stays that
    // of the source.
    TDbImage2DMapPv::CoreToBlob(*core, true, thumbnail);
    EXPECT_EQ(BlobFormatThumbnailDib, thumbnail.Format);
    EXPECT_EQ(static_cast<int32_t>(size), thumbnail.Size);
    // The conversion gave out a handle of its own, which the caller has to free; the source blob
    // was freed before.
    GlobalFree(thumbnail.Handle);

    // Encoded blobs become cores of their format with their bytes; JPEG 2000 under either code.
    const struct {
        int32_t Format;
        const char* Core;
    } encoded[] = {{1, "Jpeg"}, {3, "Zip"}, {4, "Jpeg2k"}, {5, "Hdp"}, {6, "Jpeg2k"}, {7, "Ipp"}};
    for (const auto& c : encoded) {
        SCOPED_TRACE(c.Format);
        TDbImageBlob bytes;
        bytes.Handle = GlobalAlloc(GMEM_MOVEABLE, 12);
        // The filler is no real JPEG or Zip data. The rows pass only because the conversion takes
        // the bytes without decoding them.
        std::memset(GlobalLock(bytes.Handle), 0x5A, 12);
        GlobalUnlock(bytes.Handle);
        bytes.Size = 12;
        bytes.Format = c.Format;
        std::unique_ptr<TImageDataCore> encodedCore = TImageDataCore::Create();
        TDbImage2DMapPv::BlobToCore(bytes, *encodedCore);
        GlobalFree(bytes.Handle);
        EXPECT_EQ(c.Core, encodedCore->GetFormat());
        IntfPtr<IHvxMemoryRtl> held = encodedCore->GetByteBuffer();
        // Format 7 is the exception: its core is named Ipp but keeps no encoded bytes, so the byte
        // buffer is absent or empty. The other formats must hold all 12.
        EXPECT_EQ(c.Format == 7 ? 0 : 12, held ? held->GetSize() : 0);
    }

    // A format the database does not store gives an empty DIB record.
    core->FormatChangeAllowed = true;
    core->InitPng();
    core->SetBuffer(Bytes(10).get());
    TDbImageBlob png;
    TDbImage2DMapPv::CoreToBlob(*core, false, png);
    // No handle was made, so there is nothing to free.
    EXPECT_EQ(nullptr, png.Handle);
    EXPECT_EQ(BlobFormatDib, png.Format);
}

TEST_F(ValueMaps, DeletedImageListsAreReadWithEitherSeparatorAndWrittenWithOne)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    // Comma and semicolon both separate, and the blank after the comma is trimmed: item 1 is "b",
    // not " b".
    TDeletedImagesMapPv::TextToValues("a, b;c", *values);
    ASSERT_EQ(3, values->GetCount());
    EXPECT_EQ("b", values->GetStringAt(1, ""));
    EXPECT_EQ("a;b;c", TDeletedImagesMapPv::ValuesToText(*values));
    // An item that an older peer sent joined with commas is split as well.
    values->Clear();
    // Two items but three GUIDs: the comma inside this one is turned into the single separator
    // when the text is built.
    values->AddStringItem("{1},{2}");
    values->AddStringItem("{3}");
    EXPECT_EQ("{1};{2};{3}", TDeletedImagesMapPv::ValuesToText(*values));
}

TEST_F(ValueMaps, PatientRecordsFromTheStorageLayer)
{
    TReplicationV1PatientInfo gone;
    // A default record stands for a patient that does not exist. The Patient and Images values
    // must then be left out altogether, not sent empty.
    std::unique_ptr<TReplicatePatientInfoExt> info = TReplicationV1PatientInfoMapPv::ReplicationV1InfoToPatientInfo(gone);
    EXPECT_FALSE(info->GetPatientExists());
    EXPECT_FALSE(info->Values()->HasValue("Patient"));
    EXPECT_FALSE(info->Values()->HasValue("Images"));

    TReplicationV1PatientInfo present;
    present.PatientExists = true;
    present.Patient.Data().DeletedPhotos.SetIdsText("x,y");
    present.Images.Add(PadIdKey20("v3"), 77, "{G}", 45000.5);
    info = TReplicationV1PatientInfoMapPv::ReplicationV1InfoToPatientInfo(present);
    EXPECT_TRUE(info->GetPatientExists());
    EXPECT_EQ(2, info->GetDeletedImages()->GetCount());
    ASSERT_EQ(1, info->GetImageCount());
    // The lookup goes by GUID and returns the key in the padded form in which it was added.
    EXPECT_EQ(PadIdKey20("v3"), info->FindImageInfo("{G}"));

    // A clinic link that is not a number becomes clinic 1.
    std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
    patient->SetDentistLink("x");
    EXPECT_EQ(1, TDbPatientMapPv::PatientToDbPatient(*patient->Values())->Data().DentistID);
    // Without saved views the last view gets split type 6.
    EXPECT_EQ(6, TDbPatientMapPv::PatientToDbPatient(*patient->Values())->Data().LastView.SplitType);
}

// Every item kind that carries values of its own comes back from its values as it went.
TEST_F(ValueMaps, AnnotationItemsTravelAsValuesAndBack)
{
    // The checks below use these positions: 0 angle, 1 implant angle, 2 dot, 3 tomo line, 4 line
    // sequence, 5 parametric implant, 6 free implant. An item put in between shifts them all.
    TAnnotations list;
    auto angle = std::make_unique<TAiAngle>(&list, 10, 20);
    angle->Locked = true;
    angle->Text = "Winkel ä";
    angle->LineWidth = 3;
    // The move gives the item to the list and leaves the local pointer null, so its fields are set
    // before.
    list.AddItem(std::move(angle));
    auto implantAngle = std::make_unique<TAiImplantAngle>(&list, 5, 6);
    implantAngle->Swapped = true;
    list.AddItem(std::move(implantAngle));
    list.AddItem(std::make_unique<TAiCDot>(&list, "B", 2, TPoint{7, 8}));
    auto tomo = std::make_unique<TAiPctTomoLine>(&list, 1, 2, 30, 40);
    auto slice = std::make_unique<TTomoRef>();
    // One letter, 17 blanks and two digits make a key of 20 characters; the blanks have to survive
    // the trip.
    slice->PhotoID = "v" + std::string(17, ' ') + "42";
    slice->TomoCode = 5;
    slice->StepSize = 0.25;
    tomo->AddMarkedSlice(std::move(slice));
    list.AddItem(std::move(tomo));
    auto sequence = std::make_unique<TAiLineSeq>(&list, 1, 1);
    sequence->AddPoint({5, 9});
    sequence->FileEndIndex = 1;
    sequence->RealLength = 21.5;
    list.AddItem(std::move(sequence));
    auto implant = std::make_unique<TAiImplant>(&list, 12.5, 30.25, std::make_unique<TImplantItem>(1), 15);
    implant->ImplantItem->Name = "Bone level";
    implant->ImplantItem->CollarKind = 2;
    implant->ImplantItem->ApexHeight = 1.5;
    implant->ImplantItem->WidthTop = 3.5;
    // Called after the measurements are set, so that the outline sent belongs to them and can be
    // compared with the rebuilt one.
    implant->ImplantItem->BuildDefaultSegments();
    list.AddItem(std::move(implant));
    // A free implant: its outline travels as points of whole millimetres.
    auto freeImplant = std::make_unique<TAiImplant>(&list, 1, 2, std::make_unique<TImplantItem>(0), 0);
    auto outline = std::make_unique<TImpSegment>();
    outline->AddPoint({-2, 4});
    // 2.4 is there to be rounded: it returns as 2, while the whole numbers return unchanged.
    outline->AddPoint({2.4, -4});
    outline->FillColor = 0x123456;
    freeImplant->ImplantItem->AddSegment(std::move(outline));
    list.AddItem(std::move(freeImplant));

    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    TPerValAnnotationsConvertor::AnnotationsToValues(list, *values);
    // A round trip cannot notice a layout that changed on both ways alike. The fixed sizes here
    // and on the next line can.
    EXPECT_EQ(24, values->GetValuesAt(0, false)->GetMemory("AiAnglePoints")->GetSize());
    EXPECT_EQ(29, values->GetValuesAt(5, false)->GetMemory("AiImplantFixedProps")->GetSize());
    TAnnotations back;
    TPerValAnnotationsConvertor::ValuesToAnnotations(*values, back);
    ASSERT_EQ(list.GetCount(), back.GetCount());
    // The fields that all items share are compared in one loop; what belongs to a single kind
    // follows below.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Item(i).GetKind(), back.Item(i).GetKind());
        EXPECT_EQ(list.Item(i).Locked, back.Item(i).Locked);
        EXPECT_EQ(list.Item(i).Text, back.Item(i).Text);
        EXPECT_EQ(list.Item(i).LineWidth, back.Item(i).LineWidth);
    }
    EXPECT_EQ(dynamic_cast<TAiAngle&>(list.Item(0)).Points, dynamic_cast<TAiAngle&>(back.Item(0)).Points);
    TPoint sent[4], got[4];
    dynamic_cast<TAiImplantAngle&>(list.Item(1)).GetImplantAnglePoints(sent);
    dynamic_cast<TAiImplantAngle&>(back.Item(1)).GetImplantAnglePoints(got);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sent[k], got[k]) << k;
    EXPECT_TRUE(dynamic_cast<TAiImplantAngle&>(back.Item(1)).Swapped);
    auto& dot = dynamic_cast<TAiCDot&>(back.Item(2));
    EXPECT_EQ("B", dot.DotText);
    EXPECT_EQ(2, dot.DotType);
    EXPECT_EQ((TPoint{7, 8}), dot.Centre);
    auto& line = dynamic_cast<TAiPctTomoLine&>(back.Item(3));
    ASSERT_EQ(1, line.GetMarkedSliceCount());
    EXPECT_EQ("v" + std::string(17, ' ') + "42", line.GetMarkedSlice(0)->PhotoID);
    EXPECT_EQ(5, line.GetMarkedSlice(0)->TomoCode);
    EXPECT_EQ(0.25, line.GetMarkedSlice(0)->StepSize);
    EXPECT_EQ(dynamic_cast<TAiPctTomoLine&>(list.Item(3)).P2, line.P2);
    auto& backSequence = dynamic_cast<TAiLineSeq&>(back.Item(4));
    EXPECT_EQ(dynamic_cast<TAiLineSeq&>(list.Item(4)).Vertices, backSequence.Vertices);
    EXPECT_EQ(1, backSequence.FileEndIndex);
    EXPECT_EQ(21.5, backSequence.RealLength);
    auto& backImplant = dynamic_cast<TAiImplant&>(back.Item(5));
    EXPECT_EQ(12.5, backImplant.Centre.X);
    EXPECT_EQ(15, backImplant.Angle);
    ASSERT_TRUE(backImplant.ImplantItem);
    EXPECT_EQ(1, backImplant.ImplantItem->Mode);
    EXPECT_EQ("Bone level", backImplant.ImplantItem->Name);
    EXPECT_EQ(2, backImplant.ImplantItem->CollarKind);
    EXPECT_EQ(1.5, backImplant.ImplantItem->ApexHeight);
    // The parametric outline is rebuilt exactly, not from the rounded points.
    auto& sentImplant = dynamic_cast<TAiImplant&>(list.Item(5));
    // The counts are asserted first because the loop indexes both outlines by the same number.
    ASSERT_EQ(sentImplant.ImplantItem->GetSegmentCount(), backImplant.ImplantItem->GetSegmentCount());
    for (int32_t i = 0; i < sentImplant.ImplantItem->GetSegmentCount(); ++i)
        EXPECT_EQ(sentImplant.ImplantItem->Segment(i).Points, backImplant.ImplantItem->Segment(i).Points) << i;
    auto& backFree = dynamic_cast<TAiImplant&>(back.Item(6));
    ASSERT_EQ(1, backFree.ImplantItem->GetSegmentCount());
    EXPECT_EQ((std::vector<TImpPoint>{{-2, 4}, {2, -4}}), backFree.ImplantItem->Segment(0).Points);
    EXPECT_EQ(0x123456, backFree.ImplantItem->Segment(0).FillColor);
}

// An outline read from another site may hold any double; it travels clamped to the point range.
TEST_F(ValueMaps, AFreeImplantsOutlineBeyondThePointRangeTravelsClamped)
{
    TAnnotations list;
    auto implant = std::make_unique<TAiImplant>(&list, 1, 2, std::make_unique<TImplantItem>(0), 0);
    auto outline = std::make_unique<TImpSegment>();
    // Both numbers lie far outside the 32-bit range, where a plain conversion from double to int
    // is undefined in C++.
    outline->AddPoint({-1e20, 1e300});
    outline->AddPoint({std::numeric_limits<double>::quiet_NaN(), 3});
    implant->ImplantItem->AddSegment(std::move(outline));
    list.AddItem(std::move(implant));

    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    TPerValAnnotationsConvertor::AnnotationsToValues(list, *values);
    TAnnotations back;
    TPerValAnnotationsConvertor::ValuesToAnnotations(*values, back);
    ASSERT_EQ(1, back.GetCount());
    const auto& points = dynamic_cast<TAiImplant&>(back.Item(0)).ImplantItem->Segment(0).Points;
    // A double holds every 32-bit integer exactly, so the comparison below needs no tolerance.
    constexpr double low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    // -1e20 ends at the lower bound and 1e300 at the upper one. NaN, which is neither below nor
    // above anything, also comes out as the upper bound, and 3 stays 3.
    EXPECT_EQ((std::vector<TImpPoint>{{low, high}, {high, 3}}), points);
}

TEST_F(ValueMaps, AnalysisStateTravelsAsValuesAndBack)
{
    TSecondOpinionData data;
    data.State = TSecondOpinionDataState::sodastImageAnalysisCached;
    data.LastCommand = TSecondOpinionCommand::soCmdGetImage;
    data.RequestID = "req-1";
    // Half a day is added, so the text form must read 12:00:00.
    data.LastCmdTm = EncodeDate(2024, 3, 5) + 0.5;
    data.GetImgResponseCode = 200;
    data.ImgResponseBson = {9, 8, 7};
    data.NewOrientation = 3;
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    TPerValSecondOpinionDataConvertor::DataToValues(data, *values);
    // State and command travel under their identifiers, not their numbers. Renaming an enumerator
    // therefore changes what a peer has to understand.
    EXPECT_EQ("sodastImageAnalysisCached", values->GetString("state", ""));
    EXPECT_EQ("soCmdGetImage", values->GetString("last_command", ""));
    EXPECT_EQ("2024-03-05 12:00:00", values->GetString("last_cmd_end_time", ""));
    // A time of 0 is written as an empty text. The default "x" tells such an empty text from a
    // value that is missing.
    EXPECT_EQ("", values->GetString("valid_until_time", "x"));
    TSecondOpinionData back;
    TPerValSecondOpinionDataConvertor::ValuesToData(*values, back);
    EXPECT_EQ(data.State, back.State);
    EXPECT_EQ(data.LastCommand, back.LastCommand);
    EXPECT_EQ(data.RequestID, back.RequestID);
    EXPECT_DOUBLE_EQ(data.LastCmdTm, back.LastCmdTm);
    EXPECT_EQ(0, back.ValidUntilTm);
    EXPECT_EQ(200, back.GetImgResponseCode);
    EXPECT_EQ(data.ImgResponseBson, back.ImgResponseBson);
    EXPECT_EQ(3, back.NewOrientation);

    // A state text that names no identifier leaves the state as it was; no block clears it.
    values->SetString("state", "sodastSomethingNew");
    values->Remove("get_img_resp_bson");
    // The same object is filled a second time, which shows that the fields differ: an unknown
    // state keeps the old one, a missing block empties the bytes.
    TPerValSecondOpinionDataConvertor::ValuesToData(*values, back);
    EXPECT_EQ(TSecondOpinionDataState::sodastImageAnalysisCached, back.State);
    EXPECT_TRUE(back.ImgResponseBson.empty());
}

TEST_F(ValueMaps, CompareListsKeepOneEntryPerSideAndGuid)
{
    TImagesCompareList images(2);
    // The first request creates the entry, later ones return the same object. The reference stays
    // in use while another GUID is added, so entries must not move when the list grows.
    TImageCompare& local = images.GetEntry("{abc}", 0);
    local.Present = true;
    TImageCompare& server = images.GetEntry("{ABC}", 1);
    ASSERT_EQ(2, images.Count());  // GUIDs differing in case are two images
    EXPECT_FALSE(server.Present);
    EXPECT_EQ(&local, &images.GetEntry("{abc}", 0));
    TImageCompareList& first = images.GetItem(0);
    EXPECT_EQ(2, first.Count());
    // Side 1 was never asked for under this GUID, yet its entry exists: a list has one entry per
    // side, with Present false until it is set.
    EXPECT_FALSE(first.GetItem(1).Present);
    EXPECT_EQ(0, first.IndexOf(&local));
    // An entry of another GUID's list is not found here, although both sit in the same outer list.
    EXPECT_EQ(-1, first.IndexOf(&server));
    EXPECT_THROW(images.GetEntry("{abc}", 2), EListError);
    // Takes away the list that local and first refer to; neither may be used after this line.
    images.Delete(0);
    EXPECT_EQ("{ABC}", images.GetItem(0).ImageGuid);
    // A deleted image's GUID starts a new list after the others.
    TImageCompare& again = images.GetEntry("{abc}", 0);
    ASSERT_EQ(2, images.Count());
    EXPECT_EQ("{abc}", images.GetItem(1).ImageGuid);
    // The deleted entry had Present set, so false shows that this is a new one.
    EXPECT_FALSE(again.Present);
    EXPECT_EQ(&again, &images.GetEntry("{abc}", 0));
}

}  // namespace
}  // namespace orbenta
