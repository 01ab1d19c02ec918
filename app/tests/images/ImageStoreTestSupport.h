// The fixture of the image storing tests: a real embedded Firebird database with clinic 1 and
// patient 5 (link id "K12") opened through the storage controller, the patient as the current
// one, and a host that records what the main window and status view were asked to do.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/images/ImageStoreHost.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ObDbController.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"
#include "model/records/DbImage2D.h"

namespace orbenta::imagetest {

// Records every effect as one line ("ShowDibInWindow 0 <pocket index>", ...).
class TRecordingHost : public IImageStoreHost {
public:
    // Keeps a reference and a plain pointer and owns neither, so the controller and the patient
    // must outlive the host. The fixture therefore resets the host before the controller.
    TRecordingHost(TDbConnection& Storage, TPatientData& Patient) : storage_(Storage), patient_(&Patient) {}
    ~TRecordingHost() override
    {
        // The host takes over each DIB that a Show method is given and frees it here, once per
        // entry. A test may read the handles in Shown while the host lives, but must not free
        // them, and the same handle must not be shown twice.
        for (HGLOBAL dib : Shown) GlobalFree(dib);
    }

    TDbConnection& Storage() override { return storage_; }
    // Matches the CLINIC row that the fixture inserts; the read calls in the tests pass the same
    // 1.
    int32_t CurrentClinicID() override { return 1; }
    TPatientData* CurrentPatient() override { return patient_; }
    // An empty text throughout, so a store that fails with this host fails for another cause.
    std::string StoreRefusal() override { return {}; }
    const TProgramSettings& Settings() override { return ProgramSettings; }
    const TSharedImageSettings& ImageSettings() override { return SharedImageSettings; }
    void PlaySoundFile(const std::string& FileName) override { Log("PlaySoundFile " + FileName); }
    std::optional<TImportFileChoice> SelectOpenFile(const std::string& Title, const std::string& Filter,
                                                    int32_t FilterIndex, const std::string& RootFolder,
                                                    const std::string& InitialFolder) override
    {
        // The arguments go into fields and add no line to Calls, so a test checks them one by one.
        // The answer is whatever the test put in FileChoice beforehand; without that it is an
        // empty optional.
        DialogTitle = Title;
        DialogFilter = Filter;
        DialogFilterIndex = FilterIndex;
        DialogRoot = RootFolder;
        DialogFolder = InitialFolder;
        return FileChoice;
    }
    // Not recorded, so a test that compares the whole of Calls sees neither repaints nor cleared
    // status texts.
    void RepaintMainWindow() override {}
    std::string ReadFoldersSetting(const std::string&, const std::string& Name, const std::string& Default) override
    {
        // One setting is remembered, whatever section it is asked under; other names give the
        // caller's default back. The optional tells a value never written (default) from one
        // written as an empty text (returned as it is).
        return Name == "LastXrayImportExt" && LastImportExt ? *LastImportExt : Default;
    }
    void WriteFoldersSetting(const std::string&, const std::string& Name, const std::string& Value) override
    {
        // Values under other names are dropped, so reading one of them later still gives the
        // default.
        if (Name == "LastXrayImportExt") LastImportExt = Value;
    }
    std::string ConfiguredRootFolder(const std::string& Name) override { return "/roots/" + Name; }
    void ClearStatusText() override {}
    bool IsStatusViewShown() override { return StatusViewShown; }
    int32_t StatusViewPage() override { return Page; }
    void SelectStatusView(int32_t NewPage) override
    {
        // The page is kept as well as logged, so a later StatusViewPage() answers as a real view
        // would after the switch.
        Page = NewPage;
        Log("SelectStatusView " + std::to_string(NewPage));
    }
    void ShowPhotoInStatusView(TPhotoData& Photo) override { Log("ShowPhotoInStatusView " + Photo.ImageId); }
    void RefreshStatusView() override { Log("RefreshStatusView"); }
    void UpdateStatusViewButtons(bool Store) override { Log(std::string("UpdateStatusViewButtons ") + (Store ? "1" : "0")); }
    void SetToothChartMask(const std::string&) override { Log("SetToothChartMask"); }
    void AddToThumbnailList(TPhotoData& Photo, bool Select) override
    {
        Log("AddToThumbnailList " + Photo.ImageId + (Select ? " selected" : ""));
    }
    void RefreshThumbnailList() override { Log("RefreshThumbnailList"); }
    void ShowDibInWindow(TImageWindowKind Window, HGLOBAL Dib, TPhotoData& Photo) override
    {
        // Stored first for the destructor to free. The window kind is logged as its number: pocket
        // index 20500 in window kind 0 gives "ShowDibInWindow 0 20500".
        Shown.push_back(Dib);
        Log("ShowDibInWindow " + std::to_string(int(Window)) + " " + std::to_string(Photo.PocketIndex));
    }
    void ShowInImageArea(HGLOBAL Dib, TPhotoData& Photo) override
    {
        Shown.push_back(Dib);
        Log("ShowInImageArea " + std::to_string(Photo.PocketIndex));
    }
    void SavePatientRecord() override { Log("SavePatientRecord"); }
    void RefreshImageCommands() override { Log("RefreshImageCommands"); }
    void RefreshPatientButtons() override { Log("RefreshPatientButtons"); }
    TPhotoData* ActiveImagePhoto() override { return ActivePhoto; }
    void ShowTransformedImage(HGLOBAL Dib, TPhotoData& Photo) override
    {
        Shown.push_back(Dib);
        Log("ShowTransformedImage " + Photo.ImageId);
    }
    void CloseImageInViewers(const std::string& ImageID) override { Log("CloseImageInViewers " + ImageID); }
    void ReloadThumbnails() override { Log("ReloadThumbnails"); }
    bool ClosePatient() override
    {
        Log("ClosePatient");
        // A test sets PatientCloses to false to play a patient that refuses to close; the call is
        // logged either way.
        return PatientCloses;
    }
    void SavePatientRecordAllFlags() override { Log("SavePatientRecordAllFlags"); }
    std::string WorkstationName() override { return "WS-A"; }
    void StartFileDrag(const std::string& FileName) override { Log("StartFileDrag " + FileName); }
    void SaveCloudAnalysisData(const TPhotoData& Photo) override { Log("SaveCloudAnalysisData " + Photo.ImageId); }
    void RemoveCloudWorkOfPatient(const std::string& PatientID) override { Log("RemoveCloudWorkOfPatient " + PatientID); }
    // The message is logged unchanged, so a test can compare the complete link message field by
    // field.
    void SendAdminNotification(const std::string& Message) override { Log("SendAdminNotification " + Message); }
    void QueueForCloudAnalysis(const TPhotoData& Photo, const std::string& PatientSrcID) override
    {
        Log("QueueForCloudAnalysis " + Photo.ImageId + " " + PatientSrcID);
    }

    // Compares whole lines and tells only whether the call happened at least once. Where order or
    // number matters, compare Calls itself with a list.
    bool Called(const std::string& Line) const
    {
        for (const std::string& call : Calls)
            if (call == Line) return true;
        return false;
    }

    // The host hands out const references to these two, so a test sets its options here before it
    // calls the store.
    TProgramSettings ProgramSettings;
    TSharedImageSettings SharedImageSettings;
    std::vector<std::string> Calls;
    std::vector<HGLOBAL> Shown;  // the DIBs handed to windows, freed at the end
    int32_t Page = 1;
    bool StatusViewShown = true;
    std::optional<TImportFileChoice> FileChoice;
    TPhotoData* ActivePhoto = nullptr;
    bool PatientCloses = true;
    std::optional<std::string> LastImportExt;
    std::string DialogTitle, DialogFilter, DialogRoot, DialogFolder;
    int32_t DialogFilterIndex = 0;

private:
    // Each recording method ends up here, so Calls holds the effects in the order in which they
    // happened.
    void Log(std::string Line) { Calls.push_back(std::move(Line)); }

    TDbConnection& storage_;
    TPatientData* patient_;
};

class ImageStoreTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        // The base comes first because the Exec calls and the factories used below belong to it.
        FbBackendTest::SetUp();
        CreateToothUtilsGlb(*GlobalLangManager);
        InstallDbImageRecordHooks();
        LogStorage = std::make_unique<TObLogStorage>();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'K12')");
        // The record in memory repeats the row just inserted: PatientID is PATIENTID as text,
        // PatientSrcID is PATIENTLINK. Change one and the other must follow, or the store writes
        // for a patient the database does not have.
        patient.DentistID = 1;
        patient.PatientID = "5";
        patient.PatientSrcID = "K12";
        // Set only in memory, not in the PATIENT row, so a photo that carries this date got it
        // from the current patient's record.
        patient.BirthDate = EncodeDate(1980, 5, 6);
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        // Returns at once, so a pause the controller asks for costs the tests no time.
        controller->Wait = [](std::chrono::milliseconds) {};
        // The connection and the files root are given before SetActive opens the controller; the
        // host comes after it because it keeps a reference to the controller.
        controller->CheckDbProperties(Create());
        controller->SetFilesRoot(serverFolder.PathOf(""));
        controller->SetActive(true);
        host = std::make_unique<TRecordingHost>(*controller, patient);
        // No is the answer that ends a failed store. A standing Yes would repeat a write that
        // keeps failing, so a test that wants Yes installs a provider with a limit.
        boxes = std::make_unique<TMessageBoxRecorder>(mrNo);
    }
    void TearDown() override
    {
        // Taken down against the order of creation: the host goes before the controller it refers
        // to.
        boxes.reset();
        host.reset();
        controller.reset();
        patient.Photos.Clear();
        // A new storage drops what this test left in the global one, so the next test does not
        // start with it.
        LogStorage = std::make_unique<TObLogStorage>();
        FreeToothUtilsGlb();
        FbBackendTest::TearDown();
    }

    // The stored image as the program reads it: record, blob kind and its DIB, decoded by the flags.
    struct TStoredImage {
        // The unique_ptr member makes the struct impossible to copy, so Dib cannot be freed by two
        // owners.
        std::unique_ptr<TDbImage2D> Image;
        int32_t Kind = 0;
        HGLOBAL Dib = nullptr;
        ~TStoredImage()
        {
            if (Dib) GlobalFree(Dib);
        }
    };
    std::unique_ptr<TStoredImage> ReadStored(const std::string& ImageID)
    {
        auto stored = std::make_unique<TStoredImage>();
        stored->Image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        // Reads the row again through the controller, so a test compares what the database holds
        // and not the record still in memory. Both flags are asked for because the blob is decoded
        // below.
        controller->GetInterface<IO3DbReadConnection>()->SelectImage2D(1, "5", ImageID, *stored->Image,
                                                                        rmFullRecord | rmImageData);
        const TDbImageBlob blob = stored->Image->GetImageBitmap();
        stored->Kind = blob.Format;
        size_t size = 0;
        // Decodes with the flags read from the row, not with those of the photo in memory. The
        // result is not asserted here: if Dib stays null, DibPixels gives an empty list and a
        // comparison with the source pixels fails.
        GetExpandedDib(uint32_t(stored->Image->GetFlags()), blob.Handle, size_t(blob.Size), size, blob.Format,
                       stored->Dib, true, 1);
        return stored;
    }

    testing_support::TTempFolder serverFolder{"server"};
    TPatientData patient;
    std::unique_ptr<TObDbController> controller;
    std::unique_ptr<TRecordingHost> host;
    // Every question is answered No unless a test installs its own answers.
    std::unique_ptr<TMessageBoxRecorder> boxes;
};

// ---- DIBs built for the tests ------------------------------------------------------------------

// An 8-bit DIB with a gray table (or a colour table) and a smooth pattern.
inline HGLOBAL GrayDib(int32_t Width, int32_t Height, bool ColourTable = false)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, Height, 8, size);
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    // One entry that is no longer gray makes this a colour table. If entry 7 is 7, 7, 7, its red
    // becomes 7 xor 0x40 = 71 while green and blue stay 7. The compression tests rely on this to
    // get zlib where a gray table gets JPEG.
    if (ColourTable) static_cast<TRGBQuad*>(DibGetPalette(header))[7].rgbRed ^= 0x40;
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    // The distance between rows includes their padding, so pixels are addressed by it and not by
    // Width.
    const int64_t row = DibRowBytes(header);
    // Neighbours differ by 2, which JPEG keeps closely. At 64 x 48 the largest value is 63 * 2 +
    // 47 * 2 = 220, so nothing wraps; larger sizes can pass 255 and get sharp edges.
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) bits[y * row + x] = uint8_t((x * 2 + y * 2) & 0xFF);
    GlobalUnlock(dib);
    return dib;
}

inline HGLOBAL ColourDib(int32_t Width, int32_t Height)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(Width, Height, 24, 0, size);
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    const int64_t row = DibRowBytes(header);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // Blue rises with x, green with y, and red falls along y, so swapped channels or
            // turned rows change the pixels. At 64 x 48 blue ends at 252, green at 188 and red
            // runs from 81 to 191; a width above 64 makes blue wrap.
            bits[y * row + x * 3] = uint8_t(x * 4);
            bits[y * row + x * 3 + 1] = uint8_t(y * 4);
            bits[y * row + x * 3 + 2] = uint8_t(128 + (x - y));
        }
    GlobalUnlock(dib);
    return dib;
}

// The pixel rows of a DIB (bottom-up as stored, padding dropped), for comparisons.
inline std::vector<uint8_t> DibPixels(HGLOBAL Dib)
{
    std::vector<uint8_t> pixels;
    if (Dib == nullptr) return pixels;
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
    const int64_t row = DibRowBytes(header);
    // Bits rounded up to whole bytes, without the padding: 10 pixels of 24 bits use 30 bytes of a
    // 32-byte row. Padding has no defined content and would spoil comparisons.
    const int64_t used = (int64_t(header->biWidth) * header->biBitCount + 7) / 8;
    // A negative height marks a top-down DIB, hence abs. Rows are taken in memory order and never
    // turned, so two DIBs compare equal only if both store their rows the same way.
    for (int32_t y = 0; y < std::abs(header->biHeight); ++y) pixels.insert(pixels.end(), bits + y * row, bits + y * row + used);
    GlobalUnlock(Dib);
    return pixels;
}

// The largest difference of two equally long pixel lists; 256 when their sizes differ.
inline int MaxDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B)
{
    // 256 is more than two bytes can differ, so it fails any tolerance. Empty lists get it too,
    // otherwise two images that both failed to decode would count as equal.
    if (A.size() != B.size() || A.empty()) return 256;
    int most = 0;
    for (size_t i = 0; i < A.size(); ++i) most = std::max(most, std::abs(int(A[i]) - int(B[i])));
    return most;
}

// A JPEG file whose first segment after SOI is an Exif block with Orientation (none for 0).
inline std::string JpegWithOrientation(const std::string& Jpeg, int Orientation, bool BigEndian = false)
{
    if (Orientation == 0) return Jpeg;
    // The TIFF header: byte order mark, the number 42 ('*') and offset 8, where the directory
    // follows at once. The explicit length keeps the zero bytes, at which a plain literal would
    // end.
    std::string tiff = BigEndian ? std::string("MM\0*\0\0\0\x08", 8) : std::string("II*\0\x08\0\0\0", 8);
    const auto u16 = [&](int V) {
        return BigEndian ? std::string{char(V >> 8), char(V & 0xFF)} : std::string{char(V & 0xFF), char(V >> 8)};
    };
    // Only values that fit 16 bits are right here, since the upper half is written as zero; the
    // fields below need no more.
    const auto u32 = [&](int V) { return BigEndian ? u16(0) + u16(V) : u16(V) + u16(0); };
    // A directory with one entry: tag 0x0112 (orientation), type 3 (16-bit), count 1. The value
    // fills the first two bytes of its four-byte field in both byte orders, so the two zero bytes
    // follow it. The last zero says there is no further directory.
    tiff += u16(1) + u16(0x0112) + u16(3) + u32(1) + u16(Orientation) + u16(0) + u32(0);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. Here it is 6 + 8 + 18 + 2 =
    // 34, and it is written high byte first even when the TIFF part is little-endian.
    const size_t length = body.size() + 2;
    return Jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + body + Jpeg.substr(2);
}

// The picture ImageMagick decodes from File and turns upright by its Exif orientation, as the rows
// of a 24-bit DIB (bottom-up, blue green red, padding dropped); Width and Height its size. Empty
// when the tool fails. Ppm: a file for the tool's output.
inline std::vector<uint8_t> ImageMagickUprightPixels(const std::string& File, const std::string& Ppm, int& Width,
                                                      int& Height)
{
    // Cleared first, so a tool that fails leaves the caller a size of 0 x 0 with the empty list.
    Width = Height = 0;
    if (testing_support::RunToolCapture({"convert", File, "-auto-orient", "-depth", "8", "ppm:" + Ppm}).ExitCode != 0)
        return {};
    std::ifstream in(Ppm, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> Width >> Height >> maximum;
    // Exactly one white space character separates the header from the pixels. Another formatted
    // read would also skip pixel bytes that happen to look like white space.
    in.get();
    std::vector<uint8_t> rgb(size_t(Width) * size_t(Height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // A file that ends too early sets the stream's fail state, so it is caught here as well. P6
    // with maximum 255 means one byte for each colour value, as the loop below assumes.
    if (magic != "P6" || maximum != 255 || !in) return {};
    std::vector<uint8_t> rows;
    // PPM stores the top row first and red first; the loop starts at the last row and swaps red
    // and blue to match DibPixels of a bottom-up DIB.
    for (int y = Height - 1; y >= 0; --y)
        for (int x = 0; x < Width; ++x) {
            const uint8_t* p = rgb.data() + (size_t(y) * size_t(Width) + size_t(x)) * 3;
            rows.insert(rows.end(), {p[2], p[1], p[0]});
        }
    return rows;
}

inline std::string BlockBytes(HGLOBAL Block, size_t Size = 0)
{
    if (Block == nullptr) return {};
    // Size 0 means the whole block. GlobalSize can exceed what was asked for at allocation, so
    // pass the exact size when trailing bytes matter.
    if (Size == 0) Size = GlobalSize(Block);
    std::string bytes(static_cast<const char*>(GlobalLock(Block)), Size);
    GlobalUnlock(Block);
    return bytes;
}

inline HGLOBAL BlockOf(const std::string& Bytes)
{
    // The caller gets the handle and must free it, unless a store takes it over.
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

}  // namespace orbenta::imagetest
