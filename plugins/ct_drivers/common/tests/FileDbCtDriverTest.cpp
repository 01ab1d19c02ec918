// The folder-database driver as the host has it: the test driver library on that base loaded by
// the host's loader, its recordings found, imported, packed, moved, deleted and opened, checked
// on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;
using namespace ct_files;

// Each test gets a patient folder on disk, a loaded probe library and an empty recordings list.
// Tests put recordings under the patient folder with Recording, read them back through the driver
// with Scan, and compare the files afterwards.
class FileDbCtDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        driver.Load(OB_FILEDB_PROBE, nullptr, &link);
        // The trailing slash belongs to the value: paths below are made by plain concatenation, as
        // in patient + "FileDbProbe/R".
        patient = temp.PathOf("clinic/P1") + "/";
        fs::create_directories(patient);
    }
    void TearDown() override
    {
        // The recordings were made through the loaded driver, so the list lets go of them before
        // the driver is unloaded. Pointers held by a test are locals of its body and are gone
        // before TearDown runs.
        recordings.Clear();
        driver.Unload();
    }
    // The recording folder FolderName of the patient, with Files (name → content).
    std::string Recording(const std::string& FolderName, const std::vector<std::pair<std::string, std::string>>& Files = {})
    {
        // For "R" this gives ".../clinic/P1/FileDbProbe/R/"; the slash at the end lets callers
        // append a file name directly.
        const std::string folder = patient + "FileDbProbe/" + FolderName + "/";
        fs::create_directories(folder);
        for (const auto& [name, content] : Files) std::ofstream(folder + name) << content;
        return folder;
    }
    // Clears the list before filling it, so index 0 belongs to the present scan and not to an
    // earlier one. The caller gets its own vector of pointers, which a later Scan does not empty.
    std::vector<IntfPtr<ICtRecording>> Scan()
    {
        recordings.Clear();
        driver.ScanRecordings(patient, &recordings);
        return recordings.Items();
    }

    // Members are destroyed in reverse order, so the recordings go before the driver, and the
    // driver before the link it was loaded with.
    TCoreTestDouble core;
    TRecordingLink link;
    testing_support::TTempFolder temp{"ct-filedb"};
    TCtDriver driver;
    TCtRecordings recordings;
    std::string patient;
};

TEST_F(FileDbCtDriverTest, TheHostLoadsTheDriverWithTheFolderDatabasesCapabilities)
{
    EXPECT_EQ("File database probe", driver.GetName());
    EXPECT_EQ("FILEDBPROBE", driver.GetCtId());
    // The four lowest bits are set and no others, so a capability added to or dropped from the
    // probe fails here.
    EXPECT_EQ(0x0Fu, driver.GetCapabilities());
    EXPECT_EQ("FileDbProbe", driver.Driver()->GetRootFolder());
    EXPECT_TRUE(driver.Query<ICtMoveRecording>());
    EXPECT_TRUE(driver.Query<ICtImportFiles>());
    EXPECT_FALSE(driver.Driver()->TakeRecording());
}

TEST_F(FileDbCtDriverTest, TheHostsFolderLoaderListsItByName)
{
    TCtDrivers drivers;
    TCtDriverNames names;
    drivers.LoadFromFolder(fs::path(OB_FILEDB_PROBE).parent_path().string(), names, nullptr, &link);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("File database probe", names[0].first);
    // The id is "FILEDBPROBE" but is looked up in lower case, so the search must ignore case.
    EXPECT_EQ(names[0].second, drivers.FindByCtId("filedbprobe"));
    // The link collects message boxes; none means that loading the folder reported no error.
    EXPECT_TRUE(link.boxes.empty());
}

TEST_F(FileDbCtDriverTest, RecordingsAreDatedBySliceOrPackedFileAndSizedByTheirFiles)
{
    EXPECT_TRUE(Scan().empty()) << "a patient without the driver's folder has none";

    // Neither a slice nor a packed file, so this one is still listed but with date 0 and size 0,
    // although notes.txt has content. The leading letters A, B and C give the order in which the
    // results are checked.
    Recording("A-other", {{"notes.txt", "x"}});
    const std::string sliced = Recording("B-slices");
    std::ofstream(sliced + "a.dcm") << "not dicom at all";
    // A file time in 2020 on the file that is no slice: were it used, the date would differ from
    // the 2024 one stored in b.dcm.
    SetTime(sliced + "a.dcm", 1600000000);
    MakeCtSlice(sliced + "b.dcm", "20240305", "101500");
    const std::string packed = Recording("C-packed");
    MakeCtSlice(packed + "unused.dump.dcm");
    MakeZip(packed + "CtRecording.ct", {{"s.dcm", "zip"}});
    fs::remove(packed + "unused.dump.dcm");
    // The archive holds no real slice, so the date expected below can come only from the file time
    // set here.
    SetTime(packed + "CtRecording.ct", 1500000000);

    const std::vector<IntfPtr<ICtRecording>> found = Scan();
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ("A-other", found[0]->GetFolderName());
    EXPECT_EQ(0, found[0]->GetDateTime());
    EXPECT_EQ(0, found[0]->GetSize());
    EXPECT_EQ("File database probe", found[0]->GetDescription());

    // The first file that is a CT slice dates the recording.
    EXPECT_EQ("2024-03-05 10:15:00", FormatDateTime("yyyy-mm-dd hh:nn:ss", found[1]->GetDateTime()));
    // Both files count towards the size, even a.dcm, which was passed over for the date.
    EXPECT_EQ(static_cast<int32_t>(fs::file_size(sliced + "a.dcm") + fs::file_size(sliced + "b.dcm")), found[1]->GetSize());

    EXPECT_EQ(UnixToDateTime(1500000000), found[2]->GetDateTime()) << "a packed recording has its file's date";
    EXPECT_TRUE(driver.Driver()->IsPacked(found[2].get()));
    EXPECT_FALSE(driver.Driver()->IsPacked(found[1].get()));
}

TEST_F(FileDbCtDriverTest, ImportCopiesOrPacksTheSourceIntoANewGuidFolder)
{
    // Source packed or not, new recordings packed or not: what the new folder holds.
    const struct {
        bool sourcePacked;
        bool packNew;
        std::vector<std::string> holds;
    } cases[] = {
        {true, true, {"CtRecording.ct"}},
        {true, false, {"a.dcm", "b.dcm"}},
        {false, true, {"CtRecording.ct"}},
        {false, false, {"a.dcm", "b.dcm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourcePacked) + std::to_string(c.packNew));
        // c is a reference into the array, so its address minus the array's start is the case's
        // index, 0 to 3, and each case gets its own source folder. With a copy in the loop the
        // subtraction would mean nothing.
        const std::string source = temp.PathOf("source" + std::to_string(&c - cases)) + "/";
        fs::create_directories(source);
        if (c.sourcePacked)
            MakeZip(source + "scan.ct", {{"a.dcm", "slice a"}, {"b.dcm", "slice b"}});
        else
            for (const char* name : {"a.dcm", "b.dcm"}) std::ofstream(source + name) << "slice " << name[0];
        IntfPtr<ICtRecording> recording;
        recordings.Add(driver.Driver(), patient, recording);
        // Only one file is named, yet an unpacked source is expected to bring b.dcm along with
        // a.dcm: the import takes the named file's folder.
        ASSERT_TRUE(recording->Import(source + (c.sourcePacked ? "scan.ct" : "a.dcm"), false, c.packNew));
        const std::string name = recording->GetFolderName();
        // A GUID of 16 bytes written as 32 upper-case hex digits, without braces or hyphens.
        EXPECT_EQ(32u, name.size());
        EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789ABCDEF")) << name;
        EXPECT_EQ(c.holds, Names(patient + "FileDbProbe/" + name));
        EXPECT_FALSE(Names(source).empty()) << "the source stays";
    }
}

TEST_F(FileDbCtDriverTest, AFailedImportLeavesNoFolderAndAsksNothing)
{
    const std::string source = temp.PathOf("damaged") + "/";
    fs::create_directories(source);
    std::ofstream(source + "scan.ct") << "this is no zip archive";
    IntfPtr<ICtRecording> recording;
    recordings.Add(driver.Driver(), patient, recording);
    // A damaged archive makes Import return false and show a box; no exception reaches the caller.
    EXPECT_FALSE(recording->Import(source + "scan.ct", true, false));
    EXPECT_FALSE(fs::exists(patient + "FileDbProbe/" + recording->GetFolderName()));
    // Exactly one box, the error itself. A question about the source would have been a second one.
    ASSERT_EQ(1u, link.boxes.size()) << "no question to delete the source";
    // Position 0 means the text starts this way; the detail after the blank line is left open.
    EXPECT_EQ(0u, link.boxes[0].find("Error importing CT recording:\r\n\r\n")) << link.boxes[0];
    EXPECT_TRUE(fs::exists(source + "scan.ct"));
}

TEST_F(FileDbCtDriverTest, PackAndUnpackInPlaceAndTellWhatIsAlreadySo)
{
    Recording("R", {{"a.dcm", "a"}, {"b.dcm", "b"}});
    IntfPtr<ICtRecording> recording = Scan().at(0);
    recording->Pack(true);
    EXPECT_EQ((std::vector<std::string>{"CtRecording.ct"}), Names(patient + "FileDbProbe/R"));
    try {
        // The second call must throw. ADD_FAILURE is reached only when it does not, since gtest
        // would otherwise pass a try block that ran through.
        recording->Pack(true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ("CT recording is already packed.", e.Message);
    }
    recording->Pack(false);
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "b.dcm"}), Names(patient + "FileDbProbe/R"));
    try {
        recording->Pack(false);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ("CT recording is already unpacked.", e.Message);
    }
}

TEST_F(FileDbCtDriverTest, MoveAndDeleteWorkOnlyOnTheDriversOwnFolders)
{
    Recording("R", {{"a.dcm", "a"}});
    IntfPtr<ICtRecording> recording = Scan().at(0);
    IntfPtr<ICtMoveRecording> mover = driver.Query<ICtMoveRecording>();
    const std::string other = temp.PathOf("clinic/P2") + "/";
    // The test creates nothing under P2, so the move has to make the driver's folder there itself.
    ASSERT_TRUE(mover->MoveRecording(recording.get(), 1, other, "P2", "Doe", "Ann", 0, ""));
    EXPECT_EQ("R", recording->GetFolderName()) << "an empty new name keeps the folder name";
    EXPECT_EQ("a", Content(other + "FileDbProbe/R/a.dcm"));
    EXPECT_FALSE(fs::exists(patient + "FileDbProbe/R"));

    // A name that leaves the folder, and a folder that is a link, are refused.
    Recording("S", {{"b.dcm", "b"}});
    // R has left this patient, so S is the only recording the scan finds.
    IntfPtr<ICtRecording> second = Scan().at(0);
    // From clinic/P1/FileDbProbe/ the two steps up lead to clinic/, so the name resolves to R,
    // which really exists under P2. Only a refusal keeps its file there.
    second->SetFolderName("../../P2/FileDbProbe/R");
    EXPECT_THROW(second->Delete(), Exception);
    EXPECT_TRUE(fs::exists(other + "FileDbProbe/R/a.dcm"));
    // L points to R in the other patient's folder; deleting through the link would destroy that
    // recording.
    fs::create_directory_symlink(other + "FileDbProbe/R", patient + "FileDbProbe/L");
    second->SetFolderName("L");
    try {
        second->Delete();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ("Unable to rename CT recording folder:\r\n\r\n" + patient + "FileDbProbe/L", e.Message);
    }
    EXPECT_TRUE(fs::exists(other + "FileDbProbe/R/a.dcm"));

    second->SetFolderName("S");
    // With its real name back the same object can be deleted. Neither the folder nor its ".$$$"
    // name may remain, so a rename without the removal would fail too.
    second->Delete();
    EXPECT_FALSE(fs::exists(patient + "FileDbProbe/S"));
    EXPECT_FALSE(fs::exists(patient + "FileDbProbe/S.$$$"));
}

TEST_F(FileDbCtDriverTest, OpeningHandsTheRecordingFolderToTheChosenViewer)
{
    const std::string folder = Recording("R", {{"a.dcm", "a"}});
    Scan().at(0)->Open();
    // The viewer gets the folder with its trailing slash, followed by an empty second line.
    EXPECT_EQ(folder + "\n\n", Content(folder + "viewer.txt"));
}

TEST_F(FileDbCtDriverTest, ImportingFilesItselfNeedsTheHostsPatientFolder)
{
    // The link offers no ConfigLink2, so the import ends with false and a single message, although
    // the driver does offer ICtImportFiles.
    EXPECT_FALSE(driver.ImportFiles(nullptr, false));
    EXPECT_EQ((std::vector<std::string>{"Orbenta does not support ConfigLink2 interface"}), link.boxes);
}

}  // namespace
}  // namespace orbenta::CtPlugin
