// Stored images of the current patient loaded, converted, turned, flagged and deleted on a real
// embedded Firebird database, and dragged out as files.
#include "app/images/StoredImageOps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/tests/images/ImageStoreTestSupport.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/core/ImageWrappers.h"
#include "model/fields/PocketIndex.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::imagetest {
namespace {

// Codes the DIB at quality 95 and copies exactly the number of bytes the coder reports into a
// string. The JPEG block is freed here; the DIB stays with the caller, who frees it after the
// call.
std::string JpegFileOf(HGLOBAL Dib)
{
    size_t size = 0;
    HGLOBAL jpeg = CompressDibToJpeg(Dib, 95, size, 1);
    std::string bytes = BlockBytes(jpeg, size);
    GlobalFree(jpeg);
    return bytes;
}

// The helpers work on the inherited patient, host and core: Store puts an image in the database
// and the patient's list, while StoredBytes reads the row's bytes back undecoded, so that tests
// can compare files as well as pixels.
class StoredImageOpsTest : public ImageStoreTest {
protected:
    // Stores a DIB of the pattern with the compression and returns the listed record.
    TPhotoData& Store(HGLOBAL Dib, TCompressionSetting Compression, int32_t PocketIndex = 0)
    {
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->PocketIndex = PocketIndex;
        photo->Flags = ImageFlagNormalRows;
        // The plain pointer is taken before the insert, because InsertNewPhoto gets the unique_ptr
        // itself by reference and may leave it empty.
        TPhotoData* record = photo.get();
        // EXPECT rather than ASSERT, as ASSERT returns without a value and this method must return
        // a reference. No test touches the DIB again after handing it over: pixels needed later
        // are read beforehand, or a second DIB is made.
        EXPECT_TRUE(InsertNewPhoto(*host, photo, Dib, 0, StoredFormatDib2, Compression, true, false, false, 0))
            << (core.Logs().empty() ? "" : core.Logs().back().Text);
        return *record;
    }
    // Finds the record with the highest VNumber, for images stored by InsertPhotoFromDib, which
    // does not hand the record back. The list must not be empty, since entry 0 is read unchecked;
    // on equal numbers the earlier entry wins.
    TPhotoData& Newest()
    {
        TPhotoData* newest = patient.Photos.GetPhotoData(0);
        for (int32_t i = 1; i < patient.Photos.Count(); ++i)
            if (patient.Photos.GetPhotoData(i)->VNumber > newest->VNumber) newest = patient.Photos.GetPhotoData(i);
        return *newest;
    }
    std::string StoredBytes(const TPhotoData& Photo)
    {
        // The same call with 0 instead of 2 reads the thumbnail, as the mirroring test does.
        const TStoredImageBlock blob = LoadImageBlob(*host, Photo, 2);
        std::string bytes = BlockBytes(blob.Data, blob.Size);
        if (blob.Data) GlobalFree(blob.Data);
        return bytes;
    }
};

TEST_F(StoredImageOpsTest, AStoredJpegConvertsToACopyAZlibBitmapAndADibThatReportsKind1)
{
    HGLOBAL dib = ColourDib(64, 48);
    // Read before Store, which passes the DIB on to the database code.
    const std::vector<uint8_t> source = DibPixels(dib);
    TPhotoData& photo = Store(dib, {CompressionJpeg, 90});
    const std::string jpeg = StoredBytes(photo);

    TStoredImageBlock result;
    int32_t storedKind = 0;
    ASSERT_TRUE(LoadPhotoImage(*host, 1, "5", photo, TargetJpeg, false, result, storedKind));
    EXPECT_EQ(StoredFormatJpeg, storedKind);
    EXPECT_EQ(jpeg, BlockBytes(result.Data, result.Size)) << "copied unchanged";
    GlobalFree(result.Data);

    ASSERT_TRUE(LoadPhotoImage(*host, 1, "5", photo, TargetDib, false, result, storedKind));
    EXPECT_EQ(StoredFormatJpeg, storedKind) << "the kind of the stored blob";
    EXPECT_EQ(StoredFormatDib2, result.Kind);
    const std::vector<uint8_t> decoded = DibPixels(result.Data);
    // Quality 90 loses some detail, so the decoded pixels may differ slightly. An image with its
    // rows reversed would be expected to fall far outside a limit of 12.
    EXPECT_LE(MaxDifference(source, decoded), 12) << "upright, as stored";
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(result.Data));
    // One metre is 1,000,000 micrometres, and 1,000,000 / 100 gives 10000 pixels per metre.
    EXPECT_EQ(10000, header->biXPelsPerMeter) << "the record's pixel size of 100 micrometres";
    GlobalUnlock(result.Data);
    GlobalFree(result.Data);

    ASSERT_TRUE(LoadPhotoImage(*host, 1, "5", photo, TargetZip, false, result, storedKind));
    EXPECT_EQ(StoredFormatZip, result.Kind);
    size_t size = 0;
    HGLOBAL unzipped = UnzipDibHandle(result.Data, result.Size, size, 1);
    // Exact equality holds here although JPEG is lossy, because both results come from decoding
    // the same stored bytes and zlib adds no loss of its own.
    EXPECT_EQ(decoded, DibPixels(unzipped)) << "the same pixels as the decoded JPEG";
    GlobalFree(unzipped);
    GlobalFree(result.Data);

    ASSERT_TRUE(LoadPhotoImage(*host, 1, "5", photo, TargetJpeg2000, false, result, storedKind));
    EXPECT_EQ(StoredFormatJpeg2000, result.Kind);
    GlobalFree(result.Data);
    // 7 is none of the target kinds used above. The result still holds the handle freed on the
    // line before, so the null check that follows also shows that a refused conversion resets it
    // and leaves the caller nothing to free.
    EXPECT_FALSE(LoadPhotoImage(*host, 1, "5", photo, 7, false, result, storedKind));
    EXPECT_EQ(nullptr, result.Data);
}

TEST_F(StoredImageOpsTest, AMissingImageIsReportedByItsKeys)
{
    TPhotoData& photo = Store(GrayDib(64, 48), {CompressionZip, 0});
    TStoredImageBlock result;
    int32_t storedKind = 0;
    // The log names the image by VNumber and not by ImageId, so a distinctive 9 shows up as v9 in
    // the message. The lookup fails because of the ImageId set to 999 below.
    photo.VNumber = 9;
    const std::string id = photo.ImageId;
    photo.ImageId = "999";
    EXPECT_FALSE(LoadPhotoImage(*host, 1, "5", photo, TargetDib, false, result, storedKind));
    // The variable started at 0, so the -1 was written by the failed call.
    EXPECT_EQ(-1, storedKind);
    ASSERT_FALSE(core.Logs().empty());
    EXPECT_EQ("Image 1-5-v9 is not available", core.Logs().back().Text);
    // The record is still in the patient's list, so it gets its real key back.
    photo.ImageId = id;
}

TEST_F(StoredImageOpsTest, MirroringAJpegTwiceGivesItsBytesBackAndRebuildsTheThumbnails)
{
    // Both sides are multiples of 16, so no partly filled JPEG block lies at an edge. Such blocks
    // cannot be mirrored losslessly, and the byte comparison below depends on a lossless mirror.
    TPhotoData& photo = Store(ColourDib(64, 48), {CompressionJpeg, 90}, 10000);
    // RotateActiveImage takes no record; it works on the host's active photo, which must therefore
    // be set first.
    host->ActivePhoto = &photo;
    const std::string original = StoredBytes(photo);
    RotateActiveImage(*host, 1);
    const std::string once = StoredBytes(photo);
    // Without this check a mirror that did nothing would also pass the comparison after the second
    // one.
    EXPECT_NE(original, once);
    RotateActiveImage(*host, 1);
    const std::string twice = StoredBytes(photo);
    // The lossless transform keeps every coefficient: the file is the same as before.
    EXPECT_EQ(original, twice);
    EXPECT_TRUE(host->Called("ShowTransformedImage " + photo.ImageId));

    // The thumbnail written with the first mirror shows the mirrored image.
    RotateActiveImage(*host, 1);
    const TStoredImageBlock thumb = LoadImageBlob(*host, photo, 0);
    ASSERT_NE(nullptr, thumb.Data);
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(thumb.Data));
    EXPECT_GT(header->biWidth, header->biHeight);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
    // The pattern's blue rises to the right; mirrored, the left end is the brighter one.
    EXPECT_GT(bits[0], bits[(header->biWidth - 1) * 3]);
    GlobalUnlock(thumb.Data);
    GlobalFree(thumb.Data);
}

TEST_F(StoredImageOpsTest, EachKindTurnsAndKeepsItsKind)
{
    struct Case {
        const char* name;
        TCompressionSetting compression;
        int32_t kind;
        int tolerance;
        bool colour;
    };
    // JPEG 2000 is coded again at the settings' quality; JPEG turns its coefficients losslessly,
    // but the decoder's rounding of turned blocks may differ by one level. "JPEG file" is stored
    // as an imported file is: as read, with bit 0x2000 set like every JPEG.
    const Case cases[] = {{"zlib", {CompressionZip, 0}, StoredFormatZip, 0, false},
                          {"bitmap", {CompressionNone, 0}, StoredFormatDib2, 0, false},
                          {"JPEG 2000", {CompressionJpeg2000, 100}, StoredFormatJpeg2000, 8, true},
                          {"JPEG", {CompressionJpeg, 95}, StoredFormatJpeg, 1, false},
                          {"JPEG file", {CompressionJpeg, 95}, StoredFormatJpeg, 1, false}};
    for (const Case& c : cases) {
        // 1 and 2 are the left-right and top-bottom mirrors, 3 to 5 the turns.
        for (int32_t operation : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(std::string(c.name) + " operation " + std::to_string(operation));
            HGLOBAL dib = c.colour ? ColourDib(64, 48) : GrayDib(64, 48);
            // The name is a char pointer, so it is made a string first; comparing the pointers
            // would compare addresses.
            if (std::string(c.name) == "JPEG file") {
                HGLOBAL file = BlockOf(JpegFileOf(dib));
                GlobalFree(dib);
                ASSERT_TRUE(InsertPhotoFromDib(*host, file, StoredFormatJpeg, 0, 0, "", ""));
            }
            TPhotoData& photo = std::string(c.name) == "JPEG file" ? Newest() : Store(dib, c.compression);
            // Read before the transform overwrites the row. The expected picture is built from
            // this decoded image and not from the source DIB, so the loss of the first coding does
            // not count against the tolerance.
            auto before = ReadStored(photo.ImageId);
            size_t size = 0;
            // No data is handed in, so the image to turn comes from the row itself.
            ASSERT_TRUE(TransformStoredImage(*host, nullptr, operation, false, 0, 0, photo, size));
            auto after = ReadStored(photo.ImageId);
            EXPECT_EQ(c.kind, after->Kind);
            // The stored image is the shown image turned as RotateMirrorDib turns it.
            HGLOBAL expected = RotateMirrorDib(before->Dib, operation, false);
            EXPECT_LE(MaxDifference(DibPixels(expected), DibPixels(after->Dib)), c.tolerance);
            GlobalFree(expected);
        }
    }
}

// Image data handed in is turned as the kind it is given with, whatever the row held before, and
// stored as that kind.
TEST_F(StoredImageOpsTest, DataHandedInIsTurnedAsItsOwnKind)
{
    const struct {
        const char* name;
        TCompressionSetting row;  // what the row held
        int32_t kind;             // what is handed in
        int tolerance;
    } cases[] = {
        {"a bitmap for a JPEG row", {CompressionJpeg, 95}, StoredFormatDib2, 0},
        {"zlib for a JPEG row", {CompressionJpeg, 95}, StoredFormatZip, 0},
        {"a JPEG for a bitmap row", {CompressionNone, 0}, StoredFormatJpeg, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPhotoData& photo = Store(GrayDib(64, 48), c.row);
        HGLOBAL picture = GrayDib(64, 48);
        size_t size = 0;
        // Each branch makes a block of its own and leaves the picture intact, which is needed
        // again for the expected result.
        HGLOBAL given = c.kind == StoredFormatDib2 ? CopyDibHandleEx(picture, size)
                        : c.kind == StoredFormatZip ? ZipDibHandle(picture, 0, size, 1)
                                                    : CompressDibToStoredJpeg(picture, 95, photo.Flags, size, 1);
        ASSERT_NE(nullptr, given);
        size_t newSize = 0;
        const size_t shownBefore = boxes->Count();
        EXPECT_TRUE(TransformStoredImage(*host, given, 4, false, c.kind, 0, photo, newSize));
        // A new message box means the transform complained. Its text is only read when the counts
        // differ.
        ASSERT_EQ(shownBefore, boxes->Count()) << boxes->Boxes().back().Text;
        auto after = ReadStored(photo.ImageId);
        EXPECT_EQ(c.kind, after->Kind);
        HGLOBAL expected = RotateMirrorDib(picture, 4, false);
        ASSERT_NE(nullptr, after->Dib);
        EXPECT_LE(MaxDifference(DibPixels(expected), DibPixels(after->Dib)), c.tolerance);
        GlobalFree(expected);
        // The handed-in block still belongs to the test after the call, so TransformStoredImage
        // must neither free nor keep it.
        GlobalFree(given);
        GlobalFree(picture);
    }
}

// A stored DIB with a 12-byte core header has no resolution fields: converted to a DIB it keeps
// every byte, and nothing is written past a block as short as its header.
TEST(StoredImageRulesTest, ACoreHeaderDibKeepsItsBytesWhenConverted)
{
    TCoreTestDouble core;
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("1", "1", 1, nullptr);
    photo->Flags = 0x18;
    // In the 40-byte header the resolution fields lie at bytes 24 to 31. In the core DIB of 788
    // bytes that is inside the colour table, and in the 12-byte block it is past the end, so a
    // resolution written there would damage data or memory.
    photo->Display.XMuPerD = 50;
    photo->Display.YMuPerD = 50;
    // 2 x 2 pixels of 8 bits: header, 256 three-byte colours, two rows of 4 bytes.
    std::string coreDib(12 + 256 * 3 + 8, '\0');
    // Little-endian fields: header size 12, width 2, height 2, one plane, 8 bits per pixel.
    const uint8_t header[12] = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0};
    std::memcpy(coreDib.data(), header, sizeof(header));
    // A varying pattern makes a changed or shifted byte visible. The values wrap at 256: index 12
    // gives 84, index 37 gives 259 and so 3.
    for (size_t i = 12; i < coreDib.size(); ++i) coreDib[i] = char(i * 7);
    // The smallest: a core header and nothing else, as a damaged row may hold.
    const std::string bare("\x0c\x00\x00\x00\x00\x00\x00\xc0\x00\x07\xf4\xd9", 12);
    for (const std::string& bytes : {coreDib, bare}) {
        SCOPED_TRACE(bytes.size());
        HGLOBAL block = BlockOf(bytes);
        TStoredImageBlock result;
        // Refusing the block is acceptable too; only a successful conversion has a result to
        // compare and free. The result may be longer than the input, hence the cut to the input's
        // length.
        if (ConvertPhotoImageData(*photo, block, bytes.size(), false, false, TargetDib, StoredFormatDib2, result)) {
            EXPECT_EQ(bytes, BlockBytes(result.Data, result.Size).substr(0, bytes.size()));
            GlobalFree(result.Data);
        }
        // The input block must come through unchanged as well, whether or not the conversion
        // succeeded.
        EXPECT_EQ(bytes, BlockBytes(block));
        GlobalFree(block);
    }
}

TEST(StoredImageRulesTest, AnalysisStatesAllowChangesOnTheirOwnWorkstation)
{
    // These states allow a change from any workstation; those in the next loop only from the one
    // that holds the analysis, whose name is compared without regard to case, as WS-A against ws-a
    // shows.
    for (int32_t state : {0, 3, 5, 6, 7}) EXPECT_TRUE(AnalysisAllowsChange(state, "other", "ws-a")) << state;
    for (int32_t state : {1, 2, 4, 8, 9, 10, 11}) {
        EXPECT_FALSE(AnalysisAllowsChange(state, "other", "ws-a")) << state;
        EXPECT_TRUE(AnalysisAllowsChange(state, "WS-A", "ws-a")) << state;
    }
}

TEST_F(StoredImageOpsTest, FlagBitsAreSetOnEveryImageStoredAndListed)
{
    TPhotoData& a = Store(GrayDib(64, 48), {CompressionZip, 0});
    TPhotoData& b = Store(GrayDib(64, 48), {CompressionZip, 0});
    ChangeImageFlags(*host, 0x100, true);
    for (TPhotoData* photo : {&a, &b}) {
        EXPECT_TRUE(photo->GetFlag(0x100));
        EXPECT_TRUE(photo->GetFlag(ImageFlagNormalRows)) << "other bits stay";
        // Read from the database row, as the record in memory could carry the bit without it
        // having been stored.
        const int32_t stored = ReadStored(photo->ImageId)->Image->GetFlags();
        EXPECT_EQ(0x100, stored & 0x100);
        EXPECT_EQ(int32_t(ImageFlagNormalRows), stored & int32_t(ImageFlagNormalRows));
    }
    ChangeImageFlags(*host, 0x100, false);
    EXPECT_FALSE(a.GetFlag(0x100));
    EXPECT_EQ(0, ReadStored(b.ImageId)->Image->GetFlags() & 0x100);
    EXPECT_TRUE(host->Called("RefreshStatusView"));
}

TEST_F(StoredImageOpsTest, ADeletedImageIsMarkedRestorableAndLeavesTheList)
{
    TPhotoData& photo = Store(GrayDib(64, 48), {CompressionZip, 0});
    // The ids are copied because the records may not outlive their list entries.
    const std::string id = photo.ImageId;
    // An image the list does not hold is deleted in the database all the same.
    TPhotoData& other = Store(GrayDib(64, 48), {CompressionZip, 0});
    const std::string otherId = other.ImageId;
    patient.Photos.Delete(patient.Photos.IndexOf(otherId));

    EXPECT_TRUE(DeleteImageOfCurrentPatient(*host, id, photo.VNumber, true));
    // The version number is written out, since the record must not be read once it has left the
    // list.
    EXPECT_TRUE(DeleteImageOfCurrentPatient(*host, otherId, 2, false));
    EXPECT_EQ(0, patient.Photos.Count());
    auto read = controller->GetInterface<IO3DbReadConnection>();
    EXPECT_FALSE(read->ImageExists(1, "5", id));
    EXPECT_FALSE(read->ImageExists(1, "5", otherId));
    // ImageExists no longer finds either image, yet both appear among the deleted ones, which is
    // what tells marking from removing.
    IntfPtr<IObDbDataSet> deleted =
        controller->GetInterface<IO3DbDeletedImages>()->SelectDeletedPatientImages2D(1, "5", rmBaseRecord);
    int32_t marked = 0;
    for (; !deleted->Eof(); deleted->Next()) ++marked;
    EXPECT_EQ(2, marked) << "marked, not removed";
    const std::vector<std::string> expected = {"CloseImageInViewers " + id, "RefreshImageCommands", "SetToothChartMask",
                                               "SavePatientRecordAllFlags", "UpdateStatusViewButtons 1"};
    // Each of the two deletions ends in five host calls, so the first five of the last ten belong
    // to the first deletion. An extra call in either one shifts this window.
    EXPECT_EQ(expected, std::vector<std::string>(host->Calls.end() - 10, host->Calls.end() - 5));
}

TEST_F(StoredImageOpsTest, APatientIsDeletedOnlyAfterItClosed)
{
    // A host that refuses to close the patient must stop the deletion before the database is
    // touched.
    host->PatientCloses = false;
    EXPECT_FALSE(DeletePatientFromDatabase(*host, "5", "K12"));
    EXPECT_TRUE(controller->GetInterface<IO3DbReadConnection>()->PatientExists(1, "5"));
    host->PatientCloses = true;
    EXPECT_TRUE(DeletePatientFromDatabase(*host, "5", "K12"));
    EXPECT_FALSE(controller->GetInterface<IO3DbReadConnection>()->PatientExists(1, "5"));
    EXPECT_TRUE(host->Called("RemoveCloudWorkOfPatient 5"));
}

TEST_F(StoredImageOpsTest, AnImageChangedElsewhereIsNoticed)
{
    TPhotoData& photo = Store(GrayDib(64, 48), {CompressionZip, 0});
    TDbImage2D current(GlobalLangManager.get());
    controller->GetInterface<IO3DbReadConnection>()->SelectImage2D(1, "5", photo.ImageId, current, rmFullRecord);
    TDbImage2D stored(GlobalLangManager.get());
    // Compared once before the update, so that the later difference can only come from the changed
    // timestamp.
    EXPECT_FALSE(CheckIfImageHasChanged(*host, &current, &stored));
    Exec("update IMAGE set CHANGEDTIME = current_timestamp where IMAGEID = " + photo.ImageId);
    EXPECT_TRUE(CheckIfImageHasChanged(*host, &current, &stored))
        << current.GetChangedTime() << " " << stored.GetChangedTime();
    // A missing argument gives false just like an unchanged image; only the log entry tells the
    // two apart.
    EXPECT_FALSE(CheckIfImageHasChanged(*host, nullptr, &stored));
    EXPECT_EQ("CheckIfImageHasChanged: Parameters must be assigned", core.Logs().back().Text);
}

TEST(StoredImageRulesTest, RotationThenMirrorAreAppliedInPlaceByTheirCodes)
{
    // Rotation codes 1-3 are the turns 3-5; mirror 3 is left-right, then top-bottom.
    const struct {
        int32_t rotation, mirror;
        std::vector<int32_t> operations;
    } cases[] = {{0, 0, {}}, {1, 0, {3}}, {2, 0, {4}}, {3, 0, {5}}, {0, 1, {1}}, {0, 2, {2}}, {0, 3, {1, 2}},
                 {1, 3, {3, 1, 2}}, {4, 0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + "/" + std::to_string(c.mirror));
        HGLOBAL dib = ColourDib(24, 16);
        HGLOBAL expected = ColourDib(24, 16);
        // With true the call takes over its input and returns the handle to go on with, so only
        // the last handle is freed. Order matters: a quarter turn followed by a mirror differs
        // from the mirror followed by the turn.
        for (int32_t operation : c.operations) expected = RotateMirrorDib(expected, operation, true);
        ApplyRotationAndMirror(dib, c.rotation, c.mirror);
        EXPECT_EQ(DibPixels(expected), DibPixels(dib));
        // The pixel list carries no width, so a 24 x 16 image and its turned 16 x 24 form are told
        // apart here.
        EXPECT_EQ(DibWidth(GlobalLock(expected)), DibWidth(GlobalLock(dib)));
        GlobalUnlock(expected);
        GlobalUnlock(dib);
        GlobalFree(dib);
        GlobalFree(expected);
    }
}

// Leading dots are dropped, then each byte outside the permitted set becomes an underscore, and an
// empty rest becomes "image". "../../etc/passwd" loses its first two dots, and its slashes turn
// into underscores. The umlaut takes two bytes in UTF-8 and so gives two underscores.
TEST(SafeImageFileNameTest, NamesCannotLeaveTheirFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"v12", "v12"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", "image"},
        {"", "image"},
        {"a b|c;d$(x)", "a_b_c_d__x_"},
        {".hidden.bmp", "hidden.bmp"},
        {"Zähne", "Z__hne"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(safe, SafeImageFileName(name)) << name;
    EXPECT_EQ(64u, SafeImageFileName(std::string(300, 'x')).size());
}

TEST_F(StoredImageOpsTest, ADraggedImageIsABitmapFileInAPrivateFolder)
{
    HGLOBAL dib = GrayDib(64, 48);
    const std::string path = DragImageOut(*host, dib, 1, "../v1");
    ASSERT_FALSE(path.empty());
    // "../v1" loses its leading dots, the slash becomes an underscore, and the extension is added.
    EXPECT_EQ("_v1.bmp", std::filesystem::path(path).filename().string());
    struct stat folder {};
    ASSERT_EQ(0, ::stat(std::filesystem::path(path).parent_path().c_str(), &folder));
    // Only the owner may enter, list or write the folder; the mask removes the file type bits from
    // st_mode.
    EXPECT_EQ(0700u, folder.st_mode & 0777u);
    EXPECT_TRUE(host->Called("StartFileDrag " + path));
    // An independent reader sees the same pixels.
    const auto info = testing_support::RunToolCapture({"identify", "-format", "%w %h", path});
    EXPECT_EQ("64 48", info.Output);
    TIppImage image;
    image.LoadFromFile(path, 0, -1, false, false);
    size_t size = 0;
    HGLOBAL back = image.ConvertToDib(size, false);
    EXPECT_EQ(DibPixels(dib), DibPixels(back));
    GlobalFree(back);

    // Over the budget the copy is scaled down to fit it.
    HGLOBAL big = ColourDib(1200, 800);
    const std::string scaled = DragImageOut(*host, big, 1, "big");
    const auto bigInfo = testing_support::RunToolCapture({"identify", "-format", "%w %h", scaled});
    // Both sides shrink by nearly the same factor, 1200 / 437 and 800 / 291 both being about 2.75,
    // so the picture keeps its proportions within whole pixels.
    EXPECT_EQ("437 291", bigInfo.Output);
    GlobalFree(big);
    GlobalFree(dib);
    // The files remain after DragImageOut returns, so the test removes the folders itself.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(std::filesystem::path(scaled).parent_path());
}

}  // namespace
}  // namespace orbenta::imagetest
