// Names of the last-image keeper: numbered per clinic and patient over every extension, made
// exclusively under the folder's lock, never the same for two processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/SaveLastImage.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/FileUtils.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// Runs the last-image keeper on a folder below a temporary one and checks the names, contents and
// modes of the files it leaves. The fixture does not make that folder, so a test decides whether
// the keeper finds it, finds it filled or has to make it. Numbers come from the files present, not
// from a count in memory, so the files a test plants decide the next name. Asking for a name
// creates the file at once, and copying an image writes into a file made that way, named by the
// clinic and patient the callback gives at that moment.
class SaveLastImageTest : public ::testing::Test {
protected:
    std::string Folder() const { return temp.PathOf("last"); }
    testing_support::TTempFolder temp{"last-image"};
};

TEST_F(SaveLastImageTest, TheNextNumberFollowsTheHighestOfAnyExtension)
{
    std::filesystem::create_directories(Folder());
    // Only Img3, Img10 and Img7 belong to clinic 12 and patient P001 with a readable number. The
    // highest is 10 by value, though "3" sorts after "10" as text, so 11 comes next. The 99
    // belongs to patient P0011 and the 50 to clinic 13.
    for (const char* name : {"12-P001-Img3.tif", "12-P001-Img10.jpg", "12-P001-Imgx.tif", "12-P001-Img7",
                             "12-P0011-Img99.tif", "13-P001-Img50.tif"})
        temp.WriteFile(std::string("last/") + name, "image");
    TObSaveLastImage keeper(Folder(), 30, "me@here");

    EXPECT_EQ(Folder() + "/12-P001-Img11.png", keeper.NextImageFileName(12, "P001", ".png"));
    EXPECT_TRUE(FileExists(Folder() + "/12-P001-Img11.png"));  // taken at once
    // Number 11 exists only as a .png, yet the .tif gets 12: a number is used once over all
    // extensions.
    EXPECT_EQ(Folder() + "/12-P001-Img12.tif", keeper.NextImageFileName(12, "P001", ".tif"));
    EXPECT_EQ("image", testing_support::ReadWholeFile(Folder() + "/12-P001-Img10.jpg"));  // nothing overwritten
    // The slash in the patient becomes an underscore, as it would otherwise name a subfolder. This
    // patient has no files yet, so the count starts at 1.
    EXPECT_EQ(Folder() + "/12-a_b-Img1.tif", keeper.NextImageFileName(12, "a/b", ".tif"));
    EXPECT_FALSE(FileExists(Folder() + "/SaveLastImage.lck"));  // released
}

// A file numbered at the highest 64-bit number does not run the count past its end: the next
// image takes the lowest free number.
TEST_F(SaveLastImageTest, AFileAtTheHighestNumberSendsTheCountToTheLowestFree)
{
    std::filesystem::create_directories(Folder());
    // This is 2^63 - 1, the largest signed 64-bit value; adding 1 for the next name would
    // overflow.
    temp.WriteFile("last/12-P001-Img9223372036854775807.jpg", "planted");
    temp.WriteFile("last/12-P001-Img1.jpg", "image");
    TObSaveLastImage keeper(Folder(), 30, "me@here");
    // Number 1 is taken by a .jpg, which blocks it for .png as well, so 2 is the lowest free. The
    // file made here then blocks 2, and the second call gets 3.
    EXPECT_EQ(Folder() + "/12-P001-Img2.png", keeper.NextImageFileName(12, "P001", ".png"));
    EXPECT_EQ(Folder() + "/12-P001-Img3.png", keeper.NextImageFileName(12, "P001", ".png"));
    EXPECT_EQ("planted", testing_support::ReadWholeFile(Folder() + "/12-P001-Img9223372036854775807.jpg"));
}

TEST_F(SaveLastImageTest, KeptImagesAreNamedAfterTheOpenClinicAndPatient)
{
    TLastImagePatient open{12, "P001"};
    // The callback reads the variable by reference, so assigning to it later acts like opening
    // another patient while the keeper lives on.
    TObSaveLastImage keeper(Folder(), 30, "me@here", [&] { return open; });
    // A DICOM file starts with a 128-byte preamble and the letters DICM; with the filler this one
    // has 732 bytes.
    const std::string scan = temp.WriteFile("scan.dcm", std::string(128, '\0') + "DICM" + std::string(600, 'd'));
    // Contents are compared as well as names, so a file that was created but left empty fails.
    auto expectKept = [&](const std::vector<std::string>& Names) {
        for (const std::string& name : Names)
            EXPECT_EQ(testing_support::ReadWholeFile(scan), testing_support::ReadWholeFile(Folder() + "/" + name))
                << name;
    };
    keeper.CopyImageFile(scan);
    keeper.CopyImageFile(scan);
    // The new clinic and patient have a count of their own, starting at 1; the space in the
    // patient stays in the name.
    open = {3, "Q 7"};
    keeper.CopyImageFile(scan);
    expectKept({"12-P001-Img1.dcm", "12-P001-Img2.dcm", "3-Q 7-Img1.dcm"});

    std::filesystem::remove_all(Folder());  // removed while the program runs: made again
    keeper.CopyImageFile(scan);
    expectKept({"3-Q 7-Img1.dcm"});
}

// Kept images are patients' images: group-readable at most, whatever the umask asks.
TEST_F(SaveLastImageTest, KeptFilesAreMode0640WhateverTheUmask)
{
    TObSaveLastImage keeper(Folder(), 30, "me@here", [] { return TLastImagePatient{12, "P001"}; });
    const std::string scan = temp.WriteFile("scan.dcm", std::string(128, '\0') + "DICM" + std::string(600, 'd'));
    // A mode given at creation alone would come out as 0600 under umask 077, so 0640 for all three
    // masks shows that the result does not depend on the mask.
    for (const mode_t mask : {mode_t(0), mode_t(077), mode_t(022)}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so the old one is put back right after the copy.
        const mode_t old = ::umask(mask);
        keeper.CopyImageFile(scan);
        ::umask(old);
    }
    for (const char* name : {"12-P001-Img1.dcm", "12-P001-Img2.dcm", "12-P001-Img3.dcm"}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat((Folder() + "/" + name).c_str(), &st)) << name;
        // The mask 07777 also takes in the set-user, set-group and sticky bits, which must be
        // clear.
        EXPECT_EQ(0640u, st.st_mode & 07777) << name;
    }
}

// The folder may hold other files (a user's own, another program's): the purge at start takes
// only old files named as kept images, and never goes below the folder.
TEST_F(SaveLastImageTest, ThePurgeTakesOnlyOldKeptImages)
{
    struct TCase {
        const char* Name;
        bool Stays;
    };
    // A negative clinic, an empty patient and a missing extension still make a kept image's name.
    // Number 0 does not, as counting starts at 1, nor does a second extension such as ".tif.bak"
    // or a name without clinic and patient. The file in "sub" has a fitting name but lies one
    // level down.
    const TCase cases[] = {
        {"12-P001-Img3.tif", false}, {"-1--Img1.dcm", false},      {"3-Q 7-Img12", false},
        {"report.pdf", true},        {"12-P001-Img0.tif", true},   {"12-P001-Img2.tif.bak", true},
        {"Img4.tif", true},          {"SaveLastImage.lck", true},  {"sub/12-P001-Img5.tif", true},
    };
    std::filesystem::create_directories(Folder() + "/sub");
    for (const TCase& c : cases) {
        const std::string name = temp.WriteFile(std::string("last/") + c.Name, "old");
        // Date values count in days, so both the access and the modification time are set 40 days
        // back, past the 30 given to the keeper below.
        const timespec old[2] = {DateTimeToFileTime(Now() - 40), DateTimeToFileTime(Now() - 40)};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, name.c_str(), old, 0));
    }
    // Constructing the keeper runs the purge, so the files have to be made and aged before this
    // line.
    TObSaveLastImage keeper(Folder(), 30, "me@here");
    for (const TCase& c : cases) EXPECT_EQ(c.Stays, FileExists(Folder() + "/" + c.Name)) << c.Name;
}

// The folder may be shared: another user who swaps a link in for a name just made must not get
// the image written into the file the link names (a database file, say).
TEST_F(SaveLastImageTest, AnImageIsWrittenThroughTheCreatedFileNeverThroughALinkSwappedIn)
{
    // Steps in between the creation of the file and the writing of the image, the one moment at
    // which the name can come to mean another file.
    class TSwappingKeeper : public TObSaveLastImage {
    public:
        TSwappingKeeper(const std::string& Folder, std::string Victim)
            : TObSaveLastImage(Folder, 30, "me@here", [] { return TLastImagePatient{12, "P001"}; }),
              victim_(std::move(Victim))
        {
        }
        int CreateNewFile(const std::string& Extension, std::string& Name) override
        {
            // The descriptor stays bound to the file itself, so after the rename it still refers
            // to what is now "<name>.moved", while the name leads to the victim. A copy that
            // opened the name again would overwrite "database".
            const int fd = TObSaveLastImage::CreateNewFile(Extension, Name);
            std::filesystem::rename(Name, Name + ".moved");
            std::filesystem::create_symlink(victim_, Name);
            return fd;
        }

    private:
        std::string victim_;
    };
    const std::string victim = temp.WriteFile("ORBENTA.FDB", "database");
    const std::string scan = temp.WriteFile("scan.dcm", std::string(128, '\0') + "DICM" + std::string(600, 'd'));
    TSwappingKeeper keeper(Folder(), victim);
    keeper.CopyImageFile(scan);
    EXPECT_EQ("database", testing_support::ReadWholeFile(victim));
    // The image arriving in the moved file shows that the copy went through the descriptor.
    EXPECT_EQ(testing_support::ReadWholeFile(scan), testing_support::ReadWholeFile(Folder() + "/12-P001-Img1.dcm.moved"));
}

TEST_F(SaveLastImageTest, NoFolderOrALockHeldElsewhereGivesNoName)
{
    EXPECT_EQ("", TObSaveLastImage("", 30, "me").NextImageFileName(1, "P", ".tif"));

    std::filesystem::create_directories(Folder());
    TFileLockHandle held;
    InitLockFileRec(held);
    std::string owner;
    // The lock is held under another owner's name while the keeper asks, and the empty result is
    // how the keeper reports that it got no lock.
    ASSERT_TRUE(OpenLockFile(Folder() + "/SaveLastImage.lck", "Other@Desk", held, false, true, owner));
    EXPECT_EQ("", TObSaveLastImage(Folder(), 30, "me").NextImageFileName(1, "P", ".tif"));
    ReleaseLockFile(held);
    // With the lock released, the folder must be empty: the refused request left no numbered file
    // behind, and the lock file is gone too.
    EXPECT_EQ(std::vector<std::string>{}, [&] {
        std::vector<std::string> images;
        for (const auto& e : std::filesystem::directory_iterator(Folder())) images.push_back(e.path().string());
        return images;
    }());
}

TEST_F(SaveLastImageTest, ConcurrentProcessesNeverGetTheSameName)
{
    constexpr int Processes = 4, Names = 15;
    std::vector<std::unique_ptr<testing_support::TChildProcess>> children;
    // All children are started before the first line is read, so that they compete for the
    // folder's lock.
    for (int i = 0; i < Processes; ++i)
        children.push_back(std::make_unique<testing_support::TChildProcess>(
            OB_ENTRY_TEST_CHILD, std::vector<std::string>{"lastimage", Folder(), std::to_string(Names)}));
    std::set<std::string> names;
    for (auto& child : children) {
        for (int i = 0; i < Names; ++i) {
            const auto line = child->ReadLine(std::chrono::seconds(30));
            ASSERT_TRUE(line.has_value());
            EXPECT_NE("", *line);
            names.insert(*line);
        }
        EXPECT_EQ(0, child->Wait());
    }
    // The set drops duplicates, so one name given twice would leave fewer than 4 * 15 = 60.
    EXPECT_EQ(static_cast<size_t>(Processes * Names), names.size());
    // Sixty names counted from 1 in the empty folder reach 60.
    EXPECT_TRUE(names.contains(Folder() + "/12-P001-Img60.jpg"));
}

}  // namespace
}  // namespace orbenta
