// The direct import folder with real files in a real folder: what is listed, when a file that is
// still being written is taken, renames, deletions, and bursts of files seen by the watcher.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "acquisition/packages/ImportFiles.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

void Write(const std::string& Path, const std::string& Bytes, std::ios::openmode Mode = std::ios::trunc)
{
    std::ofstream(Path, std::ios::binary | Mode) << Bytes;
}

class ImportFilesTest : public ::testing::Test {
protected:
    // Before the fixture: the watcher and the timers need the application's event dispatcher.
    static void SetUpTestSuite() { testing::TestApp(); }

    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        import.SetFolder(folder.Path().string());
        import.OnChanged = [this](TImportFileFromDrive& Sender) {
            ++changes;
            lastCount = Sender.GetCount();
            if (WhileHandling) WhileHandling();
        };
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < import.GetCount(); ++i) names.push_back(import.GetItem(i).Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string PathOf(const std::string& Name) const { return folder.PathOf(Name); }

    TCoreTestDouble core;
    TTempFolder folder{"import"};
    TImportFileFromDrive import;
    int changes = 0;
    int32_t lastCount = 0;
    std::function<void()> WhileHandling;
};

TEST_F(ImportFilesTest, OnlyImportableRegularFilesAreListed)
{
    for (const char* name : {"a.JPG", "b.png", "c.txt", "d.CePh", "e", "f.jpeg.tmp"}) Write(PathOf(name), "x");
    fs::create_directory(PathOf("g.jpg"));
    fs::create_symlink(PathOf("a.JPG"), PathOf("h.jpg"));
    import.SetActive(true);
    EXPECT_EQ((std::vector<std::string>{"a.JPG", "b.png", "d.CePh"}), Names());
    EXPECT_EQ(PathOf("a.JPG"), import.FindItem(PathOf("a.JPG"))->Path);

    for (const char* ext : {".bmp", ".dib", ".jpg", ".jpeg", ".jif", ".jpc", ".jp2", ".j2k", ".tif", ".tiff", ".pic",
                            ".dcm", ".dic", ".rvg", ".pano", ".ceph", ".crio", ".crpano", ".crceph", ".png", ".TIFF"})
        EXPECT_TRUE(import.IsImportable(std::string("x") + ext)) << ext;
    for (const char* name : {"x.txt", "x.wav", "x.avi", "jpg", "x.jpg.part"}) EXPECT_FALSE(import.IsImportable(name)) << name;
}

TEST_F(ImportFilesTest, OpeningNeedsAnExistingFolder)
{
    import.SetFolder("");
    EXPECT_EQ("Folder for Direct import is not configured", testing_support::MessageOf([&] { import.SetActive(true); }));
    EXPECT_FALSE(import.Active());
    import.SetFolder(PathOf("missing"));
    EXPECT_EQ("The Direct import folder does not exist (" + PathOf("missing") + ")",
              testing_support::MessageOf([&] { import.SetActive(true); }));
    EXPECT_FALSE(import.Active());
}

TEST_F(ImportFilesTest, AFileCopiedInStepsIsTakenOnceItIsStill)
{
    import.SetActive(true);
    Write(PathOf("scan.jpg"), std::string(1000, 'a'));
    import.Rescan();
    EXPECT_EQ(0, import.GetCount());
    Write(PathOf("scan.jpg"), std::string(1000, 'b'), std::ios::app);
    import.Rescan();
    EXPECT_EQ(0, import.GetCount());
    import.Rescan();
    ASSERT_EQ(1, import.GetCount());
    EXPECT_EQ(2000, import.GetItem(0).Size);
    EXPECT_EQ(1, changes);
    import.Rescan();
    EXPECT_EQ(1, import.GetCount());
    EXPECT_EQ(1, changes);
}

TEST_F(ImportFilesTest, ALockedFileWaitsForItsLockButNotForEver)
{
    import.SetEnabled(true);
    import.SetActive(true);
    Write(PathOf("held.jpg"), "held");
    TUniqueFd writer(::open(PathOf("held.jpg").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(0, ::flock(writer.Get(), LOCK_EX));
    import.Rescan();
    import.Rescan();
    EXPECT_EQ(0, import.GetCount());
    ::flock(writer.Get(), LOCK_UN);
    import.Rescan();
    EXPECT_EQ(std::vector<std::string>{"held.jpg"}, Names());

    // One that stays locked is given up, without taking it.
    Write(PathOf("stuck.jpg"), "stuck");
    TUniqueFd other(::open(PathOf("stuck.jpg").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(0, ::flock(other.Get(), LOCK_EX));
    const std::string givenUp = "Cannot import locked file (" + PathOf("stuck.jpg") + "): ";
    EXPECT_TRUE(testing::ProcessEventsUntil([&] {
        const auto logs = core.LogsAt(1);
        return std::find(logs.begin(), logs.end(), givenUp) != logs.end();
    }));
    EXPECT_EQ(std::vector<std::string>{"held.jpg"}, Names());
}

TEST_F(ImportFilesTest, ARenameIsSeenInOneRescan)
{
    Write(PathOf("old.jpg"), "photo");
    import.SetActive(true);
    ASSERT_EQ(std::vector<std::string>{"old.jpg"}, Names());
    fs::rename(PathOf("old.jpg"), PathOf("new.jpg"));
    import.Rescan();
    EXPECT_EQ(std::vector<std::string>{"new.jpg"}, Names());
    EXPECT_EQ(1, changes);
}

TEST_F(ImportFilesTest, FailedItemsSurviveReactivation)
{
    Write(PathOf("bad.jpg"), "not an image");
    Write(PathOf("good.jpg"), "photo");
    import.SetActive(true);
    ASSERT_EQ(2, import.GetCount());
    import.FindItem(PathOf("bad.jpg"))->Failed = true;
    import.SetActive(false);
    EXPECT_EQ(std::vector<std::string>{"bad.jpg"}, Names());
    // The unchanged file is not entered again: the failed mark stays.
    import.SetActive(true);
    EXPECT_EQ((std::vector<std::string>{"bad.jpg", "good.jpg"}), Names());
    EXPECT_TRUE(import.FindItem(PathOf("bad.jpg"))->Failed);
    import.SetActive(false);
    // A changed file is offered again.
    Write(PathOf("bad.jpg"), "now a longer file");
    import.SetActive(true);
    EXPECT_FALSE(import.FindItem(PathOf("bad.jpg"))->Failed);
    import.SetActive(false);
    // Another folder starts with an empty list.
    TTempFolder other("import2");
    import.SetFolder(other.Path().string());
    import.SetActive(true);
    EXPECT_EQ(0, import.GetCount());
}

TEST_F(ImportFilesTest, AThousandFilesDroppedAtOnceAreOnePass)
{
    TTempFolder staging("staging");
    for (int i = 0; i < 1000; ++i) Write(staging.PathOf("img" + std::to_string(i) + ".jpg"), "photo");
    import.SetEnabled(true);
    import.SetActive(true);
    // Moved in while the program is busy elsewhere: the events wait for the event loop.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "img" + std::to_string(i) + ".jpg";
        fs::rename(staging.PathOf(name), PathOf(name));
    }
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return import.GetCount() == 1000; }));
    EXPECT_EQ(1, changes);
    EXPECT_EQ(1000, lastCount);
}

TEST_F(ImportFilesTest, ChangesWhileTheOwnerImportsAreReadAfterwards)
{
    Write(PathOf("first.jpg"), "photo");
    import.SetEnabled(true);
    import.SetActive(true);
    import.SetActive(false);
    int depth = 0;
    int deepest = 0;
    WhileHandling = [&] {
        deepest = std::max(deepest, ++depth);
        // The owner imports (deleting the file) and a new file arrives meanwhile; the owner's
        // dialogs let events through.
        if (changes == 1) {
            for (int32_t i = import.GetCount() - 1; i >= 0; --i) import.DeleteImported(import.GetItem(i));
            Write(PathOf("late.jpg"), "late photo");
            testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(600));
        }
        --depth;
    };
    import.SetActive(true);
    fs::rename(PathOf("first.jpg"), PathOf("second.jpg"));
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return import.FindItem(PathOf("late.jpg")) != nullptr; }));
    EXPECT_EQ(1, deepest);
}

TEST_F(ImportFilesTest, DeletingRemovesOnlyTheListedFileAndItsCompanion)
{
    Write(PathOf("a.jpg"), "photo");
    Write(PathOf("a.ini"), "[Image]");
    Write(PathOf("b.jpg"), "photo");
    Write(PathOf("c.jpg"), "photo");
    import.SetActive(true);
    EXPECT_TRUE(import.DeleteImported(*import.FindItem(PathOf("a.jpg"))));
    EXPECT_FALSE(fs::exists(PathOf("a.jpg")));
    EXPECT_FALSE(fs::exists(PathOf("a.ini")));
    EXPECT_EQ(nullptr, import.FindItem(PathOf("a.jpg")));

    // Another file put in b's place after the listing stays.
    fs::remove(PathOf("b.jpg"));
    Write(PathOf("b.jpg"), "another, longer photo");
    EXPECT_FALSE(import.DeleteImported(*import.FindItem(PathOf("b.jpg"))));
    EXPECT_TRUE(fs::exists(PathOf("b.jpg")));

    // A write-protected file goes only when the user agrees.
    fs::permissions(PathOf("c.jpg"), fs::perms(0444));
    std::vector<std::string> asked;
    bool agree = false;
    import.ConfirmDeleteReadOnly = [&](const std::string& Path) {
        asked.push_back(Path);
        return agree;
    };
    EXPECT_FALSE(import.DeleteImported(*import.FindItem(PathOf("c.jpg"))));
    EXPECT_TRUE(fs::exists(PathOf("c.jpg")));
    agree = true;
    EXPECT_TRUE(import.DeleteImported(*import.FindItem(PathOf("c.jpg"))));
    EXPECT_FALSE(fs::exists(PathOf("c.jpg")));
    EXPECT_EQ((std::vector<std::string>{PathOf("c.jpg"), PathOf("c.jpg")}), asked);
}

// The opened file's bytes in a block: JPEG files as they are (1), bitmap files as packed DIBs (2).
HGLOBAL ReadImageFile(int Fd, const std::string& Path, int32_t& Format, TDateTime& DateTime)
{
    std::string bytes;
    char chunk[4096];
    for (ssize_t got; (got = ::read(Fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(got));
    Format = Path.ends_with(".bmp") ? 2 : 1;
    if (Format == 2) bytes.erase(0, 14);
    DateTime = 1;
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// An 8 x 8 picture, light on top and dark at the bottom, in a file of Format ("JPG", "BMP").
void WritePicture(const std::string& Path, const char* Format, bool Colour)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture.setPixel(x, y, y < 4 ? qRgb(Colour ? 10 : 240, 240, 240) : qRgb(20, 20, 20));
    ASSERT_TRUE(picture.save(QString::fromStdString(Path), Format, 100));
}

// The first sample (blue of a colour DIB) of the first pixel of stored row Row of an 8- or 24-bit
// DIB.
int FirstPixelOfRow(HGLOBAL Dib, int Row)
{
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(Dib));
    TBitmapInfoHeader header{};
    std::memcpy(&header, bytes, sizeof(header));
    const int stride = (header.biWidth * header.biBitCount / 8 + 3) / 4 * 4;
    const size_t table = header.biBitCount <= 8 ? 4u * (header.biClrUsed != 0 ? header.biClrUsed : 1u << header.biBitCount) : 0u;
    const int value = bytes[header.biSize + table + static_cast<size_t>(Row) * stride];
    GlobalUnlock(Dib);
    return value;
}

int BitCount(HGLOBAL Dib)
{
    TBitmapInfoHeader header{};
    std::memcpy(&header, GlobalLock(Dib), sizeof(header));
    GlobalUnlock(Dib);
    return header.biBitCount;
}

TEST_F(ImportFilesTest, LoadedImagesArePreparedUpright)
{
    import.ImageFileLoader = ReadImageFile;
    WritePicture(PathOf("gray.jpg"), "JPG", false);
    WritePicture(PathOf("gray.bmp"), "BMP", false);
    WritePicture(PathOf("colour.bmp"), "BMP", true);
    import.SetActive(true);
    struct TCase {
        std::string Name;
        bool Decode;
        int32_t Format;
        int Bits;
    };
    for (const TCase& c : {TCase{"gray.jpg", true, 2, 8}, TCase{"gray.bmp", false, 2, 8}, TCase{"colour.bmp", false, 2, 24}}) {
        import.DecodeFiles = c.Decode;
        int32_t format = 0;
        TDateTime time = 0;
        HGLOBAL image = import.LoadImage(*import.FindItem(PathOf(c.Name)), format, ErrorModeRaise, time);
        ASSERT_NE(nullptr, image) << c.Name;
        EXPECT_EQ(c.Format, format) << c.Name;
        EXPECT_EQ(c.Bits, BitCount(image)) << c.Name;
        // The bottom row is stored first: dark, the top one light.
        EXPECT_LT(FirstPixelOfRow(image, 0), 60) << c.Name;
        EXPECT_GT(FirstPixelOfRow(image, 7), 200) << c.Name;
        GlobalFree(image);
    }
    // Without decoding a JPEG stays one.
    import.DecodeFiles = false;
    int32_t format = 0;
    TDateTime time = 0;
    HGLOBAL image = import.LoadImage(*import.FindItem(PathOf("gray.jpg")), format, ErrorModeRaise, time);
    EXPECT_EQ(1, format);
    EXPECT_EQ(0xFF, static_cast<const uint8_t*>(GlobalLock(image))[0]);
    GlobalUnlock(image);
    GlobalFree(image);
}

// The folder is opened once: files are read and deleted where they were listed, also after the
// folder was moved away and a link to another folder took its name; after a read only the file
// read is deleted.
TEST_F(ImportFilesTest, FilesAreReadAndDeletedInTheOpenedFolderOnly)
{
    import.ImageFileLoader = ReadImageFile;
    import.DecodeFiles = false;
    WritePicture(PathOf("scan.jpg"), "JPG", false);
    WritePicture(PathOf("other.jpg"), "JPG", true);
    import.SetActive(true);
    TTempFolder elsewhere("import-elsewhere");
    Write(elsewhere.PathOf("scan.jpg"), "someone else's file");
    const fs::path moved = folder.Path().string() + "-moved";
    fs::rename(folder.Path(), moved);
    fs::create_directory_symlink(elsewhere.Path(), folder.Path());

    TFileDbItem item = *import.FindItem(PathOf("scan.jpg"));
    int32_t format = 0;
    TDateTime time = 0;
    HGLOBAL image = import.LoadImage(item, format, ErrorModeRaise, time);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0xFF, static_cast<const uint8_t*>(GlobalLock(image))[0]) << "the listed JPEG, not the other file";
    GlobalUnlock(image);
    GlobalFree(image);
    EXPECT_TRUE(import.DeleteImported(item));
    EXPECT_FALSE(fs::exists(moved / "scan.jpg"));
    EXPECT_TRUE(fs::exists(elsewhere.PathOf("scan.jpg")));

    // Another file put under the name after the read stays.
    TFileDbItem read = *import.FindItem(PathOf("other.jpg"));
    image = import.LoadImage(read, format, ErrorModeRaise, time);
    GlobalFree(image);
    fs::remove(moved / "other.jpg");
    Write((moved / "other.jpg").string(), "a newer file");
    EXPECT_FALSE(import.DeleteImported(read));
    EXPECT_TRUE(fs::exists(moved / "other.jpg"));
    import.SetActive(false);
    fs::remove(folder.Path());
    fs::rename(moved, folder.Path());
}

// Which folders are opened: the way to the folder is walked one name at a time, and a folder on
// it that another user can change refuses what lies below (the other user could swap it for any
// folder). A link is followed only from a folder nobody else can change; the folder opened is the
// one the link leads to. Other users' folders need root to be made.
TEST(ImportFolderWayTest, AFolderBelowOneAnotherUserCanChangeIsRefused)
{
    testing::TestApp();
    testing_support::ActivateEnglishGlobTexts();
    constexpr uid_t Other = 61311;
    const bool root = ::geteuid() == 0;
    TTempFolder base("import-way");
    const auto make = [&](const std::string& Name, mode_t Mode, uid_t Owner) {
        const std::string path = base.PathOf(Name);
        fs::create_directories(path);
        EXPECT_EQ(0, ::chmod(path.c_str(), Mode));
        if (Owner != ::geteuid()) {
            EXPECT_EQ(0, ::chown(path.c_str(), Owner, Owner));
        }
        return path;
    };
    struct TCase {
        const char* Name;
        bool NeedsRoot;
        std::function<std::string()> Make;  // the folder to open
        std::string Refusal;                // empty: opened
    };
    const uid_t me = ::geteuid();
    const TCase cases[] = {
        {"own folders", false, [&] { return make("mine/in", 0755, me); }, ""},
        {"below a folder others may write", false,
         [&] {
             make("open", 0777, me);
             return make("open/in", 0755, me);
         },
         "lies in the folder " + base.PathOf("open") + ", which another user can change"},
        {"below a sticky folder, the folder this user's", false,
         [&] {
             make("sticky", 01777, me);
             return make("sticky/in", 0755, me);
         },
         ""},
        {"below a sticky folder, the folder another user's", true,
         [&] {
             make("sticky2", 01777, me);
             return make("sticky2/in", 0777, Other);
         },
         "lies in the folder " + base.PathOf("sticky2") + ", which another user can change"},
        {"below another user's folder", true,
         [&] {
             make("theirs", 0755, Other);
             return make("theirs/in", 0755, Other);
         },
         "lies in the folder " + base.PathOf("theirs") + ", which another user can change"},
        {"through a link of this user's own", false,
         [&] {
             make("target/in", 0755, me);
             fs::create_directory_symlink(base.PathOf("target/in"), base.PathOf("link"));
             return base.PathOf("link");
         },
         ""},
        {"through a link in another user's folder", true,
         [&] {
             make("target2", 0755, me);
             make("theirs2", 0755, Other);
             fs::create_directory_symlink(base.PathOf("target2"), base.PathOf("theirs2/link"));
             return base.PathOf("theirs2/link");
         },
         "lies in the folder " + base.PathOf("theirs2") + ", which another user can change"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRoot && !root) continue;
        const std::string folder = c.Make();
        TImportFileFromDrive import;
        import.SetFolder(folder);
        std::string refused;
        try {
            import.SetActive(true);
        } catch (const Exception& e) {
            refused = e.Message;
        }
        std::string checked;
        try {
            TImportFileFromDrive::CheckFolder(folder);
        } catch (const Exception& e) {
            checked = e.Message;
        }
        if (c.Refusal.empty()) {
            EXPECT_EQ("", refused);
            EXPECT_EQ("", checked);
            EXPECT_EQ(fs::canonical(folder).string(), import.OpenedFolder());
        } else {
            EXPECT_NE(std::string::npos, refused.find(c.Refusal)) << refused;
            EXPECT_EQ(refused, checked);
            EXPECT_FALSE(import.Active());
        }
    }
}

}  // namespace
}  // namespace orbenta
