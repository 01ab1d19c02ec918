/*
 * The tests check how CT viewer links find, start and clean up after external viewer programs,
 * using real files in a temporary folder and a test viewer program. A test typically builds a
 * recording, describes the viewer through ini text or registry text, calls Open, and then compares
 * the recorded command lines and the files left behind. The fixture provides the shared state: the
 * temporary folder, the allowed programs, the registry contents and the list of runs. Order
 * matters within a test, because viewers, allow entries and registry keys must exist before the
 * Open call that should find them. Links that run inside a working copy are tested with small
 * local subclasses, and the last two tests cover the parsing of open commands and version names.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using ct_files::Content;
using ct_files::Names;
using testing_support::MessageOf;
using testing_support::TScopedEnv;

// GoogleTest builds a new fixture object for each test, so the environment variable below is set
// again every time and does not outlive the test.
class CommandLineViewerLinksTest : public viewer_tests::TViewerLinkTest {
protected:
    // A recording folder with two slices of one series.
    std::string Recording(const std::string& Name)
    {
        // Made where the tool's command line can name them, then moved into place.
        const std::string made = Folder("made");
        // Folder returns a path that already ends in a separator, so file names are appended
        // directly. PathOf returns one without it, which is why the expected messages and folder
        // arguments use PathOf.
        const std::string folder = Folder(Name);
        // Both files get identical study and series UIDs and so belong to one series. The doubled
        // backslashes leave single ones in the string, which DICOM uses to separate values, making
        // the orientation the six numbers 1, 0, 0, 0, 1, 0.
        for (const char* slice : {"s1.dcm", "s2.dcm"}) {
            ct_files::MakeDicom(made + slice, {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,000d) UI [1.1]",
                                               "(0020,000e) UI [1.1.1]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]"});
            fs::rename(made + slice, folder + slice);
        }
        return folder;
    }

    // The test viewer leaves a file of this name in the folder it works on. Finding it in the
    // recording therefore shows that the viewer ran there or that its output was brought back.
    TScopedEnv writesEnv{"OB_FAKE_CT_VIEWER_WRITES", std::string("viewer-note.txt")};
};

// Captions and settings display texts are separate strings and may differ, as in "Dtx Studio"
// against "DtxStudio", so both are compared. The expected order is that of the captions, not of
// the ids.
TEST_F(CommandLineViewerLinksTest, TheRegistryListsTheViewersByDisplayNameAndFindsIdsInAnyCase)
{
    TCtViewersFactoryList& list = GetCtViewersFactoryList();
    EXPECT_EQ("CT viewers", list.Name());
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < list.Count(); ++i) {
        const std::unique_ptr<TObjectSettings> settings = list.GetItem(i)->CreateSettings();
        entries.emplace_back(list.GetItem(i)->Caption(), settings->GetDisplayText());
    }
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"3D Slicer", "3D Slicer"},
                                                                 {"Blue Sky Plan", "Blue Sky Plan"},
                                                                 {"CS3D", "CS3D"},
                                                                 {"Dtx Studio", "DtxStudio"},
                                                                 {"Ez3D", "Ez3D"},
                                                                 {"Ez3D-i", "Ez3d-i"},
                                                                 {"EzImpla", "EzImpla"},
                                                                 {"ImplaStation", "ImplaStation"},
                                                                 {"OnDemand3D", "OnDemand3D"},
                                                                 {"QuickVision 3D", "QuickVision 3D"},
                                                                 {"Xelis Dental", "XelisDental"}}),
              entries);
    ASSERT_NE(nullptr, list.FindByName("slicer3d"));
    EXPECT_EQ("SLICER3D", list.FindByName("slicer3d")->Name());
    // IndexOf compares case exactly while FindByName does not. SLICER3D has index 0 because its
    // caption, "3D Slicer", comes first in the list.
    EXPECT_EQ(-1, list.IndexOf("slicer3d"));
    EXPECT_EQ(0, list.IndexOf("SLICER3D"));
    EXPECT_EQ(nullptr, list.FindByName("EZ3D-X"));
    ASSERT_NE(nullptr, list.FindByName("ondemand3d"));
    EXPECT_EQ(-1, list.IndexOf("ondemand3d"));
}

TEST_F(CommandLineViewerLinksTest, EachLinkKeepsItsExecutableInItsOwnSection)
{
    // The section name is spelled differently from the id for most viewers, and changing one would
    // orphan settings already stored. Of these five, CS3D alone persists the temporary folder
    // option.
    const struct {
        const char* Id;
        const char* Section;
        bool KeepsUseTempDir;
    } cases[] = {{"BLUESKYPLAN", "BlueSkyPlan", false}, {"CS3D", "CS3D", true}, {"IMPLASTATION", "ImplaStation", false},
                 {"QUICKVISION3D", "QuickVision3D", false}, {"SLICER3D", "Slicer3D", false}};
    for (const auto& c : cases) {
        // The ini is declared before the storage that points at it, so it is destroyed after it.
        TMemIniFile ini("");
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
        const std::unique_ptr<TObjectSettings> fresh = GetCtViewersFactoryList().FindByName(c.Id)->CreateSettings();
        auto& settings = dynamic_cast<TCommandLineViewerSettings&>(*fresh);
        EXPECT_EQ("", settings.ExeFn) << c.Id;
        EXPECT_FALSE(settings.UseTempDir) << c.Id;
        settings.ExeFn = "/opt/viewer dir/run";
        // The option is switched on even for viewers that do not keep it. For them saving must
        // write no key, and loading must leave the flag false.
        settings.UseTempDir = true;
        settings.SaveToStorage(*storage);
        EXPECT_EQ("/opt/viewer dir/run", ini.ReadString(c.Section, "ExeFn", "")) << c.Id;
        EXPECT_EQ(c.KeepsUseTempDir, ini.ValueExists(c.Section, "UseTempDir")) << c.Id;
        // A second, newly created settings object is loaded, so its values can come from the ini
        // alone and not from the object that was saved.
        const std::unique_ptr<TObjectSettings> back = GetCtViewersFactoryList().FindByName(c.Id)->CreateSettings();
        back->LoadFromStorage(*storage);
        EXPECT_EQ("/opt/viewer dir/run", dynamic_cast<TCommandLineViewerSettings&>(*back).ExeFn) << c.Id;
        EXPECT_EQ(c.KeepsUseTempDir, dynamic_cast<TCommandLineViewerSettings&>(*back).UseTempDir) << c.Id;
    }
}

// The old location is the key QuickVisionExeFn in the section "general". It is a fallback for
// reading; saving goes to the viewer's own section and leaves the old key as it was.
TEST_F(CommandLineViewerLinksTest, QuickVisionReadsTheOldKeyUntilItsOwnIsWritten)
{
    TMemIniFile ini("");
    ini.WriteString("general", "QuickVisionExeFn", "/opt/qv/old");
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    const std::unique_ptr<TObjectSettings> settings = GetCtViewersFactoryList().FindByName("QUICKVISION3D")->CreateSettings();
    settings->LoadFromStorage(*storage);
    auto& quickVision = dynamic_cast<TCommandLineViewerSettings&>(*settings);
    EXPECT_EQ("/opt/qv/old", quickVision.ExeFn);
    quickVision.ExeFn = "/opt/qv/new";
    settings->SaveToStorage(*storage);
    EXPECT_EQ("/opt/qv/new", ini.ReadString("QuickVision3D", "ExeFn", ""));
    EXPECT_EQ("/opt/qv/old", ini.ReadString("general", "QuickVisionExeFn", ""));
    // Both keys exist now, with different paths. Loading again must yield the viewer's own key,
    // otherwise the old path would return after every restart.
    settings->LoadFromStorage(*storage);
    EXPECT_EQ("/opt/qv/new", quickVision.ExeFn);
}

// Quotes and blanks in both the folder and the program path would split or alter the argument if
// the command line were not quoted properly. A run is recorded as a list with the program first
// and its arguments after it.
TEST_F(CommandLineViewerLinksTest, AListedViewerGetsTheFirstSliceAsOneArgumentAndWorksOnTheRecordingItself)
{
    const std::string recording = Recording("rec with 'quotes' and blanks");
    const std::string viewer = Viewer(temp.PathOf("opt/impla station"), "impla");
    // A program named in the settings must be on the allow list before it may start; the next test
    // shows the refusal.
    programs.Allow(viewer);
    const auto link = Link("IMPLASTATION", "[ImplaStation]\nExeFn=" + viewer + "\n");
    link->Open(recording, "P-1", "ID1");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, recording + "s1.dcm"}}), Runs());
    // The viewer's note lies beside the slices although nothing was copied back, since the viewer
    // worked directly in the recording.
    EXPECT_EQ((std::vector<std::string>{"s1.dcm", "s2.dcm", "viewer-note.txt"}), Names(recording));
    EXPECT_FALSE(fs::exists(DefaultTemp())) << "no working copy without the option";
    // Open keeps its second argument as the patient reference and its third as the patient id.
    EXPECT_EQ("P-1", link->PatientReference());
    EXPECT_EQ("ID1", link->PatientId());
}

// The viewer file exists, so the refusal comes from the missing allow entry and not from a missing
// program. The name in the message need not match the caption: CS3D reports "Cs3D not found".
TEST_F(CommandLineViewerLinksTest, AConfiguredViewerOffTheAllowListIsNotStarted)
{
    const std::string recording = Recording("rec");
    const std::string viewer = Viewer(temp.PathOf("opt"), "viewer");
    EXPECT_EQ("ImplaStation not found", MessageOf([&] { Link("IMPLASTATION", "[ImplaStation]\nExeFn=" + viewer + "\n")->Open(recording, "", ""); }));
    EXPECT_EQ("Blue Sky Plan not found", MessageOf([&] { Link("BLUESKYPLAN", "[BlueSkyPlan]\nExeFn=" + viewer + "\n")->Open(recording, "", ""); }));
    EXPECT_EQ("Slicer3D not found", MessageOf([&] { Link("SLICER3D")->Open(recording, "", ""); }));
    EXPECT_EQ("Cs3D not found", MessageOf([&] { Link("CS3D")->Open(recording, "", ""); }));
    // QuickVision 3D without a viewer opens nothing and says nothing.
    EXPECT_EQ("<no exception>", MessageOf([&] { Link("QUICKVISION3D", "[QuickVision3D]\nExeFn=" + viewer + "\n")->Open(recording, "", ""); }));
    EXPECT_EQ("<no exception>", MessageOf([&] { Link("QUICKVISION3D")->Open(recording, "", ""); }));
    EXPECT_TRUE(Runs().empty());
    // An empty recording folder name opens nothing at all.
    programs.Allow(viewer);
    // The viewer is allowed by now, so the empty folder name is the one reason left for nothing to
    // start.
    Link("IMPLASTATION", "[ImplaStation]\nExeFn=" + viewer + "\n")->Open("", "", "");
    EXPECT_TRUE(Runs().empty());
}

// The folder is not empty but holds a text file, so the check must look for slices and not merely
// for files.
TEST_F(CommandLineViewerLinksTest, AFolderWithoutSlicesStopsAllButBlueSkyPlan)
{
    const std::string folder = Folder("no slices");
    std::ofstream(folder + "notes.txt") << "x";
    const std::string viewer = Viewer(temp.PathOf("opt"), "viewer");
    programs.Allow(viewer);
    // No executable is configured here, yet the message is about slices and not "not found". The
    // slices are therefore looked up before the program, and even QuickVision 3D, which stays
    // silent without a viewer, reports this.
    for (const char* id : {"CS3D", "IMPLASTATION", "QUICKVISION3D", "SLICER3D"})
        EXPECT_EQ("No CT files found:\r\n\r\nPath: " + temp.PathOf("no slices"), MessageOf([&] { Link(id)->Open(folder, "", ""); })) << id;
    EXPECT_TRUE(Runs().empty());
    // Blue Sky Plan receives the folder itself, without a trailing separator, instead of a slice,
    // so it has no need of a first slice.
    Link("BLUESKYPLAN", "[BlueSkyPlan]\nExeFn=" + viewer + "\n")->Open(folder, "", "");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, temp.PathOf("no slices")}}), Runs());
}

// None of these programs is put on the allow list by the test; being found through the registry is
// enough to start them.
TEST_F(CommandLineViewerLinksTest, InstalledViewersAreFoundThroughTheMachinesRegistry)
{
    const std::string recording = Recording("rec");
    const std::string blueSky = Viewer(temp.PathOf("bsp"), "BlueSkyPlan.exe");
    const std::string impla = Viewer(temp.PathOf("impla"), "ImplaStation.exe");
    const std::string quickVision = Viewer(temp.PathOf("quick vision"), "QV 3D.exe");
    // The install path names a folder, to which the link adds its program's file name. It is given
    // without a trailing slash here and with one for ImplaStation below, and both must lead to the
    // right file.
    Registry("HKEY_LOCAL_MACHINE", "[SOFTWARE\\Blue Sky Bio\\Blue Sky Plan 4\\Settings]\nInstallPath=" + temp.PathOf("bsp") + "\n");
    Registry("HKEY_CURRENT_USER", "[SOFTWARE\\ImplaStation]\nInstallPath=" + temp.PathOf("impla") + "/\n");
    // For QuickVision the program is taken from the open command stored as the key's default
    // value. The quoted first item, blanks included, becomes the program; the "%1" is dropped and
    // the slice path is passed in its place.
    Registry("HKEY_LOCAL_MACHINE", "[Software\\Classes\\QuickVision 3D\\shell\\open\\command]\n@=\"" + quickVision + "\" \"%1\"\n");
    Link("BLUESKYPLAN")->Open(recording, "", "");
    Link("IMPLASTATION")->Open(recording, "", "");
    Link("QUICKVISION3D")->Open(recording, "", "");
    const std::string slice = recording + "s1.dcm";
    EXPECT_EQ((std::vector<std::vector<std::string>>{{blueSky, temp.PathOf("rec")}, {impla, slice}, {quickVision, slice}}), Runs());
}

// The versions must be compared as numbers. As text, "4.8.1" would rank above "4.10.2" because '8'
// is greater than '1'. Version 5.0.1 is the highest but has no Slicer.exe in its folder, so the
// search must go on to the next one.
TEST_F(CommandLineViewerLinksTest, TheHighestSlicerVersionWithItsProgramIsStarted)
{
    const std::string recording = Recording("rec");
    const std::string newer = Viewer(temp.PathOf("slicer-4.10.2"), "Slicer.exe");
    Viewer(temp.PathOf("slicer-4.8.1"), "Slicer.exe");
    fs::create_directories(temp.PathOf("slicer-5.0.1"));  // registered, but without its program
    // Each version has its own subkey, whose default value is the install folder. The keys are
    // listed out of order of preference, so taking the first one would start 4.8.1.
    Registry("HKEY_CURRENT_USER", std::string("[") + SlicerOwnKey + "\\Slicer 4.8.1]\n@=" + temp.PathOf("slicer-4.8.1") + "\n[" +
                                      SlicerOwnKey + "\\Slicer 4.10.2]\n@=" + temp.PathOf("slicer-4.10.2") + "\n[" + SlicerOwnKey +
                                      "\\Slicer 5.0.1]\n@=" + temp.PathOf("slicer-5.0.1") + "\n");
    Link("SLICER3D")->Open(recording, "", "");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{newer, recording + "s1.dcm"}}), Runs());
}

// Nothing is registered under the newer key, so the search goes on to the older one, which uses
// the same layout of version subkeys.
TEST_F(CommandLineViewerLinksTest, SlicerFallsBackToTheOlderRegistryKey)
{
    const std::string recording = Recording("rec");
    const std::string slicer = Viewer(temp.PathOf("na-mic"), "Slicer.exe");
    Registry("HKEY_CURRENT_USER", std::string("[") + SlicerOldKey + "\\Slicer 4.4.0]\n@=" + temp.PathOf("na-mic") + "\n");
    Link("SLICER3D")->Open(recording, "", "");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{slicer, recording + "s1.dcm"}}), Runs());
}

// Bringing changes back from a working copy requires knowing when the viewer has finished. This
// link does not wait, so it ignores UseTempDir even when the settings turn it on.
TEST_F(CommandLineViewerLinksTest, Cs3DIsNotWaitedForAndSoWorksOnTheRecordingItself)
{
    const std::string recording = Recording("rec");
    const std::string cs3d = Viewer(temp.PathOf("trophy"), "cs3d-run");
    // The program path is put together from two values, InstallDir and Target.
    Registry("HKEY_LOCAL_MACHINE", "[Software\\Classes\\TROPHY\\3D Visualization Application]\nInstallDir=" + temp.PathOf("trophy") +
                                       "\nTarget=cs3d-run\n");
    Link("CS3D", "[CS3D]\nUseTempDir=1\n")->Open(recording, "", "");
    // Open returns while the program may still be starting, so reading the runs at once could find
    // none. RunsAfterAWhile allows for that delay.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{cs3d, recording + "s1.dcm"}}), RunsAfterAWhile());
    EXPECT_EQ((std::vector<std::string>{"s1.dcm", "s2.dcm", "viewer-note.txt"}), Names(recording));
    EXPECT_FALSE(fs::exists(DefaultTemp()));
}

// The two entries share one ini section, CsModel, and one error text, "CSModel not found",
// although their ids and captions differ.
TEST_F(CommandLineViewerLinksTest, TheModelProgramIsFoundStartedOnTheFirstSliceAndNotWaitedFor)
{
    TCtModelViewersFactoryList& list = GetCtModelViewersFactoryList();
    EXPECT_EQ("CT model viewers", list.Name());
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("CSMODEL", list.GetItem(0)->Name());
    EXPECT_EQ("CS Mesh Viewer", list.GetItem(1)->Caption());
    // The ini and its storage are local to the lambda and gone when it returns, so the link must
    // have taken what it needs from them during CreateFromStorage.
    const auto model = [&](const std::string& Id, const std::string& Ini) {
        TMemIniFile settings("", Ini);
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&settings, false);
        std::unique_ptr<TObjectSettingsObject> object = list.FindByName(Id)->CreateFromStorage(*storage);
        // The created object arrives as its general settings type and has to be cast to the link
        // base before Open can be called. Ownership passes from the released pointer to the
        // returned one.
        return std::unique_ptr<TCtViewerLinkBase>(dynamic_cast<TCtViewerLinkBase*>(object.release()));
    };
    const std::string recording = Recording("rec");
    EXPECT_EQ("CSModel not found", MessageOf([&] { model("CSMODEL", "")->Open(recording, "", ""); }));
    Registry("HKEY_LOCAL_MACHINE", "[Software\\Classes\\TROPHY\\3D Mesh Application]\nInstallDir=" + temp.PathOf("mesh") + "\nTarget=mesh-run\n");
    EXPECT_EQ("CSModel not found", MessageOf([&] { model("CSMESHVIEWER", "")->Open(recording, "", ""); })) << "no such program file";
    // This program exists but is not allowed, and the registered mesh-run still has no file, so
    // neither source yields a program.
    const std::string configured = Viewer(temp.PathOf("opt"), "model");
    EXPECT_EQ("CSModel not found", MessageOf([&] { model("CSMODEL", "[CsModel]\nExeFn=" + configured + "\n")->Open(recording, "", ""); }));
    const std::string folder = Folder("no slices");
    // As with the viewers, the slices are checked before the program, so the missing program is
    // not what gets reported.
    EXPECT_EQ("No CT files found:\r\n\r\nPath: " + temp.PathOf("no slices"), MessageOf([&] { model("CSMODEL", "")->Open(folder, "", ""); }));
    EXPECT_TRUE(Runs().empty());
    // Creating the file completes the registry entry written earlier, and the same lookup that
    // failed before now succeeds.
    const std::string mesh = Viewer(temp.PathOf("mesh"), "mesh-run");
    model("CSMESHVIEWER", "[CsModel]\nUseTempDir=1\n")->Open(recording, "", "");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{mesh, recording + "s1.dcm"}}), RunsAfterAWhile());
    EXPECT_EQ((std::vector<std::string>{"s1.dcm", "s2.dcm", "viewer-note.txt"}), Names(recording)) << "works on the recording itself";
    // The frame keeps the program under its own section.
    testing_support::ActivateEnglishGlobTexts();
    std::unique_ptr<TObjectSettingsFrame> frame(list.FindByName("CSMODEL")->CreateFrame(nullptr));
    TMemIniFile ini("", "[CsModel]\nExeFn=/opt/model\n");
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    frame->LoadFromStorage(*storage);
    auto* edit = frame->findChild<QLineEdit*>("ExeFnEdit");
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ("/opt/model", edit->text().toStdString());
    // The frame offers no temporary folder option, in keeping with the link, which has just
    // ignored UseTempDir=1.
    EXPECT_EQ(nullptr, frame->findChild<QCheckBox*>("UseTempDirCk"));
    edit->setText("/opt/other");
    frame->SaveToStorage(*storage);
    EXPECT_EQ("/opt/other", ini.ReadString("CsModel", "ExeFn", ""));
}

// A viewer that adds a file and rewrites the second slice of its working copy.
class TEditingViewerLink final : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;
    // Holds the folder the viewer worked in. It stays empty while RunViewer has not been reached,
    // which a later test uses to show that Open stopped earlier.
    std::string Worked;

protected:
    // Replaces the start of an external program, so the edit is finished when this returns and
    // Open can go on to bring the changes back.
    void RunViewer() override
    {
        Worked = WorkFolder().Folder();
        std::ofstream(Worked + "snapshot.jpg") << "jpeg";
        std::ofstream(Worked + "s2.dcm", std::ios::app) << "changed";
        // The explicit time differs from the 1000000 the test gives the original, so the change
        // shows in the timestamp however quickly the test runs.
        ct_files::SetTime(Worked + "s2.dcm", 2000000);
    }
};

// Turns the working copy on whatever the storage holds. The flag is set on loading and not on
// construction, so a link sees it after the settings have been loaded.
class TCopyingSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage&) override { UseTempDir = true; }
    void SaveToStorage(ISettingsStorage&) override {}
};

// Derives directly from TObjectSettings and not from the viewer link settings base, which makes it
// the wrong kind for a link.
class TPlainSettings final : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    void LoadFromStorage(ISettingsStorage&) override {}
    void SaveToStorage(ISettingsStorage&) override {}
};

// The inode number identifies the file itself, so a file replaced by a new one under the same name
// can be told apart even if content and time are equal. When stat fails, the zeroed structure
// makes the result 0.
ino_t Inode(const std::string& File)
{
    struct stat info {};
    ::stat(File.c_str(), &info);
    return info.st_ino;
}

TEST_F(CommandLineViewerLinksTest, AWorkingCopyIsPrivateAndOnlyWhatTheViewerChangedComesBack)
{
    const std::string recording = Recording("rec");
    // Both slices start with the same known time, so the later time on s2.dcm marks it as the one
    // that changed.
    for (const char* slice : {"s1.dcm", "s2.dcm"}) ct_files::SetTime(recording + slice, 1000000);
    const std::string before = Content(recording + "s2.dcm");
    const ino_t untouched = Inode(recording + "s1.dcm");
    TEditingViewerLink link(nullptr);
    link.SetSettings(TObjectSettings::Create<TCopyingSettings>(nullptr).release(), true);
    ASSERT_TRUE(link.UseTempDir());
    link.Open(recording, "", "");
    EXPECT_EQ(DefaultTemp() + "/", link.Worked);
    // The new file and the changed slice come back, while the marker file of the working copy must
    // not appear in the recording.
    EXPECT_EQ((std::vector<std::string>{"s1.dcm", "s2.dcm", "snapshot.jpg"}), Names(recording));
    EXPECT_EQ(before + "changed", Content(recording + "s2.dcm"));
    EXPECT_EQ(untouched, Inode(recording + "s1.dcm")) << "an unchanged slice is not copied again";
    struct stat info {};
    // lstat does not follow a symbolic link, so the mode checked is that of the folder entry
    // itself. The mask drops the file type bits, leaving 0700: access for the owner and nobody
    // else.
    ASSERT_EQ(0, ::lstat(DefaultTemp().c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    EXPECT_TRUE(fs::exists(DefaultTemp() + "/" + CtTempFolderMarker));

    // Settings of another kind are refused.
    TEditingViewerLink other(nullptr);
    EXPECT_THROW(other.SetSettings(TObjectSettings::Create<TPlainSettings>(nullptr).release(), true), EInvalidCast);
}

// The slices exist solely inside the archive CtRecording.ct. Blue Sky Plan has no temporary folder
// option, yet a packed recording is still opened from a work folder, as the viewer needs unpacked
// files.
TEST_F(CommandLineViewerLinksTest, APackedRecordingIsViewedUnpackedAndOnlyTheViewersFilesComeBack)
{
    const std::string recording = Folder("packed");
    const std::string slices = Recording("slices");
    // The command changes into the slice folder first, so the archive stores bare names such as
    // s1.dcm without any folder part.
    ASSERT_EQ(0, ct_files::RunCommand("cd " + ct_files::Quoted(slices) +
                                      " && python3 -c 'import sys,zipfile\nwith zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                                      " [z.write(n) for n in sys.argv[2:]]' " +
                                      ct_files::Quoted(recording + "CtRecording.ct") + " s1.dcm s2.dcm"));
    std::ofstream(recording + "notes.txt") << "kept";
    const std::string viewer = Viewer(temp.PathOf("opt"), "bsp");
    programs.Allow(viewer);
    const auto link = Link("BLUESKYPLAN", "[BlueSkyPlan]\nExeFn=" + viewer + "\n");
    const std::string work = temp.PathOf("work folder");
    // The surrounding blanks must be trimmed, while the blank inside the folder name has to stay.
    link->SetWorkFolder("  " + work + "  ");
    EXPECT_EQ(work, link->TempFolderPath());
    link->Open(recording, "", "");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, work}}), Runs());
    // The unpacked slices are new to the recording folder but are not the viewer's work, so they
    // must not be brought back next to the archive.
    EXPECT_EQ((std::vector<std::string>{"CtRecording.ct", "notes.txt", "viewer-note.txt"}), Names(recording));
    EXPECT_EQ("written by the viewer\n", Content(recording + "viewer-note.txt"));
    // The other files of the recording are copied along with the unpacked slices, but the archive
    // itself is not.
    EXPECT_EQ((std::vector<std::string>{std::string(CtTempFolderMarker), "notes.txt", "s1.dcm", "s2.dcm", "viewer-note.txt"}), Names(work));

    // The next opening starts from an emptied working copy.
    std::ofstream(work + "/stale.txt") << "old";
    // The stale file must be removed before the viewer runs. Left in place, it would look like
    // something the viewer had made and end up in the recording.
    link->SetWorkFolder(work);
    link->Open(recording, "", "");
    EXPECT_FALSE(fs::exists(work + "/stale.txt"));
    EXPECT_FALSE(fs::exists(recording + "stale.txt"));
}

// The folder chosen as work folder holds a user's file and no CtTempFolderMarker. Open has to fail
// before deleting anything and before the viewer starts.
TEST_F(CommandLineViewerLinksTest, AFolderTheLinksDidNotMakeIsNeverEmptied)
{
    const std::string recording = Recording("rec");
    const std::string foreign = Folder("documents");
    std::ofstream(foreign + "letter.txt") << "keep me";
    const auto link = MakeOwned<TEditingViewerLink>(nullptr);
    link->SetSettings(TObjectSettings::Create<TCopyingSettings>(nullptr).release(), true);
    link->SetWorkFolder(foreign);
    EXPECT_EQ("Unable to empty folder:\r\n\r\n" + temp.PathOf("documents"), MessageOf([&] { link->Open(recording, "", ""); }));
    EXPECT_EQ((std::vector<std::string>{"letter.txt"}), Names(foreign));
    EXPECT_EQ("", link->Worked);

    // A path below a regular file can never be created as a folder, so this fails whatever rights
    // the test runs with.
    std::ofstream(temp.PathOf("a file")) << "x";
    link->SetWorkFolder(temp.PathOf("a file") + "/sub");
    EXPECT_EQ("Unable to create folder:\r\n\r\n" + temp.PathOf("a file") + "/sub", MessageOf([&] { link->Open(recording, "", ""); }));
}

// CS3D stands for the viewers that keep the option and ImplaStation for those that do not; the
// check box must exist in the first case and be absent in the second.
TEST_F(CommandLineViewerLinksTest, TheFrameEditsTheExecutableAndWhereKeptTheTemporaryFolderOption)
{
    testing_support::ActivateEnglishGlobTexts();
    for (const char* id : {"CS3D", "IMPLASTATION"}) {
        const bool keepsOption = std::string(id) == "CS3D";
        std::unique_ptr<TObjectSettingsFrame> frame(GetCtViewersFactoryList().FindByName(id)->CreateFrame(nullptr));
        ASSERT_NE(nullptr, frame) << id;
        auto* edit = frame->findChild<QLineEdit*>("ExeFnEdit");
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ("(empty = use default)", edit->placeholderText().toStdString());
        auto* label = frame->findChild<QLabel*>("ExeFnLabel");
        ASSERT_NE(nullptr, label);
        EXPECT_EQ("Application file:", label->text().toStdString());
        auto* option = frame->findChild<QCheckBox*>("UseTempDirCk");
        ASSERT_EQ(keepsOption, option != nullptr) << id;
        if (option != nullptr) {
            EXPECT_EQ("Use temporary folder", option->text().toStdString());
        }
        TMemIniFile ini("");
        ini.WriteString(keepsOption ? "CS3D" : "ImplaStation", "ExeFn", "/opt/one");
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
        frame->LoadFromStorage(*storage);
        EXPECT_EQ("/opt/one", edit->text().toStdString());
        // The blanks around the path are trimmed on saving, so the ini receives "/opt/two".
        edit->setText(" /opt/two ");
        if (option != nullptr) option->setChecked(true);
        frame->SaveToStorage(*storage);
        EXPECT_EQ("/opt/two", ini.ReadString(keepsOption ? "CS3D" : "ImplaStation", "ExeFn", ""));
        if (option != nullptr) {
            EXPECT_TRUE(ini.ReadBool("CS3D", "UseTempDir", false));
        }
    }
    std::unique_ptr<TObjectSettingsFrame> frame(GetCtViewersFactoryList().FindByName("IMPLASTATION")->CreateFrame(nullptr));
    // The frame accepts settings of another viewer here; the mismatch surfaces when loading casts
    // them to the type it expects.
    frame->SetSettings(TObjectSettings::Create<TCs3DSettings>(nullptr).release(), true);
    TMemIniFile ini("");
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    EXPECT_THROW(frame->LoadFromStorage(*storage), EInvalidCast);
}

// Splitting keeps the quotes on each item, and taking the program then strips them from the first.
// Blanks inside quotes do not split, and both single and double quotes count.
TEST(OpenCommandTest, TheProgramIsTheFirstItemWithoutItsQuotes)
{
    const struct {
        const char* Command;
        std::vector<std::string> Items;
        const char* Program;
    } cases[] = {
        {"\"/opt/Quick Vision/QV 3D.exe\" \"%1\"", {"\"/opt/Quick Vision/QV 3D.exe\"", "\"%1\""}, "/opt/Quick Vision/QV 3D.exe"},
        {"'/opt/q v/qv' %1", {"'/opt/q v/qv'", "%1"}, "/opt/q v/qv"},
        {"/opt/qv/qv\t-open  %1", {"/opt/qv/qv", "-open", "%1"}, "/opt/qv/qv"},
        {"  ", {}, ""},
        {"\"", {"\""}, ""},
    };
    // In the third row a tab and a double blank separate the items, giving three and no empty one
    // between them. Blank input gives no items and an empty program; a lone quote is one item but
    // still an empty program.
    for (const auto& c : cases) {
        EXPECT_EQ(c.Items, SplitOpenCommand(c.Command)) << c.Command;
        EXPECT_EQ(c.Program, OpenCommandProgram(c.Command)) << c.Command;
    }
}

// The result has four numbers whatever the name holds: missing ones are 0, as in 4.8.1 giving 4,
// 8, 1, 0, and a fifth is dropped. Commas separate as dots do. A single number, an empty part or
// one too large for an int makes all four 0, so such a key ranks below every proper version.
TEST(SlicerVersionTest, KeyNamesCompareByTheirVersionNumbers)
{
    const struct {
        const char* Name;
        std::vector<int> Version;
    } cases[] = {
        {"Slicer 4.10.2", {4, 10, 2, 0}}, {"Slicer 4.8.1", {4, 8, 1, 0}}, {"Slicer-5,2,1,33", {5, 2, 1, 33}},
        {"Slicer 1.2.3.4.5", {1, 2, 3, 4}}, {"Slicer 5", {0, 0, 0, 0}}, {"Slicer", {0, 0, 0, 0}},
        {"Slicer 4..2", {0, 0, 0, 0}}, {"Slicer 99999999999.1", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Version, SlicerKeyVersion(c.Name)) << c.Name;
    // Vectors compare element by element: the leading 4 is equal, then 10 against 8 decides.
    EXPECT_GT(SlicerKeyVersion("Slicer 4.10.2"), SlicerKeyVersion("Slicer 4.8.1"));
}

}  // namespace
}  // namespace orbenta::CtPlugin
