// The Palodex NCI CT driver as the host loads it: its identity, its settings file, TIFF stacks
// converted on import, and recordings exported slice by slice, each checked on disk and by dcmdump.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/ct_drivers/common/tests/TiffStackFiles.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;
using namespace tiffstack_files;
using ct_files::TRecordingLink;
using ::testing::HasSubstr;

// The file names in a folder, without their paths. They are sorted because a directory iterator
// gives them in no fixed order, while the tests compare whole lists and single positions.
std::vector<std::string> Names(const std::string& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Loads the driver's plugin library anew for each test, with a patient folder of its own below the
// temporary folder. Messages the driver shows end up in link.boxes, where a test can count and
// read them.
class PalodexNciCtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        driver.Load(OB_PALODEX_NCI_PLUGIN, nullptr, &link);
        // The closing slash is needed: tests append folder names directly to this path.
        patient = temp.PathOf("clinic/P1") + "/";
        fs::create_directories(patient);
    }
    void TearDown() override
    {
        // The recordings were added with the driver, so they are let go while its library is still
        // loaded.
        recordings.Clear();
        driver.Unload();
    }
    // Loads settings from ini text. Load clears what it held before, so a second call in a test
    // replaces the first settings entirely.
    void Settings(const std::string& Text)
    {
        TMemIniFile ini("", Text);
        driver.Driver()->LoadSettings(ini);
    }
    // What the driver saves, written into an empty ini, so that the text holds nothing but what
    // SaveSettings put there.
    std::string Saved()
    {
        TMemIniFile ini("");
        driver.Driver()->SaveSettings(ini);
        std::string text = ini.Text();
        std::erase(text, '\r');  // lines end in CR LF
        return text;
    }
    // A TIFF stack of the given pages of 16 x 12 pixels in a folder of its own.
    std::string Stack(const std::string& Name, int Pages)
    {
        const std::string folder = temp.PathOf("acquired") + "/";
        fs::create_directories(folder);
        // The size goes into the description as well as into the pages, so that the XML agrees
        // with the TIFF it stands in.
        TNciVolume volume;
        volume.Columns = 16;
        volume.Rows = 12;
        volume.Depth = Pages;
        WriteStack(folder + Name, {16, 12, Pages, 16, false, NciDescription(volume)});
        return folder + Name;
    }
    // Adds a recording for the patient and imports Source into it. The result comes back through
    // Imported, since the recording is returned after a failed import too.
    IntfPtr<ICtRecording> Import(const std::string& Source, bool& Imported)
    {
        IntfPtr<ICtRecording> recording;
        recordings.Add(driver.Driver(), patient, recording);
        Imported = recording->Import(Source, false, false);
        return recording;
    }
    // Export is an interface of its own beside the driver's, so it has to be queried first.
    bool Export(ICtRecording* Recording, const std::string& Target)
    {
        return driver.Query<ICtExportRecording>()->ExportRecording(Recording, Target);
    }

    // The order of these members matters. The cache variable takes its value from temp, so temp
    // must be built before it. Destruction runs in reverse, so the recordings go before the
    // driver, and the driver before the link it was given a pointer to.
    TCoreTestDouble core;
    TRecordingLink link;
    testing_support::TTempFolder temp{"ct-palodex-nci"};
    // The import's work folder lies in the user's private temporary folder: one of the test's own,
    // as the tests run at once.
    testing_support::TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    TCtDriver driver;
    TCtRecordings recordings;
    std::string patient;
};

TEST_F(PalodexNciCtTest, TheHostLoadsTheDriverWithItsIdentity)
{
    EXPECT_EQ("Palodex NCI CT", driver.GetName());
    EXPECT_EQ("PalodexNciCT", driver.GetCtId());
    // Compared as a whole, so a flag too many fails as well as one missing; CtCanImportFiles is
    // the one this driver adds to those of its base class.
    EXPECT_EQ(0x1Fu, driver.GetCapabilities());
    EXPECT_EQ("PalodexNci", driver.Driver()->GetRootFolder());
    EXPECT_TRUE(driver.Query<ICtExportRecording>());
    EXPECT_TRUE(driver.Query<ICtImportFiles>());
}

TEST_F(PalodexNciCtTest, SettingsChooseTheViewerAndDropEmptyConversionKeys)
{
    // Index 1 stands for a fixed viewer and wins over the name beside it: OTHER is dropped and
    // DTXSTUDIO saved.
    Settings("[general]\nviewerindex=1\nviewerid=OTHER\n[Nci3DToDicom]\nDcmImageType=A\\B\n");
    std::string saved = Saved();
    EXPECT_THAT(saved, HasSubstr("viewerindex=1\n"));
    EXPECT_THAT(saved, HasSubstr("viewerid=DTXSTUDIO\n"));
    EXPECT_THAT(saved, HasSubstr("DcmImageType=A\\B\n"));
    // The class ID was never set, so it is empty and its key is left out rather than written
    // without a value.
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("DcmImplementationClassID")));
    EXPECT_TRUE(driver.Driver()->GetSettingsLoaded());

    // With index 2 the name is taken as it stands. The image type is now empty, so the A\B of the
    // first load must not come back through the copied sections.
    Settings("[General]\nEnabled=1\n[general]\nviewerindex=2\nviewerid=BLUESKYPLAN\n[Nci3DToDicom]\nDcmImageType=\n"
             "DcmImplementationVersionName=X_1\n[BlueSkyPlan]\nExe=/opt/bsp\n");
    saved = Saved();
    EXPECT_THAT(saved, HasSubstr("viewerindex=2\n"));
    EXPECT_THAT(saved, HasSubstr("viewerid=BLUESKYPLAN\n"));
    EXPECT_THAT(saved, HasSubstr("DcmImplementationVersionName=X_1\n"));
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("DcmImageType")));
    EXPECT_THAT(saved, HasSubstr("[BlueSkyPlan]\nExe=/opt/bsp\n")) << "the viewer links keep their sections";
    driver.Driver()->ResetSettingsLoaded();
    EXPECT_FALSE(driver.Driver()->GetSettingsLoaded());
}

TEST_F(PalodexNciCtTest, ATiffStackIsConvertedInAFreshWorkFolderAndImported)
{
    Settings("[Nci3DToDicom]\nDcmImplementationVersionName=X_1\n");
    // The same path the import builds for its work folder; GetTempDir follows the cache variable
    // the fixture sets.
    const std::string work = IncludeTrailingPathDelimiter(GetTempDir()) + "PalodexNciTemp";
    fs::create_directories(work);
    // A file from before must not survive: the import takes in the entire work folder, so it would
    // become part of the new recording.
    std::ofstream(work + "/left-over.dcm") << "of an earlier import";
    bool imported = false;
    // The upper-case suffix shows that a TIFF source is recognised whatever its case, while the
    // converted file still ends in ".dcm".
    const IntfPtr<ICtRecording> recording = Import(Stack("scan.TIF", 3), imported);
    ASSERT_TRUE(imported) << (link.boxes.empty() ? "" : link.boxes.front());
    EXPECT_EQ("Palodex NCI CT", recording->GetDescription());
    std::string folder;
    driver.Driver()->GetRecordingFolder(recording.get(), folder);
    EXPECT_EQ(std::vector<std::string>{"scan.dcm"}, Names(folder));
    EXPECT_EQ(std::vector<std::string>{"scan.dcm"}, Names(work)) << "the work folder was emptied first";
    // Patient images lie in this folder, so the owner alone may have rights on it, none for group
    // or others.
    EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string dump = RunTool("dcmdump -q " + Quote(IncludeTrailingPathDelimiter(folder) + "scan.dcm"));
    // The tags are the implementation version name, taken from the setting, the software version,
    // and the number of frames, one for each of the three pages.
    EXPECT_THAT(dump, HasSubstr("(0002,0013) SH [X_1]"));
    EXPECT_THAT(dump, HasSubstr("(0018,1020) LO [Orbenta 1.101.0]"));
    EXPECT_THAT(dump, HasSubstr("(0028,0008) IS [3]"));
    EXPECT_EQ(1, recordings.GetCount());
}

TEST_F(PalodexNciCtTest, ADisabledDriverImportsNothingAndAFailedConversionSaysWhy)
{
    Settings("[General]\nEnabled=0\n");
    // Starts as true, so that the false below can only come from the import.
    bool imported = true;
    Import(Stack("scan.tif", 2), imported);
    EXPECT_FALSE(imported);
    // Not even the driver's root folder is made below the patient's.
    EXPECT_FALSE(fs::exists(patient + "PalodexNci"));
    // A disabled driver refuses silently, unlike the failed conversion below.
    EXPECT_TRUE(link.boxes.empty());

    Settings("[General]\nEnabled=1\n");
    const std::string bare = temp.PathOf("acquired") + "/bare.tif";
    // An empty description leaves page 1 without the XML that the conversion needs.
    WriteStack(bare, {16, 12, 2, 16, false, ""});
    Import(bare, imported);
    EXPECT_FALSE(imported);
    // The first import showed no box, so this one belongs to the failed conversion, and it is
    // shown once only.
    ASSERT_EQ(1u, link.boxes.size());
    EXPECT_THAT(link.boxes[0], HasSubstr("Error importing CT recording:\r\n\r\nNci tiff file does not contain description "
                                         "tag on page 1."));
    // The conversion comes before the import proper, so its failure leaves no empty recording
    // folder behind.
    EXPECT_FALSE(fs::exists(patient + "PalodexNci"));
}

TEST_F(PalodexNciCtTest, ExportSplitsMultiFrameFilesAndCopiesSingleSlices)
{
    bool imported = false;
    // 400 pages become one file of 400 frames, enough to use all three digits of the slice
    // numbers.
    const IntfPtr<ICtRecording> recording = Import(Stack("vol.tif", 400), imported);
    ASSERT_TRUE(imported);
    std::string folder;
    driver.Driver()->GetRecordingFolder(recording.get(), folder);
    // A single slice beside the volume is copied as it is.
    const std::string single = IncludeTrailingPathDelimiter(folder) + "one.dcm";
    {
        TNciVolume volume;
        volume.Columns = 16;
        volume.Rows = 12;
        volume.Depth = 1;
        const std::string tiff = temp.PathOf("one.tif");
        WriteStack(tiff, {16, 12, 1, 16, false, NciDescription(volume)});
        // The driver makes the single slice itself: a stack of one page is imported as a second
        // recording, and its file is then copied into the folder of the first.
        IntfPtr<ICtRecording> other;
        recordings.Add(driver.Driver(), patient, other);
        ASSERT_TRUE(other->Import(tiff, false, false));
        std::string otherFolder;
        driver.Driver()->GetRecordingFolder(other.get(), otherFolder);
        fs::copy_file(IncludeTrailingPathDelimiter(otherFolder) + "one.dcm", single);
    }
    const std::string target = temp.PathOf("export");
    ASSERT_TRUE(Export(recording.get(), target)) << (link.boxes.empty() ? "" : link.boxes.front());
    const std::vector<std::string> files = Names(target);
    // 400 slices of the volume and the one copied file. "one.dcm" sorts before "vol_...", so slice
    // n stands at index n: vol_001 at 1, vol_400 at 400.
    ASSERT_EQ(401u, files.size());
    EXPECT_EQ("one.dcm", files[0]);
    EXPECT_EQ("vol_001.dcm", files[1]);
    EXPECT_EQ("vol_400.dcm", files[400]);
    // An equal size is the sign that the file was copied and not written anew.
    EXPECT_EQ(fs::file_size(single), fs::file_size(target + "/one.dcm"));
    // The instance number follows the frame, so the last slice carries 400.
    EXPECT_THAT(RunTool("dcmdump -q " + Quote(target + "/vol_400.dcm")), HasSubstr("(0020,0013) IS [400]"));

    // With another description the recording no longer counts as this driver's. The export then
    // answers false before it makes the target folder, and shows no message.
    recording->SetDescription("Other CT");
    EXPECT_FALSE(Export(recording.get(), temp.PathOf("export2")));
    EXPECT_FALSE(fs::exists(temp.PathOf("export2")));
    EXPECT_TRUE(link.boxes.empty());
}

}  // namespace
}  // namespace orbenta::CtPlugin
