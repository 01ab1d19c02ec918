// Every new image goes through one routine: the compression the settings choose, the write through
// the storage controller into a real embedded Firebird database, the patient's list, the windows
// and the link message.
#include "app/images/NewImageStore.h"

#include <gtest/gtest.h>

#include "app/tests/images/ImageStoreTestSupport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "imaging/codecs/DibCompression.h"
#include "model/fields/PocketIndex.h"
#include "model/records/SecondOpinionData.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::imagetest {
namespace {

// ---- compression for storage ---------------------------------------------------------------------

TEST(CompressDibForStorageTest, TheLayoutAndTheSettingChooseTheStoredKind)
{
    struct Case {
        const char* name;
        // A function and not a ready DIB, so each case builds its own and frees it at the end of
        // its turn.
        HGLOBAL (*make)();
        TCompressionSetting setting;
        int32_t kind;  // 0: no data
        bool jpegData;  // bit 0x2000 set
    };
    // The first number of the setting is the mode, the second the quality. JPEG is used for a gray
    // table or 24 bits; a colour table falls back to zlib for both JPEG kinds. JPEG at 100 stores
    // the DIB itself, JPEG 2000 at 100 still compresses, and an unknown mode yields no data.
    const Case cases[] = {
        {"8-bit gray, JPEG 85", [] { return GrayDib(64, 48); }, {1, 85}, StoredFormatJpeg, true},
        {"8-bit colour table, JPEG 85", [] { return GrayDib(64, 48, true); }, {1, 85}, StoredFormatZip, false},
        {"24-bit, JPEG 85", [] { return ColourDib(64, 48); }, {1, 85}, StoredFormatJpeg, true},
        {"8-bit gray, JPEG 100", [] { return GrayDib(64, 48); }, {1, 100}, StoredFormatDib2, false},
        {"24-bit, JPEG 100", [] { return ColourDib(64, 48); }, {1, 100}, StoredFormatDib2, false},
        {"8-bit colour table, none", [] { return GrayDib(64, 48, true); }, {0, 50}, StoredFormatDib2, false},
        {"24-bit, none", [] { return ColourDib(64, 48); }, {0, 0}, StoredFormatDib2, false},
        {"8-bit gray, zlib", [] { return GrayDib(64, 48); }, {2, 80}, StoredFormatZip, false},
        {"24-bit, JPEG 2000 at 100", [] { return ColourDib(64, 48); }, {3, 100}, StoredFormatJpeg2000, false},
        {"8-bit gray, JPEG 2000 at 100", [] { return GrayDib(64, 48); }, {3, 100}, StoredFormatJpeg2000, false},
        {"8-bit colour table, JPEG 2000", [] { return GrayDib(64, 48, true); }, {3, 100}, StoredFormatZip, false},
        {"24-bit, unknown mode", [] { return ColourDib(64, 48); }, {9, 80}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL dib = c.make();
        // A copy of the bytes, because the handle stays the same even if the block behind it were
        // changed.
        const std::string before = BlockBytes(dib);
        // Starts without the JPEG bit, so finding it afterwards proves that the compression set
        // it.
        uint32_t flags = ImageFlagNormalRows;
        const TStoredImageBlock stored = CompressDibForStorage(dib, c.setting, GlobalSize(dib), flags, 1);
        EXPECT_EQ(c.kind, stored.Kind);
        EXPECT_EQ(c.jpegData, (flags & ImageFlagJpegData) != 0);
        EXPECT_EQ(before, BlockBytes(dib)) << "the DIB is left as it was";
        // Both handles are the same block here, so only the GlobalFree at the end of the loop may
        // free it.
        if (c.kind == StoredFormatDib2) {
            EXPECT_EQ(dib, stored.Data) << "the DIB itself is stored";
        }
        if (c.kind != 0 && c.kind != StoredFormatDib2) {
            // What is stored decodes back to the DIB: exactly for the lossless kinds.
            HGLOBAL back = nullptr;
            size_t backSize = 0;
            // Uses the flags as the compression left them, the way a reader would find them beside
            // the stored data.
            ASSERT_TRUE(GetExpandedDib(flags, stored.Data, stored.Size, backSize, stored.Kind, back, true, 1));
            // JPEG may move a byte by up to 12 on these smooth patterns. The other kinds, JPEG
            // 2000 at quality 100 among them, must match exactly.
            const int tolerance = c.kind == StoredFormatJpeg ? 12 : 0;
            EXPECT_LE(MaxDifference(DibPixels(dib), DibPixels(back)), tolerance);
            GlobalFree(back);
            // A compressed kind is a block of its own beside the DIB, so it is freed separately.
            GlobalFree(stored.Data);
        }
        if (c.kind == 0) {
            EXPECT_EQ(nullptr, stored.Data);
        }
        GlobalFree(dib);
    }
}

// ---- pocket index classes and the link message ---------------------------------------------------

TEST(PhotoAddedLinkTest, PocketIndexRangesGiveTheirPageAndClassNumber)
{
    struct Case {
        int32_t index, page, linkClass;
    };
    // Both ends of the ranges are tested. Page and class do not run in step: 20000 gives page 5
    // and class 3, 21000 gives page 3 and class 4. Values outside the ranges, also negative ones,
    // give 0 for both.
    const Case cases[] = {{0, 1, 1},         {9999, 1, 1},      {10000, 2, 2},  {19999, 2, 2},
                          {20000, 5, 3},     {20500, 5, 3},     {21000, 3, 4},  {21999, 3, 4},
                          {22000, 4, 5},     {22999, 4, 5},     {23000, 0, 0},  {-1, 0, 0},
                          {2147483647, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.page, StatusViewPageOfPocketIndex(c.index));
        EXPECT_EQ(c.linkClass, LinkClassOfPocketIndex(c.index));
    }
}

TEST(PhotoAddedLinkTest, TheMessageJoinsQuadrantAndPositionAndRefusesSeparatorsInItsTexts)
{
    // Quadrant 1 and position 6 share one field as "16". An empty link id keeps its place as an
    // empty field, and zeros give "00", so the number of fields stays the same. value_or turns a
    // refusal into a readable mismatch.
    EXPECT_EQ("photoadded|1|1|K12|v12|16|310", FormatPhotoAddedMessage(1, 1, "K12", "v12", 1, 6, 310).value_or("-"));
    EXPECT_EQ("photoadded|3|2||7|00|0", FormatPhotoAddedMessage(3, 2, "", "7", 0, 0, 0).value_or("-"));
    // A separator or line break inside a text would shift the fields or split the message, so no
    // message is made. Each text is tried in both free text arguments.
    for (const char* link : {"K|12", "K12\r", "K\n12"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(FormatPhotoAddedMessage(1, 1, link, "v12", 1, 6, 310));
        EXPECT_FALSE(FormatPhotoAddedMessage(1, 1, "K12", link, 1, 6, 310));
    }
}

// ---- storing -------------------------------------------------------------------------------------

class InsertNewPhotoTest : public ImageStoreTest {
protected:
    std::unique_ptr<TPhotoData> NewPhoto(int32_t PocketIndex, const std::string& ToothCodes = {})
    {
        // Creates the record through the patient's list without adding it: the count stays 0 until
        // a store succeeds.
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->PocketIndex = PocketIndex;
        photo->ToothCodes = ToothCodes;
        photo->Flags = ImageFlagNormalRows;
        photo->CreatedTime = EncodeDate(2026, 1, 2);
        return photo;
    }
};

TEST_F(InsertNewPhotoTest, ADocumentIsStoredListedShownInItsWindowAndAnnounced)
{
    // Options are set on the host before the call; the sound and link lines in the expected list
    // below depend on them.
    host->ProgramSettings.Use2WayLink = true;
    host->ProgramSettings.OnOff = true;
    host->ProgramSettings.NewPhotoSound = "new.wav";
    std::unique_ptr<TPhotoData> photo = NewPhoto(20500);
    // InsertNewPhoto empties the unique_ptr when it succeeds, so the record is reached through
    // this pointer, which stays good as long as the list holds it.
    TPhotoData* record = photo.get();
    HGLOBAL dib = GrayDib(64, 48);
    // Taken before the call, since the handle is null afterwards.
    const std::vector<uint8_t> source = DibPixels(dib);

    ASSERT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionZip, 0}, false, true, true, 7));

    EXPECT_EQ(nullptr, photo) << "the list owns the record";
    EXPECT_EQ(nullptr, dib) << "the routine owns the data";
    ASSERT_EQ(1, patient.Photos.Count());
    EXPECT_EQ(record, patient.Photos.GetPhotoData(0));
    EXPECT_FALSE(record->ImageId.empty());
    // The first image gets number 1, which the link message below shows as "v1".
    EXPECT_EQ(1, record->VNumber);
    EXPECT_EQ(patient.BirthDate, record->BirthDate);
    // Made by the store because the photo came without one: 32 upper case hexadecimal digits
    // without dashes or braces.
    EXPECT_EQ(32u, record->ImageGuid.size());
    EXPECT_EQ(std::string::npos, record->ImageGuid.find_first_not_of("0123456789ABCDEF"));
    // The 7 handed over as the status index of the call.
    EXPECT_EQ(7, patient.StatusIndex);

    // Zlib loses nothing, so the pixels read from the database must equal the source exactly.
    auto stored = ReadStored(record->ImageId);
    EXPECT_EQ(StoredFormatZip, stored->Kind);
    EXPECT_EQ(source, DibPixels(stored->Dib));
    EXPECT_EQ(record->ImageGuid, stored->Image->GetImageGuid());

    const std::string id = record->ImageId;
    // The complete list in its order, so an extra, missing or moved effect fails the test. Pocket
    // index 20500 gives page 5 and class 3, and the photo has no tooth codes, hence "00" in the
    // message.
    const std::vector<std::string> expected = {
        "PlaySoundFile new.wav",
        "SelectStatusView 5",
        "AddToThumbnailList " + id + " selected",
        "ShowDibInWindow 0 20500",
        "SendAdminNotification photoadded|3|1|K12|v1|00|20500",
        "SetToothChartMask",
        "UpdateStatusViewButtons 1",
        "SavePatientRecord",
        "RefreshImageCommands",
        "ShowPhotoInStatusView " + id,
        "RefreshPatientButtons",
        "QueueForCloudAnalysis " + id + " K12",
    };
    EXPECT_EQ(expected, host->Calls);
    ASSERT_EQ(1u, host->Shown.size());
    EXPECT_EQ(source, DibPixels(host->Shown[0])) << "the window gets the image upright";
}

TEST_F(InsertNewPhotoTest, AnXrayOfATooth16SendsItsQuadrantAndPositionTogether)
{
    host->ProgramSettings.Use2WayLink = true;
    // No index is given, so the store must work it out from tooth 16 before it can choose the
    // class: 300 lies in the range of class 1, and the tooth gives quadrant 1, position 6.
    std::unique_ptr<TPhotoData> photo = NewPhoto(PocketIndexNotComputed, "16");
    TPhotoData* record = photo.get();
    HGLOBAL dib = GrayDib(32, 32);
    ASSERT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionJpeg, 85}, false, false, false, 0));
    EXPECT_EQ(300, record->PocketIndex) << "from the tooth codes";
    EXPECT_TRUE(host->Called("SendAdminNotification photoadded|1|1|K12|v1|16|300"));
    EXPECT_TRUE(host->Called("ShowInImageArea 300"));
    EXPECT_FALSE(host->Called("SelectStatusView 1")) << "not asked to switch";
    EXPECT_FALSE(host->Called("SavePatientRecord")) << "not asked to update the patient";
    // A gray 8-bit DIB with JPEG at 85 is stored as JPEG, and the record in memory carries the
    // flag that its reader needs.
    EXPECT_EQ(StoredFormatJpeg, ReadStored(record->ImageId)->Kind);
    EXPECT_TRUE(record->GetFlag(ImageFlagJpegData));
}

TEST_F(InsertNewPhotoTest, SilentStoringShowsNothingButCountsAndKeepsAGivenGuid)
{
    host->ProgramSettings.Use2WayLink = true;
    std::unique_ptr<TPhotoData> photo = NewPhoto(10000);
    // Already filled in, so the store must take it over instead of making a new one, both in
    // memory and in the row.
    photo->ImageGuid = "0123456789ABCDEF0123456789ABCDEF";
    TPhotoData* record = photo.get();
    HGLOBAL dib = ColourDib(64, 48);
    // On failure the last database log entry is printed, since it is likely to name the cause.
    ASSERT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionNone, 0}, true, true, false, 0))
        << (core.Logs().empty() ? "" : core.Logs().back().Text);
    EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF", record->ImageGuid);
    EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF", ReadStored(record->ImageId)->Image->GetImageGuid());
    // Compared as a whole: neither a window nor the thumbnail list is touched, and no link message
    // goes out although the link is switched on. Only the chart mask and the buttons are brought
    // up to date.
    const std::vector<std::string> expected = {"SetToothChartMask", "UpdateStatusViewButtons 1"};
    EXPECT_EQ(expected, host->Calls);
}

TEST_F(InsertNewPhotoTest, AFailedWriteAsksAndNoLeavesPhotoAndDataWithTheCaller)
{
    std::unique_ptr<TPhotoData> photo = NewPhoto(0);
    // The photo's own PatientId decides the row, not the current patient 5, which does exist.
    photo->PatientId = "77";  // no such patient: the database refuses the row
    HGLOBAL dib = GrayDib(64, 32);
    const std::string before = BlockBytes(dib);
    // The fixture's recorder answers No, so the routine gives up after the question and hands
    // photo and data back unchanged.
    EXPECT_FALSE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionZip, 0}, false, false, true, 0));
    ASSERT_NE(nullptr, photo);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(before, BlockBytes(dib));
    EXPECT_EQ(0, patient.Photos.Count());
    ASSERT_FALSE(boxes->Boxes().empty());
    EXPECT_NE(std::string::npos, boxes->Boxes().back().Text.find("\r\n\r\nUnable to save, retry?"));
    // The write comes before the effects on the windows, so a failed one leaves no trace in the
    // program.
    EXPECT_TRUE(host->Calls.empty());
    // The handle is still the caller's after a failed store, unlike after a successful one.
    GlobalFree(dib);
}

TEST_F(InsertNewPhotoTest, YesRetriesTheWriteUntilItSucceeds)
{
    int questions = 0;
    // Takes the place of the fixture's recorder for this test. The patient is inserted at the
    // first question, so the second attempt succeeds; after three answers it says No, so a write
    // that keeps failing ends the test instead of looping.
    TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest&) {
        // The user mends the cause (here: the patient appears) before answering Yes.
        if (++questions == 1) Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (77, 1, 'L77')");
        return questions <= 3 ? mrYes : mrNo;
    });
    std::unique_ptr<TPhotoData> photo = NewPhoto(0);
    photo->PatientId = "77";
    TPhotoData* record = photo.get();
    HGLOBAL dib = GrayDib(64, 32);
    const bool stored = InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionJpeg, 80}, false, false,
                                       false, 0);
    // Put back before the first ASSERT, which leaves the test at once when it fails; the provider
    // refers to local variables that would then be gone.
    SetMessageDialogProvider(std::move(previous));
    ASSERT_TRUE(stored);
    EXPECT_EQ(1, questions);
    EXPECT_EQ(1, patient.Photos.Count());
    // The retry kept the photo's own patient and did not fall back to the current one.
    EXPECT_EQ("77", record->PatientId);
}

TEST_F(InsertNewPhotoTest, DataThatCannotBeDecodedIsReportedWithItsNameAndNotStored)
{
    std::unique_ptr<TPhotoData> photo = NewPhoto(0);
    // Begins like a JPEG file but holds no picture, so the failure comes from decoding and not
    // from the database.
    HGLOBAL data = BlockOf(std::string("\xFF\xD8\xFF\xE0") + " not a JPEG at all");
    EXPECT_FALSE(InsertNewPhoto(*host, photo, data, 0, StoredFormatJpeg, {CompressionJpeg, 80}, false, false, true, 0,
                                "scan.jpg"));
    // Exactly one box: bad data is reported and no retry is offered, since another attempt would
    // meet the same bytes.
    ASSERT_EQ(1u, boxes->Count());
    EXPECT_EQ("cannot decode image scan.jpg", boxes->Boxes()[0].Text);
    EXPECT_NE(nullptr, photo);
    EXPECT_EQ(0, patient.Photos.Count());
    // Asks the database too, because the list alone would not show a row that was written and left
    // behind.
    EXPECT_EQ(0, controller->GetInterface<IO3DbReadAdvancedConnection>()->PatientImageCount(1, "5"));
    GlobalFree(data);
}

TEST_F(InsertNewPhotoTest, WithoutAWritableDatabaseNothingIsStored)
{
    // Given neither a connection nor SetActive, while the fixture's own controller stays open.
    // Declared before its host, so the host is destroyed first.
    TObDbController closed(&factories->Dependencies());
    TRecordingHost noDb(closed, patient);
    std::unique_ptr<TPhotoData> photo = NewPhoto(0);
    HGLOBAL dib = GrayDib(64, 32);
    EXPECT_FALSE(InsertNewPhoto(noDb, photo, dib, 0, StoredFormatDib2, {CompressionZip, 0}, false, false, true, 0));
    ASSERT_EQ(1u, boxes->Count());
    EXPECT_EQ("Database is not writable", boxes->Boxes()[0].Text);
    EXPECT_NE(nullptr, photo);
    GlobalFree(dib);
}

TEST_F(InsertNewPhotoTest, ABitmapRecordTakesThePairOfItsLayoutAndItsPixelSize)
{
    // Two separate pairs of settings: the XR pair is used for the gray image and the IO pair for
    // the colour one. Different modes in them show which pair was taken.
    host->SharedImageSettings.XRImageCompressMode = CompressionZip;
    host->SharedImageSettings.IOImageCompressMode = CompressionJpeg2000;
    host->SharedImageSettings.IOImageCompressFact = 100;
    HGLOBAL gray = GrayDib(64, 32);
    // Pixels per metre become micrometres per pixel: 1,000,000 / 40,000 = 25 across and 1,000,000
    // / 20,000 = 50 down. Unequal values reveal swapped axes.
    static_cast<TBitmapInfoHeader*>(GlobalLock(gray))->biXPelsPerMeter = 40000;
    static_cast<TBitmapInfoHeader*>(GlobalLock(gray))->biYPelsPerMeter = 20000;
    // Two unlocks because the block was locked twice above; the lock count must return to zero.
    GlobalUnlock(gray);
    GlobalUnlock(gray);
    // With no index and no tooth codes the layout decides: the gray image gets pocket index 0 and
    // the colour image 10000.
    ASSERT_TRUE(InsertPhotoFromDib(*host, gray, StoredFormatDib2, PocketIndexNotComputed, EncodeDate(2026, 2, 3), "",
                                   "note"));
    HGLOBAL colour = ColourDib(64, 32);
    ASSERT_TRUE(InsertPhotoFromDib(*host, colour, StoredFormatDib2, PocketIndexNotComputed, 0, "", ""));
    ASSERT_EQ(2, patient.Photos.Count());
    // Each record is recognised by its pocket index, so the test does not depend on the order of
    // the list.
    for (int32_t i = 0; i < 2; ++i) {
        const TPhotoData& record = *patient.Photos.GetPhotoData(i);
        auto stored = ReadStored(record.ImageId);
        if (record.PocketIndex == 0) {
            EXPECT_EQ(StoredFormatZip, stored->Kind);
            EXPECT_EQ(25.0, record.Display.XMuPerD);
            EXPECT_EQ(50.0, record.Display.YMuPerD);
            EXPECT_EQ("note", record.Notes);
        } else {
            EXPECT_EQ(10000, record.PocketIndex);
            EXPECT_EQ(StoredFormatJpeg2000, stored->Kind);
            // This DIB was given no resolution by the test, and the record shows 100.
            EXPECT_EQ(100.0, record.Display.XMuPerD);
        }
    }
}

TEST_F(InsertNewPhotoTest, ABitmapOfAnUnhandledLayoutIsRefusedAndFreed)
{
    size_t size = 0;
    // 16 bits is neither the 8-bit nor the 24-bit layout that the compression tests cover.
    HGLOBAL dib = DibCreateHandle(8, 8, 16, 0, size);
    EXPECT_FALSE(InsertPhotoFromDib(*host, dib, StoredFormatDib2, PocketIndexNotComputed, 0, "", ""));
    // Unlike InsertNewPhoto, this routine does not leave the data with the caller when it fails,
    // so the test must not free the handle.
    EXPECT_EQ(nullptr, dib);
    ASSERT_EQ(1u, boxes->Count());
    EXPECT_EQ("Unable to Handle this image type: 1 planes, 16 bitsperpixel.", boxes->Boxes()[0].Text);
    EXPECT_EQ(0, patient.Photos.Count());
}


// ---- the tooth whitener's result ----------------------------------------------------------------

class StoreWhitenedTest : public ImageStoreTest {};

TEST_F(StoreWhitenedTest, TheResultIsANewImageOfThePatientWithACopyOfTheSourcesRecord)
{
    // No compression, so the stored pixels can be compared exactly with the source.
    host->SharedImageSettings.IOImageCompressMode = 0;
    std::unique_ptr<TPhotoData> sourcePhoto = patient.Photos.NewPhoto();
    // The source exists only in memory and is never added to the list, so the count of 1 below is
    // the new image alone.
    sourcePhoto->ImageId = "77";
    sourcePhoto->ImageGuid = "0123456789ABCDEF0123456789ABCDEF";
    sourcePhoto->Notes = "upper front";
    sourcePhoto->ToothCodes = "11";
    sourcePhoto->PocketIndex = 20500;
    sourcePhoto->Display.Shadow = 0.2;
    sourcePhoto->Display.XMuPerD = 50;
    sourcePhoto->Display.YMuPerD = 50;
    sourcePhoto->SecondOpinion->State = TSecondOpinionDataState::sodastImageAnalysisCached;
    HGLOBAL dib = ColourDib(64, 48);
    const std::vector<uint8_t> source = DibPixels(dib);

    // The last argument scales the pixel size: 50 * 2.5 = 125 in the new record.
    ASSERT_TRUE(StoreWhitenedImage(*host, *sourcePhoto, dib, 2.5));
    EXPECT_EQ(nullptr, dib) << "the store owns the data";
    ASSERT_EQ(1, patient.Photos.Count());
    TPhotoData& stored = *patient.Photos.GetPhotoData(0);
    EXPECT_FALSE(stored.ImageId.empty());
    // Id and GUID must be new although the rest of the record is copied, or two images would share
    // one identity.
    EXPECT_NE("77", stored.ImageId);
    EXPECT_NE(sourcePhoto->ImageGuid, stored.ImageGuid);
    EXPECT_EQ("upper front", stored.Notes);

    auto read = ReadStored(stored.ImageId);
    // Read from the row, so the copied texts are proved to be in the database and not only in
    // memory.
    EXPECT_EQ("upper front", read->Image->GetNotes());
    EXPECT_EQ("11", read->Image->GetToothCodes());
    EXPECT_EQ(source, DibPixels(read->Dib)) << "the pixels as given, rows in their order";
    // The source had 0.2. Copying it would apply the contrast a second time to pixels that already
    // contain it.
    EXPECT_EQ(0, stored.Display.Shadow) << "the DIB already shows the contrast";
    EXPECT_EQ(125, stored.Display.XMuPerD);
    // The source's cached analysis belongs to its own pixels, so the new image starts with none.
    EXPECT_EQ(TSecondOpinionDataState::sodastNone, stored.SecondOpinion->State);
}

}  // namespace
}  // namespace orbenta::imagetest
