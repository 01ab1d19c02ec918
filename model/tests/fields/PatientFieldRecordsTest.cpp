/*
 * Checks the records that hold a patient's views and time ranges, the transport records of
 * patients and clinics, and the storage blob for deleted images and veterinary fields. Objects are
 * filled, written through TObFldObjects into memory and read into fresh objects, some preset with
 * values that show whether a read clears, replaces or keeps them. Hand-built TFieldBytes records
 * cover old headers, unknown kinds and damage. Transport readers need the header mode set and the
 * outer header consumed first, while ReadPatientExt and ReadPatientStorage are given a stream at
 * its start.
 */
#include <gtest/gtest.h>

#include "model/fields/CompoundFile.h"
#include "model/fields/FldObjects.h"
#include "model/storage_api/RecordContexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::BytesOf;
using testing_support::StreamOf;
using testing_support::TDialogRecorder;
using testing_support::TFieldBytes;

TFieldContext PatientContext() { return MakeIntf<TPatientLinkContext>(3, "P7"); }

// The 336 bytes of sixteen id slots: each a length byte and 20 characters.
TFieldBytes IdSlots(const std::vector<std::string>& storedIds)
{
    TFieldBytes slots;
    for (size_t i = 0; i < 16; ++i) {
        // Slots without an id are an empty string, a length byte of 0 and 20 zero bytes, which
        // gives 16 times 21, or 336. An id may have at most 20 characters: beyond that the
        // unsigned 20 - id.size() would wrap to a huge count.
        const std::string id = i < storedIds.size() ? storedIds[i] : "";
        slots.Short(id).Zeros(20 - id.size());
    }
    return slots;
}

void SetLastView(TDbPatient& patient)
{
    TImgViewRecord& view = patient.Data().LastView;
    view.SplitType = 3;
    view.SelectedIndex = -2;
    // One id with a leading "v" and one without, because the two are padded differently when
    // stored.
    view.ImageIds[0] = "v12";
    view.ImageIds[1] = "ABC";
}

TEST(PatientExtRecordTest, PlainPatientWritesOnlyTheLastView)
{
    TDbPatient patient;
    SetLastView(patient);
    TMemoryStream memory;
    TObFldObjects stream(memory, nullptr, false);
    stream.WritePatientExt(PatientContext(), patient);

    // Ids are padded with spaces to the full 20 characters. A leading "v" stays in front with the
    // spaces after it, so "v12" becomes "v", 17 spaces and "12", while "ABC" gets its 17 spaces in
    // front.
    TFieldBytes payload;
    payload.Leaf(801, TFieldBytes().U8(3))
        .Leaf(802, TFieldBytes().I16(-2))
        .Leaf(803, IdSlots({"v" + std::string(17, ' ') + "12", std::string(17, ' ') + "ABC"}));
    EXPECT_EQ(TFieldBytes().Record(806, payload).Bytes, BytesOf(memory));

    TDbPatient read;
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    EXPECT_TRUE(reader.ReadPatientExt(PatientContext(), read));
    // Comparing the whole view shows that the padding is taken out again on reading.
    EXPECT_EQ(patient.Data().LastView, read.Data().LastView);
}

TEST(PatientExtRecordTest, ViewsRangesAndChildStatusRoundTrip)
{
    TDbPatient patient;
    SetLastView(patient);
    TPatientData& data = patient.Data();
    data.LastViewIx = 1;
    for (const char* name : {"Front", "Molars"}) {
        ISavedImgView* view = patient.AddSavedView();
        view->SetName(name);
        view->GetViewData()->SplitType = 5;
        // 70000 does not fit in 16 bits, the width that field 802 gives the index of the last
        // view.
        view->GetViewData()->SelectedIndex = 70000;  // the saved block keeps 32 bits
        // The last of the sixteen slots, with an id of 19 characters, tests the far end of the id
        // array and nearly its full width.
        view->GetViewData()->ImageIds[15] = "v123456789012345678";
    }
    // The current range is chosen before the ranges exist, and adding them does not change it: the
    // index 1 is what comes back after the read.
    data.XrTimeRanges.SetCurRangeIx(1);
    for (int i = 0; i < 2; ++i) {
        ITimeRangeItem* range = data.XrTimeRanges.Add();
        range->SetRangeName(i == 0 ? "2019" : "2020");
        range->SetRangeBegin(EncodeDate(2019 + i, 1, 1));
        range->SetRangeEnd(EncodeDate(2019 + i, 12, 31));
    }
    // This list gets a single range, so the counts 2 and 1 after reading reveal whether the two
    // lists were mixed up.
    data.IoTimeRanges.Add()->SetRangeName("all");
    data.ShowChildStatus = true;

    TMemoryStream memory;
    TObFldObjects stream(memory, nullptr, false);
    stream.WritePatientExt(PatientContext(), patient);

    TDbPatient read;
    // Neither the 1 of the written patient nor this 5 may survive, since the reader is expected to
    // set -1.
    read.Data().LastViewIx = 5;
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    ASSERT_TRUE(reader.ReadPatientExt(PatientContext(), read));
    const TPatientData& got = read.Data();
    EXPECT_EQ(-1, got.LastViewIx);  // whatever the record holds
    EXPECT_EQ(data.LastView, got.LastView);
    ASSERT_EQ(2, read.GetSavedViewCount());
    EXPECT_EQ("Molars", got.SavedViews.Item(1).Name);
    EXPECT_EQ(data.SavedViews.Item(1).View, got.SavedViews.Item(1).View);
    ASSERT_EQ(2, got.XrTimeRanges.Count());
    EXPECT_EQ(1, got.XrTimeRanges.CurRangeIx);
    EXPECT_EQ("2020", got.XrTimeRanges.Item(1).RangeName);
    EXPECT_DOUBLE_EQ(EncodeDate(2020, 12, 31), got.XrTimeRanges.Item(1).RangeEnd);
    ASSERT_EQ(1, got.IoTimeRanges.Count());
    EXPECT_EQ("all", got.IoTimeRanges.Item(0).RangeName);
    EXPECT_TRUE(got.ShowChildStatus);
}

TEST(PatientExtRecordTest, OldHeaderModeRecordReads)
{
    TFieldBytes payload;
    payload.OldLeaf(801, TFieldBytes().U8(2))
        .OldLeaf(802, TFieldBytes().I16(4))
        .OldLeaf(803, IdSlots({"v" + std::string(18, ' ') + "9"}))
        .OldLeaf(721, TFieldBytes().U8(1));
    TDbPatient read;
    TObFldObjects reader(StreamOf(TFieldBytes().Record(800, payload).Bytes), nullptr, false);
    EXPECT_TRUE(reader.ReadPatientExt(PatientContext(), read));
    // The reader itself switched to the old mode on meeting record 800, and the mode stays set
    // after the call.
    EXPECT_EQ(TFieldHeaderMode::Old, reader.FieldHeaderMode);
    EXPECT_EQ(2, read.Data().LastView.SplitType);
    EXPECT_EQ(4, read.Data().LastView.SelectedIndex);
    EXPECT_EQ("v9", read.Data().LastView.ImageIds[0]);
    EXPECT_TRUE(read.Data().ShowChildStatus);
}

TEST(PatientExtRecordTest, BlobsThatAreNotOneWholeRecord)
{
    TDbPatient patient;
    SetLastView(patient);
    TMemoryStream memory;
    TObFldObjects(memory, nullptr, false).WritePatientExt(PatientContext(), patient);
    std::vector<uint8_t> trailing = BytesOf(memory);
    trailing.push_back(0);
    const std::vector<uint8_t> otherId = TFieldBytes().Record(1101, TFieldBytes()).Bytes;

    // Each of these blobs makes the read return false, but with different traces. An empty blob or
    // a whole record with another id leaves the view as it was. Trailing or too few bytes mark it
    // with split type 6 and index -1, and a record that claims to run past the blob also brings up
    // an error.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool damaged;  // last view marked, otherwise unchanged
        bool errorShown;
    } cases[] = {
        {"one trailing byte", trailing, true, false},
        {"empty blob", {}, false, false},
        {"another record", otherId, false, false},
        {"a few bytes", {1, 2, 3}, true, false},
        {"record end beyond the blob", TFieldBytes().Header(99, 806).Bytes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogRecorder dialogs;
        TDbPatient read;
        read.Data().LastView.SplitType = 2;
        // The starting values 2 and 1 differ from the marks 6 and -1, so an untouched view can be
        // told from a marked one.
        read.Data().LastView.SelectedIndex = 1;
        TObFldObjects reader(StreamOf(c.bytes), nullptr, false);
        EXPECT_FALSE(reader.ReadPatientExt(PatientContext(), read));
        EXPECT_EQ(c.damaged ? 6 : 2, read.Data().LastView.SplitType);
        EXPECT_EQ(c.damaged ? -1 : 1, read.Data().LastView.SelectedIndex);
        ASSERT_EQ(c.errorShown ? 1u : 0u, dialogs.Shown.size());
        if (c.errorShown) {
            EXPECT_EQ(TMsgDlgType::mtError, dialogs.Shown[0].Type);
            EXPECT_EQ(0u, dialogs.Shown[0].Text.find("Unexpected error: unable to read patextendrec:\r\n\r\n"));
        }
    }
}

TEST(PatientExtRecordTest, UnknownTimeRangeKindSkipsTheWholeList)
{
    TFieldBytes badList;
    // The first number of a list is its kind. 1 leads to IoTimeRanges, and 2 is unknown, so the
    // range named "lost" ends up in neither list.
    badList.I32(2).I32(0).Record(1101, TFieldBytes().Leaf(1200, TFieldBytes().Short("lost")));
    TFieldBytes goodList;
    goodList.I32(1).I32(0).Record(1101, TFieldBytes().Leaf(1200, TFieldBytes().Short("kept")));
    TFieldBytes payload;
    // The good list comes second to show that the reader steps over the whole bad one and finds
    // the next header.
    payload.Record(1100, badList).Record(1100, goodList);

    TDialogRecorder dialogs(mrOk);
    TDbPatient read;
    TObFldObjects reader(StreamOf(TFieldBytes().Record(806, payload).Bytes), nullptr, true);
    // An unknown kind is reported but does not make the read fail.
    EXPECT_TRUE(reader.ReadPatientExt(PatientContext(), read));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("Unknown field type in data: 'TRLIST / 1100' (Unknown timerange type 2)", dialogs.Shown[0].Text);
    EXPECT_EQ(0, read.Data().XrTimeRanges.Count());
    ASSERT_EQ(1, read.Data().IoTimeRanges.Count());
    EXPECT_EQ("kept", read.Data().IoTimeRanges.Item(0).RangeName);
}

TEST(PatientRecordTest, RoundTripThroughTheTransportRecord)
{
    TDbPatient patient;
    TPatientData& data = patient.Data();
    data.PatientSrcID = "v12";
    data.SrcPatientID = "S-1";
    data.FirstName = "Jan";
    // The comma belongs to the name and must not split it.
    data.LastName = "Berg, van der";
    data.Ssn = "123";
    data.OrderNumber = "O-9";
    data.Street = "Main 1";
    data.Zip = "1234";
    data.City = "Town";
    data.Country = "NL";
    data.Telephone = "555";
    data.Fax = "556";
    data.Email = "a@b.c";
    data.BirthDate = EncodeDate(1970, 5, 6);
    data.Gender = "F";
    data.Notes = "line 1\nline 2";
    data.Diagnose = "caries";
    data.StatusIndex = 4;
    // A long run of identical characters shows that the mask is not cut short.
    data.ImgStatusMask = std::string(50, '1');
    data.VetDoctor = "Smith";
    data.VetChipNumber = "C-7";
    SetLastView(patient);

    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WritePatientRecord(PatientContext(), patient);

    TDbPatient read;
    // The written patient has no value for this field, and the read must leave it empty instead of
    // keeping the old text.
    read.Data().VetHdNumber = "dropped";
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    const int64_t end = reader.ReadFieldHeader(header);
    EXPECT_EQ(700, header.Id);
    // The outer header is read first because its end is the limit handed to ReadPatientBlob.
    ASSERT_TRUE(reader.ReadPatientBlob(PatientContext(), end, read));
    const TPatientData& got = read.Data();
    EXPECT_EQ("v12", got.PatientSrcID);
    EXPECT_EQ("Berg, van der", got.LastName);
    EXPECT_EQ("a@b.c", got.Email);
    EXPECT_DOUBLE_EQ(data.BirthDate, got.BirthDate);
    EXPECT_EQ("line 1\r\nline 2\r\n", got.Notes);
    // The patient's diagnosis is rebuilt as lines, so even this single line gains a CRLF. The
    // diagnosis of an image comes back as its bare first line.
    EXPECT_EQ("caries\r\n", got.Diagnose);
    EXPECT_EQ(4, got.StatusIndex);
    EXPECT_EQ(data.ImgStatusMask, got.ImgStatusMask);
    EXPECT_EQ("Smith", got.VetDoctor);
    EXPECT_EQ("C-7", got.VetChipNumber);
    EXPECT_EQ("", got.VetHdNumber);
    // The last view is carried in the transport record too.
    EXPECT_EQ(data.LastView, got.LastView);
}

TEST(PatientRecordTest, PaddedIdIsUnpaddedAndMissingStatusReadsAsMinus999)
{
    TFieldBytes payload;
    // The spaces between the "v" and the number are dropped, however many there are short of the
    // full width: this id has 8 characters, not 20.
    payload.Leaf(701, TFieldBytes().Short("v     12"));
    TObFldObjects reader(StreamOf(TFieldBytes().Record(700, payload).Bytes), nullptr, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    const int64_t end = reader.ReadFieldHeader(header);
    TDbPatient read;
    EXPECT_TRUE(reader.ReadPatientBlob(PatientContext(), end, read));
    EXPECT_EQ("v12", read.Data().PatientSrcID);
    // A record without a status field gives -999, which keeps "not stored" apart from a stored
    // status of 0.
    EXPECT_EQ(-999, read.Data().StatusIndex);
}

TEST(ClinicRecordTest, RoundTripThroughTheTransportRecord)
{
    TDbClinic clinic;
    // The reference points into the clinic, so the assignments below change the object that is
    // written.
    TDentistData& data = *clinic.Data();
    data.ClinicName = "Smile";
    data.Description = "Practice";
    data.Email = "a@b.c;d@e.f";
    data.TransportLog = "sent\r\nreceived";
    data.ClinicLocID = 17;
    data.ClinicLocList = "1,2";
    clinic.SetPatientCounter(40);

    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WriteClinicRecord(MakeIntf<TClinicContext>(1), clinic);

    TDbClinic read;
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    const int64_t end = reader.ReadFieldHeader(header);
    EXPECT_EQ(600, header.Id);
    ASSERT_TRUE(reader.ReadClinicBlob(MakeIntf<TClinicContext>(1), end, read));
    EXPECT_EQ("Smile", read.Data()->ClinicName);
    EXPECT_EQ("Practice", read.Data()->Description);
    EXPECT_EQ("a@b.c;d@e.f", read.Data()->Email);
    // The log is stored as lines, so a CRLF is added after the last one.
    EXPECT_EQ("sent\r\nreceived\r\n", read.Data()->TransportLog);
    EXPECT_EQ(17, read.Data()->ClinicLocID);
    EXPECT_EQ("1,2", read.Data()->ClinicLocList);
    EXPECT_EQ(0, read.GetPatientCounter());  // not part of the record
}

std::vector<uint8_t> StorageBlobOf(TDbPatient& patient)
{
    TMemoryStream memory;
    TObFldObjects(memory, nullptr, false).WritePatientStorageBlob(patient);
    return BytesOf(memory);
}

TEST(PatientStorageBlobTest, DeletedImagesGoIntoTheCompoundFile)
{
    TDbPatient patient;
    // Semicolon, comma and space are mixed to show that the list accepts them as separators. The
    // file inside the blob has one id per line, and GetText joins them with semicolons.
    patient.SetDeletedImagesText("v3; v7,v9");
    const std::vector<uint8_t> blob = StorageBlobOf(patient);
    ASSERT_GT(blob.size(), 4u);
    EXPECT_EQ((std::vector<uint8_t>{0xF7, 0x10, 0x20, 0xBD}), std::vector<uint8_t>(blob.begin(), blob.begin() + 4));
    // The compound file starts after the four marker bytes, so they are left out of the text given
    // to its reader.
    const TCompoundFileReader compound(std::string(blob.begin() + 4, blob.end()));
    EXPECT_EQ("v3\r\nv7\r\nv9\r\n", compound.ReadFile("DeletedImages.txt"));
    EXPECT_EQ("", compound.ReadFile("ExtraFields.txt"));

    TDbPatient read;
    read.Data().VetDoctor = "gone";
    TObFldObjects reader(StreamOf(blob), nullptr, false);
    reader.ReadPatientStorage(read);
    EXPECT_EQ("v3;v7;v9", read.Data().DeletedPhotos.GetText());
    // The blob holds no veterinary fields, so reading it clears the doctor set before.
    EXPECT_EQ("", read.Data().VetDoctor);
}

TEST(PatientStorageBlobTest, VeterinaryFieldsRoundTrip)
{
    TDbPatient patient;
    patient.Data().VetNhsbNumber = "N1";
    patient.Data().VetGgwNumber = "G5";
    const std::vector<uint8_t> blob = StorageBlobOf(patient);
    const TCompoundFileReader compound(std::string(blob.begin() + 4, blob.end()));
    // Fields with a value become Name=value lines; the empty ones, such as the doctor, get no
    // line.
    EXPECT_EQ("VetNhsbNumber=N1\r\nVetGgwNumber=G5\r\n", compound.ReadFile("ExtraFields.txt"));

    TDbPatient read;
    read.SetDeletedImagesText("v1");
    TObFldObjects reader(StreamOf(blob), nullptr, false);
    reader.ReadPatientStorage(read);
    EXPECT_EQ("N1", read.Data().VetNhsbNumber);
    EXPECT_EQ("G5", read.Data().VetGgwNumber);
    EXPECT_EQ("", read.Data().DeletedPhotos.GetText());  // an empty file empties the list
}

TEST(PatientStorageBlobTest, NothingToKeepIsFourZeroBytes)
{
    TDbPatient patient;
    const std::vector<uint8_t> blob = StorageBlobOf(patient);
    // The four zero bytes stand in place of the marker, and no compound file follows.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), blob);

    TDbPatient read;
    read.Data().VetDoctor = "gone";
    read.SetDeletedImagesText("v5");
    TObFldObjects reader(StreamOf(blob), nullptr, false);
    reader.ReadPatientStorage(read);
    EXPECT_EQ("", read.Data().VetDoctor);
    // Here the list of deleted images is left alone although the veterinary fields are cleared.
    // The compound form replaces both.
    EXPECT_EQ("v5", read.Data().DeletedPhotos.GetText());
}

TEST(PatientStorageBlobTest, OtherBlobsAreNameValueLines)
{
    TDbPatient read;
    read.SetDeletedImagesText("v5");
    // A blob of plain text without the marker is taken as fields. The lower-case "vetdoctor" shows
    // that names match without regard to case, and the list of deleted images is not touched.
    TObFldObjects reader(StreamOf(TFieldBytes().Text("vetdoctor=Smith\r\nVetChipNumber=12\r\n").Bytes), nullptr, false);
    reader.ReadPatientStorage(read);
    EXPECT_EQ("Smith", read.Data().VetDoctor);
    EXPECT_EQ("12", read.Data().VetChipNumber);
    EXPECT_EQ("v5", read.Data().DeletedPhotos.GetText());

    TDbPatient shortBlob;
    shortBlob.Data().VetDoctor = "gone";
    shortBlob.SetDeletedImagesText("v5");
    // Two bytes are fewer than a marker needs. Both the fields and the list of deleted images end
    // up empty, unlike after the four zero bytes.
    TObFldObjects shortReader(StreamOf({1, 2}), nullptr, false);
    shortReader.ReadPatientStorage(shortBlob);
    EXPECT_EQ("", shortBlob.Data().VetDoctor);
    EXPECT_EQ("", shortBlob.Data().DeletedPhotos.GetText());
}

TEST(PatientStorageBlobTest, DamagedCompoundFileRaises)
{
    TDbPatient read;
    // The right marker commits the reader to the compound form, so the text after it is not tried
    // as name and value lines.
    TObFldObjects reader(StreamOf(TFieldBytes().I32(int32_t(PatientStorageMarker)).Text("not a compound file").Bytes),
                         nullptr, false);
    // The exception reaches the caller here, whereas ReadPatientExt reports a damaged record
    // through its return value and, in one case, a dialog.
    EXPECT_THROW(reader.ReadPatientStorage(read), ECompoundFileError);
}

}  // namespace
}  // namespace orbenta
