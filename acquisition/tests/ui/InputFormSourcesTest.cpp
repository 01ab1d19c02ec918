// The input form's further image sources that need no window: which kept copies of a patient are
// offered, from which folder a NewTom request may import (and delete), which files of that folder
// go and which stay, and how a CT driver's 2D list is taken: from the last entry to the first,
// without what the patient or the form already has, by modality while the automatic import runs,
// and without files a driver is still writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "acquisition/ui/InputFormSources.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/FileUtils.h"
#include "imaging/dib/DibHelpers.h"
#include "model/storage_api/ImageList.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// Real files in temporary folders are run through the import functions, while callbacks and fakes
// record what comes out. For the CT lists, TFake2DImage names the files, Import2DImages loads them
// and TRecordingTarget receives the memory blocks. The recording vectors keep the order of the
// calls, so they prove sequence as well as content. Whoever accepts a block frees it, in the fakes
// as well.
void SetFileDate(const std::string& File, TDateTime Date)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // date.
    const timespec times[2] = {DateTimeToFileTime(Date), DateTimeToFileTime(Date)};
    // A link would get the date itself, not its target. A failed assertion leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(0, utimensat(AT_FDCWD, File.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::vector<std::string> NamesOf(const std::vector<TLastImgData>& Files)
{
    // Folders are dropped because the temporary path differs from run to run.
    std::vector<std::string> names;
    for (const TLastImgData& file : Files) names.push_back(fs::path(file.FileName).filename().string());
    return names;
}

TEST(InputFormSourcesTest, KeptCopiesAreThePatientsTifAndJpgFilesOldestFirst)
{
    // The slash of patient "P/1" appears as an underscore in file names. The other names each miss
    // by one detail: another clinic number, patient P_10 that merely begins alike, or an extension
    // such as .tiff or .png.
    TTempFolder folder("kept");
    struct TFile {
        const char* Name;
        TDateTime Date;
    } const files[] = {
        {"12-P_1-Img1.jpg", 45000}, {"12-P_1-Img2.tif", 44000}, {"12-P_1-Img3.TIF", 43000},
        {"12-P_1-Img4.png", 42000}, {"13-P_1-Img5.tif", 41000}, {"12-P_10-Img6.tif", 40000},
        {"12-P_1-Img7.tiff", 39000},
    };
    // Dates fall as the image numbers rise, so sorting by name would give Img1 before Img2 and
    // fail; by date, Img2 (44000) comes before Img1 (45000).
    for (const TFile& f : files) SetFileDate(folder.WriteFile(f.Name, "x"), f.Date);
    fs::create_symlink(folder.PathOf("12-P_1-Img2.tif"), folder.PathOf("12-P_1-Img8.tif"));
    fs::create_directory(folder.PathOf("12-P_1-Img9.tif"));

    const std::vector<TLastImgData> kept = ListKeptImages(folder.Path().string(), 12, "P/1");
    EXPECT_EQ((std::vector<std::string>{"12-P_1-Img2.tif", "12-P_1-Img1.jpg"}), NamesOf(kept))
        << "the extension's letter case counts; links and folders are no kept copies";
    ASSERT_EQ(2u, kept.size());
    // The date passes through a file time and back, so it is compared within a millionth of a day,
    // about 0.09 seconds.
    EXPECT_NEAR(44000, kept[0].FileDate, 1e-6);
    EXPECT_TRUE(ListKeptImages(folder.PathOf("missing"), 12, "P/1").empty());
}

TEST(InputFormSourcesTest, ANewTomRequestImportsOnlyFromTheConfiguredFolder)
{
    TCoreTestDouble core;
    TMessageBoxRecorder boxes;
    TTempFolder root("nnt");
    fs::create_directories(root.PathOf("export"));
    fs::create_directories(root.PathOf("elsewhere"));
    const std::string inside = root.WriteFile("export/a.dcm", "x");
    const std::string outside = root.WriteFile("elsewhere/b.dcm", "x");
    fs::create_directory_symlink(root.PathOf("export"), root.PathOf("export-link"));
    // The result is expected with links resolved, since the temporary folder's own path may
    // contain some.
    const std::string exportFolder = fs::canonical(root.PathOf("export")).string();

    // An empty request means the configured folder itself. Both paths are compared after resolving
    // links, so the linked folder matches from either side, and "export/../elsewhere" is refused
    // although its text begins with the export folder. A requested file need not exist, as
    // gone.dcm shows, but the configured folder must.
    struct TCase {
        std::string Request;
        std::string ExportPath;
        std::string Expected;
    } const cases[] = {
        {"", root.PathOf("export"), exportFolder},
        {inside, root.PathOf("export"), exportFolder},
        {root.PathOf("export-link/a.dcm"), root.PathOf("export"), exportFolder},
        {inside, root.PathOf("export-link"), exportFolder},
        {root.PathOf("export/gone.dcm"), root.PathOf("export"), exportFolder},
        {outside, root.PathOf("export"), ""},
        {root.PathOf("export/../elsewhere/b.dcm"), root.PathOf("export"), ""},
        {inside, "", ""},
        {"", root.PathOf("missing"), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Request + " / " + c.ExportPath);
        EXPECT_EQ(c.Expected, NntImportFolder(c.Request, c.ExportPath));
    }
    // Four of the nine cases yield no folder, yet only one box appears in all; its text asks for
    // the path setting, which is empty in one case.
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Please define NNT export path (NntExportPath=) in [ImportExport] section in Orbenta.ini",
              boxes.Boxes()[0].Text);
    EXPECT_TRUE(fs::exists(outside));
}

TEST(InputFormSourcesTest, ANewTomImportDeletesOnlyTheFilesItTookOver)
{
    TCoreTestDouble core;
    TTempFolder root("nntfiles");
    fs::create_directories(root.PathOf("export"));
    // Each name plays a part: two are taken over, one cannot be loaded, one is refused by the form
    // and one has a foreign extension. Unlike the kept copies, the extension matches in either
    // letter case, so A.DCM is read.
    for (const char* name : {"b.dcm", "A.DCM", "unreadable.dcm", "refused.dcm", "notes.txt"})
        root.WriteFile(std::string("export/") + name, name);
    const std::string foreign = root.WriteFile("foreign.dcm", "foreign");
    fs::create_symlink(foreign, root.PathOf("export/link.dcm"));
    SetFileDate(root.PathOf("export/b.dcm"), 45000.5);

    std::vector<std::string> loaded, taken;
    const TNntLoad load = [&](const std::string& File, int32_t& Format, TDateTime& Date) -> HGLOBAL {
        // The name is recorded before the outcome is decided, so the list also holds files that
        // fail to load.
        loaded.push_back(fs::path(File).filename().string());
        if (loaded.back() == "unreadable.dcm") return nullptr;
        Format = 1;
        Date = 45000.5;
        // The four bytes stand for an image; ownership passes to the accept callback.
        return GlobalAlloc(GMEM_MOVEABLE, 4);
    };
    const TNntAccept accept = [&](HGLOBAL Block, int32_t Format, TDateTime Date) {
        // The block is freed before the decision, so it is gone after a refusal too and the
        // importer must not free it again.
        GlobalFree(Block);
        EXPECT_EQ(1, Format);
        EXPECT_DOUBLE_EQ(45000.5, Date);
        // Each file is accepted right after it was loaded, so the last loaded name is the file in
        // hand. Returning false must leave that file in the folder.
        if (loaded.back() == "refused.dcm") return false;
        taken.push_back(loaded.back());
        return true;
    };
    // The count covers accepted files only: four are loaded, one gives no block and one is
    // refused, which leaves 2.
    EXPECT_EQ(2, ImportNntFolder(root.PathOf("export"), load, accept));
    EXPECT_EQ((std::vector<std::string>{"A.DCM", "b.dcm", "refused.dcm", "unreadable.dcm"}), loaded)
        << "links and other files are not read";
    EXPECT_EQ((std::vector<std::string>{"A.DCM", "b.dcm"}), taken);
    // A directory iterator has no defined order, so the remaining names are compared as a set.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(root.PathOf("export"))) left.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"link.dcm", "notes.txt", "refused.dcm", "unreadable.dcm"}), left);
    // Neither the link nor the file it points to may be deleted.
    EXPECT_TRUE(fs::exists(foreign));
}

TEST(InputFormSourcesTest, DuringTheAutomaticImportModalitiesAreMatchedWithTheirLetterCase)
{
    struct TCase {
        bool Running;
        bool All;
        const char* List;
        const char* Modality;
        bool Expected;
    } const cases[] = {
        {true, false, "PAN", "PAN", true},      {true, false, "PAN", "Pan", false},
        {true, false, "Intra;Ceph", "Ceph", true}, {true, false, "Intra;Ceph", "Pan", false},
        {true, false, "", "Pan", false},        {true, true, "PAN", "Pan", true},
        {false, false, "PAN", "Pan", true},     {false, false, "", "Ceph", true},
    };
    // The list counts only while the import runs without the All switch. Then one item between
    // semicolons must match exactly: "Intra;Ceph" admits "Ceph", and an empty list admits nothing.
    // In the other cases even a modality missing from the list is wanted.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.List) + " / " + c.Modality);
        EXPECT_EQ(c.Expected, Ct2DModalityWanted({c.Running, c.All, c.List}, c.Modality));
    }
}

// A CT driver's 2D image entry whose files are 8-bit grey bitmaps.
class TFake2DImage : public THvxInterfacedObject, public I2DImage {
public:
    TFake2DImage(std::string Id, std::string Modality, std::string File, std::string Preview, TDateTime Date)
        : id_(std::move(Id)), modality_(std::move(Modality)), file_(std::move(File)), preview_(std::move(Preview)),
          date_(Date)
    {
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<I2DImage>(this, iid, obj); }
    std::string GetIdentifier() override { return id_; }
    std::string GetModality() override { return modality_; }
    std::string GetPreviewFileName() override { return preview_; }
    std::string GetImageFileName() override { return file_; }
    TDateTime GetDate() override { return date_; }
    // The notes carry the identifier, so a test can tell whose notes arrived.
    std::string GetNotes() override { return "notes of " + id_; }

private:
    std::string id_, modality_, file_, preview_;
    TDateTime date_;
};

// A bitmap file of Width x 2 grey pixels whose first pixel is Level.
std::string WriteGrayBitmap(const TTempFolder& Folder, const std::string& Name, uint8_t Level, int32_t Width = 4)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, 2, 8, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(bytes));
    // The rest of the block after header and palette is filled with 100, padding bytes included;
    // with another Level in the first pixel the picture is not uniform.
    std::memset(bits, 100, static_cast<size_t>(bytes + size - bits));
    bits[0] = Level;
    TBitmapFileHeader header{};
    // Stored low byte first, this is the "BM" signature.
    header.bfType = 0x4D42;
    header.bfSize = static_cast<uint32_t>(14 + size);
    // The pixel offset counts from the start of the file: the 14 header bytes plus whatever lies
    // before the pixels in the DIB.
    header.bfOffBits = static_cast<uint32_t>(14 + (bits - bytes));
    std::ofstream out(Folder.PathOf(Name), std::ios::binary);
    // The fields are written one by one, 2 + 4 + 2 + 2 + 4 = 14 bytes, so that padding inside the
    // struct cannot reach the file and shift the offsets.
    out.write(reinterpret_cast<const char*>(&header.bfType), 2);
    out.write(reinterpret_cast<const char*>(&header.bfSize), 4);
    out.write(reinterpret_cast<const char*>(&header.bfReserved1), 2);
    out.write(reinterpret_cast<const char*>(&header.bfReserved2), 2);
    out.write(reinterpret_cast<const char*>(&header.bfOffBits), 4);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return Folder.PathOf(Name);
}

// Takes the form's place in an import. The two sets decide which identifiers count as already
// present, and accepting an image does not add to them, so the same entry can be imported again
// into the same target.
class TRecordingTarget : public ICt2DImportTarget {
public:
    struct TTaken {
        std::string Id;
        std::string ToothPosition;
        std::string Notes;
        TDateTime Date;
        int32_t Width;
        bool HasPreview;
    };
    bool IsStoredForPatient(const std::string& Id) override { return Stored.count(Id) != 0; }
    bool IsHeldByForm(const std::string& Id) override { return Held.count(Id) != 0; }
    void SaveWaitingImage() override { ++SavesBefore; }
    void Accept(HGLOBAL Dib, HGLOBAL Preview, TDateTime Date, const std::string& Notes, const std::string& Tooth,
                const std::string& Id) override
    {
        // The width has to be read while the block is locked, because the block is freed below and
        // only the copied values outlive the call.
        const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
        Taken.push_back({Id, Tooth, Notes, Date, info->biWidth, Preview != nullptr});
        GlobalUnlock(Dib);
        GlobalFree(Dib);
        // The preview may be null; when there is one, the target owns it just like the image.
        if (Preview) GlobalFree(Preview);
    }
    std::set<std::string> Stored, Held;
    std::vector<TTaken> Taken;
    int SavesBefore = 0;
};

TEST(InputFormSourcesTest, A2DListIsTakenFromTheLastEntryToTheFirst)
{
    TCoreTestDouble core;
    TTempFolder folder("ct2d");
    IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    // The identifier doubles as the file name, and each entry has its own width, so a recorded
    // width shows which file was loaded.
    const auto add = [&](const std::string& Id, const std::string& Modality, int32_t Width,
                         const std::string& Preview = {}, TDateTime Date = 45000) {
        const std::string file = WriteGrayBitmap(folder, Id + ".bmp", 10, Width);
        images->Add(MakeIntf<TFake2DImage>(Id, Modality, file, Preview, Date));
    };
    add("first", "Pan", 4);
    add("stored", "Pan", 5);
    add("second", "Ceph", 6, WriteGrayBitmap(folder, "second-preview.bmp", 0, 2));
    add("held", "Pan", 7);
    add("third", "Tomo", 8);
    // As the last entry this one is tried first. It has the right signature but no valid content,
    // and its failure must not stop the entries after it.
    images->Add(MakeIntf<TFake2DImage>("broken", "Pan", folder.WriteFile("broken.bmp", "BM not a bitmap"), "", 45000));

    TRecordingTarget target;
    target.Stored = {"stored"};
    target.Held = {"held"};
    // Going backwards through six entries, broken fails, held and stored are skipped, and third,
    // second and first are accepted. The default filter lets every modality here through.
    EXPECT_EQ(3, Import2DImages(*images, {}, target));
    ASSERT_EQ(3u, target.Taken.size());
    EXPECT_EQ("third", target.Taken[0].Id);
    EXPECT_EQ("tomo", target.Taken[0].ToothPosition);
    EXPECT_EQ(8, target.Taken[0].Width);
    EXPECT_TRUE(target.Taken[0].HasPreview) << "without a preview file the image file gives the preview";
    EXPECT_EQ("second", target.Taken[1].Id);
    EXPECT_EQ("ceph", target.Taken[1].ToothPosition);
    EXPECT_TRUE(target.Taken[1].HasPreview);
    EXPECT_EQ("notes of second", target.Taken[1].Notes);
    EXPECT_EQ("first", target.Taken[2].Id);
    EXPECT_DOUBLE_EQ(45000, target.Taken[2].Date);
    // The four are broken, third, second and first: saving comes before loading, so the failed
    // entry counts, while the two skipped entries cause no save.
    EXPECT_EQ(4, target.SavesBefore) << "a waiting image is stored before each image that is loaded";
    const std::vector<std::string> errors = core.LogsAt(3);
    ASSERT_EQ(1u, errors.size());
    // A find result of 0 checks only the beginning of the message; the error detail behind the
    // blank line is left open.
    EXPECT_EQ(0u, errors[0].find("Error loading image " + folder.PathOf("broken.bmp") + "\r\n\r\n"));
}

TEST(InputFormSourcesTest, FilesADriverIsStillWritingAreLeftForALaterImport)
{
    TCoreTestDouble core;
    TTempFolder folder("ct2dlock");
    const std::string file = WriteGrayBitmap(folder, "pan.bmp", 10);
    const std::string preview = WriteGrayBitmap(folder, "pan-preview.bmp", 10);
    IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    images->Add(MakeIntf<TFake2DImage>("pan", "Pan", file, preview, 45000));

    // Image and preview are locked in turn, since either one being written must hold back the
    // whole entry.
    for (const std::string& locked : {file, preview}) {
        SCOPED_TRACE(locked);
        // An flock lock belongs to the open file description, so a second open conflicts with it
        // even within this process; that lets the test play the driver. Read access is enough for
        // an exclusive lock.
        const int writer = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(0, flock(writer, LOCK_EX));
        TRecordingTarget target;
        EXPECT_EQ(0, Import2DImages(*images, {}, target));
        // Closing the only descriptor releases the lock, so the next call finds the file free.
        close(writer);
        EXPECT_EQ(1, Import2DImages(*images, {}, target)) << "taken once the writer is done";
    }
    // The skip is logged at level 1 and not as an error, because the entry is merely postponed.
    const std::vector<std::string> logs = core.LogsAt(1);
    EXPECT_NE(logs.end(), std::find(logs.begin(), logs.end(), "Ct 2D import, file is locked: " + file));
    EXPECT_NE(logs.end(), std::find(logs.begin(), logs.end(), "Ct 2D import, file is locked: " + preview));
    EXPECT_NE(logs.end(), std::find(logs.begin(), logs.end(), "Ct 2D import, file is not locked: " + preview));
}

TEST(InputFormSourcesTest, TheAutomaticImportTakesOnlyTheListedModalities)
{
    TCoreTestDouble core;
    TTempFolder folder("ct2dmod");
    IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    // The identifier equals the modality, so the identifier taken tells which spelling passed.
    for (const char* modality : {"Pan", "PAN", "Ceph"})
        images->Add(MakeIntf<TFake2DImage>(modality, modality, WriteGrayBitmap(folder, std::string(modality) + ".bmp", 1), "",
                                           45000));
    TRecordingTarget target;
    // The import is running, not set to all, and lists "PAN;Intra": "Pan" fails on letter case and
    // "Ceph" is not listed, which leaves one.
    EXPECT_EQ(1, Import2DImages(*images, {true, false, "PAN;Intra"}, target));
    ASSERT_EQ(1u, target.Taken.size());
    EXPECT_EQ("PAN", target.Taken[0].Id);
    // Matching keeps the letter case, but the tooth position derived from the modality is in lower
    // case.
    EXPECT_EQ("pan", target.Taken[0].ToothPosition);
}

}  // namespace
}  // namespace orbenta
