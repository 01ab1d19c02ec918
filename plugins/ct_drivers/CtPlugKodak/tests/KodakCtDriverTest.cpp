// The Kodak CT driver library as the host loads it: raw acquisitions reconstructed by the fake
// task queue in the vendor folder and their volumes imported, failed reconstructions refused with
// the raw data kept, surface models told from volumes, 2D images listed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "acquisition/loader/VendorLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/MessageDialog.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/FakeTrophy.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;

// Stands in for the host: it keeps the texts of message boxes and log lines for the tests to
// check, and answers each question at once.
class TRecordingLink : public TDummyConfigLink {
public:
    TRecordingLink() : TDummyConfigLink(nullptr, nullptr) {}
    int32_t MessageDialog(const std::string& Text, int32_t, int32_t, TConfigLinkButtons) override
    {
        boxes.push_back(Text);
        return answer;
    }
    bool LogMessage(const std::string& Text, int32_t) override
    {
        logs.push_back(Text);
        return true;
    }
    std::vector<std::string> boxes;
    std::vector<std::string> logs;
    // Yes by default, so a source folder that survives a delete request was kept by the driver and
    // not by the answer.
    int32_t answer = mrYes;
};

std::vector<std::string> Names(const fs::path& Folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Folder, error)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Loads the real driver library for each test, with temporary folders for the patient, the raw
// data and the user's cache. No queue library is present at first; a test that needs one calls
// Install, then Script to tell the fake how to behave, and reads back with Calls what the driver
// asked of it.
class KodakCtDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // Removes any queue library left behind, since the test without one depends on its
        // absence.
        fs::remove_all(fs::path(VendorSdkFolder("trophy")).parent_path());
        ::setenv(FakeTaskQueueRecordVariable, temp.PathOf("calls").c_str(), 1);
        driver.Load(OB_CT_PLUG_KODAK, nullptr, &link);
        TMemIniFile ini("");
        // The driver is disabled by default, and OpenRecording and Scan2DImages would then do
        // nothing.
        ini.WriteBool("general", "Enabled", true);
        driver.Driver()->LoadSettings(ini);
        // The trailing "/" matters: the tests append file names to patient and source as plain
        // text.
        patient = temp.PathOf("clinic/P1") + "/";
        fs::create_directories(patient);
        source = temp.PathOf("raw") + "/";
        fs::create_directories(source);
    }
    void TearDown() override
    {
        // The recordings refer to the driver, whose code lives in the library, so they have to be
        // released before it is unloaded.
        recordings.Clear();
        recording = {};
        driver.Unload();
        fs::remove_all(fs::path(VendorSdkFolder("trophy")).parent_path());
        for (const char* name : {FakeTaskQueueScriptVariable, FakeTaskQueueRecordVariable}) ::unsetenv(name);
    }
    static void Install(const char* Built)
    {
        const fs::path folder = VendorSdkFolder("trophy");
        fs::create_directories(folder);
        fs::copy_file(Built, folder / "TaskQueue.so", fs::copy_options::overwrite_existing);
    }
    void Script(const std::string& Text)
    {
        // Each call writes a new numbered file, so an earlier script is not overwritten.
        const std::string path = temp.PathOf("script-" + std::to_string(++scripts));
        std::ofstream(path) << Text;
        ::setenv(FakeTaskQueueScriptVariable, path.c_str(), 1);
    }
    std::vector<std::string> Calls() const
    {
        // When the queue was not called there is no file, and the result is an empty list.
        std::ifstream in(temp.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // A raw acquisition: its task file under Name and one projection file.
    void RawAcquisition(const std::string& TaskFile = "TaskInfoMar.xml")
    {
        std::ofstream(source + TaskFile) << "<TaskInfo/>";
        ct_files::MakeCtSlice(source + "p1.dcm");
    }
    bool Import(bool DeleteSource = false)
    {
        recording = IntfPtr<ICtRecording>(new TCtRecording(driver.Driver(), patient));
        // The file name does not have to exist: the driver takes just its folder. Tests with a
        // differently named task file can therefore use this helper too.
        return driver.Driver()->ImportRecording(recording.get(), source + "TaskInfoMar.xml", DeleteSource, false);
    }
    std::string WorkFolder() const { return temp.PathOf("cache") + "/"; }
    bool Boxed(const std::string& Start) const
    {
        // Compares the start of the text, because the rest of an error box can hold paths that
        // differ from run to run.
        return std::ranges::any_of(link.boxes, [&](const std::string& Box) { return Box.rfind(Start, 0) == 0; });
    }

    // Declared first because the two environment settings below take their paths from it.
    testing_support::TTempFolder temp{"ct-kodak"};
    // Moves the user's cache, and with it the reconstruction's work folder, into the test's own
    // folder.
    testing_support::TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    testing_support::TScopedEnv data{"XDG_DATA_HOME", temp.PathOf("data")};
    TRecordingLink link;
    TCtDriver driver;
    TCtRecordings recordings;
    IntfPtr<ICtRecording> recording;
    std::string patient;
    std::string source;
    int scripts = 0;
};

TEST_F(KodakCtDriverTest, TheHostLoadsItAsAFolderDatabaseDriver)
{
    EXPECT_EQ("Kodak 3D", driver.GetName());
    EXPECT_EQ("KodakCT", driver.GetCtId());
    EXPECT_EQ("Kodak", driver.Driver()->GetRootFolder());
    EXPECT_TRUE(driver.Driver()->GetSettingsLoaded());
    TMemIniFile saved("");
    // Saving into an empty ini shows exactly what the driver writes. Enabled comes from SetUp and
    // the other values are the defaults.
    driver.Driver()->SaveSettings(saved);
    EXPECT_EQ("1", saved.ReadString("general", "Enabled", ""));
    EXPECT_EQ("0", saved.ReadString("general", "UseCsModel", ""));
    EXPECT_EQ("1", saved.ReadString("general", "ScanDicomFiles", ""));
    EXPECT_EQ("CS3D", saved.ReadString("general", "ViewerID", ""));
    EXPECT_EQ("CSMESHVIEWER", saved.ReadString("general", "ModelViewerID", ""));
}

// The dialog on the driver's settings; Answer closes it with OK or Cancel after switching the
// driver off.
bool ConfigureSwitchingOff(TCtDriver& Driver, bool Ok)
{
    // Has to be queued before Configure, which blocks in the dialog's event loop; the lambda then
    // runs inside that loop.
    QTimer::singleShot(0, [Ok] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Kodak CT configuration", dialog->windowTitle().toStdString());
        auto* viewers = dialog->findChild<QComboBox*>("ViewerComboBox");
        ASSERT_NE(nullptr, viewers);
        // The ids are compared through the item data, since the captions are display texts.
        EXPECT_EQ("CS3D", viewers->currentData().toString().toStdString());
        auto* models = dialog->findChild<QComboBox*>("ModelViewerCombobox");
        ASSERT_NE(nullptr, models);
        ASSERT_EQ(2, models->count());
        EXPECT_EQ("CS Model", models->itemText(0).toStdString());
        EXPECT_EQ("CS Mesh Viewer", models->currentText().toStdString());
        // Moves the selection from the default "CS Mesh Viewer" to "CS Model", so that taking over
        // and cancelling give different ids.
        models->setCurrentIndex(0);
        dialog->findChild<QCheckBox*>("EnabledCk")->setChecked(false);
        dialog->findChild<QDialogButtonBox*>()->button(Ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    return Driver.Driver()->Configure(nullptr);
}

TEST_F(KodakCtDriverTest, TheSettingsDialogAnswersWhetherTheUserTookItsValues)
{
    // The model viewer's id is read by saving the settings, the way the host would store them.
    const auto modelViewer = [&] {
        TMemIniFile saved("");
        driver.Driver()->SaveSettings(saved);
        return saved.ReadString("general", "ModelViewerID", "");
    };
    EXPECT_FALSE(ConfigureSwitchingOff(driver, false));
    // The dialog had already been changed when it was cancelled, so this shows that the controls
    // do not write to the settings directly.
    EXPECT_TRUE(driver.Is2DEnabled()) << "Cancel keeps the settings";
    EXPECT_EQ("CSMESHVIEWER", modelViewer());
    EXPECT_TRUE(ConfigureSwitchingOff(driver, true));
    EXPECT_FALSE(driver.Is2DEnabled());
    EXPECT_EQ("CSMODEL", modelViewer()) << "the chosen model viewer is kept";
}

TEST_F(KodakCtDriverTest, EachConfigureButtonEditsTheChosenLinksSettingsKeptWithTheDriver)
{
    // Section is where the link selected by default keeps its program path. It need not be the
    // viewer's id: "CSMESHVIEWER" keeps its path under "CsModel".
    const struct {
        const char* Button;
        const char* Section;
    } cases[] = {{"ViewerCfgBtn", "CS3D"}, {"ModelViewerCfgBtn", "CsModel"}};
    for (const auto& c : cases) {
        const std::string program = std::string("/opt/") + c.Section + "/run";
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(nullptr, dialog);
            auto* button = dialog->findChild<QPushButton*>(c.Button);
            ASSERT_NE(nullptr, button);
            EXPECT_EQ("Configure...", button->text().toStdString());
            // Queued before the click below, because that click opens the second dialog and blocks
            // until it is closed.
            QTimer::singleShot(0, [&] {
                QWidget* link = QApplication::activeModalWidget();
                ASSERT_NE(nullptr, link);
                EXPECT_EQ("ObjectSettingsEditForm", link->objectName().toStdString());
                link->findChild<QLineEdit*>("ExeFnEdit")->setText(QString::fromStdString(program));
                link->findChild<QPushButton*>("OKBtn")->click();
            });
            button->click();
            // Reached once the link's dialog is closed, so this OK belongs to the driver's dialog.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_TRUE(driver.Driver()->Configure(nullptr)) << c.Button;
        TMemIniFile saved("");
        driver.Driver()->SaveSettings(saved);
        // The path typed in the link's dialog has to come out of SaveSettings, which proves that
        // it went into the driver's viewer settings.
        EXPECT_EQ(program, saved.ReadString(c.Section, "ExeFn", "")) << c.Button;
    }
}

TEST_F(KodakCtDriverTest, ARawFolderWithOnlyTaskInfoMarIsReconstructedAndBothListedVolumesImported)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // The output line mixes blanks around ";" with a trailing "/", so both volumes arrive only if
    // the list is cleaned up. The statuses 0 0 1 give two ticks with progress before the task is
    // done.
    Script("volume VOL_A\nvolume VOL_B\nslices\nstatus 0 0 1\nprogress 0.456 0.456\noutput <recon>/VOL_A ; <recon>/VOL_B/\n");
    RawAcquisition();
    // What the dialog shows while it waits.
    std::vector<std::string> shown;
    // Runs inside the modal dialog's event loop and notes a label text only when it differs from
    // the one before.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            if (auto* label = dialog->findChild<QLabel*>("StatusLabel");
                label != nullptr && (shown.empty() || shown.back() != label->text().toStdString()))
                shown.push_back(label->text().toStdString());
    });
    // Far shorter than the dialog's tick of one second, so a text that stays for a whole tick is
    // seen.
    watch.start(50);
    ASSERT_TRUE(Import()) << ::testing::PrintToString(link.boxes);
    // 0.456 is shown as 46, and the repeated value adds no second entry. The finishing text does
    // not appear here, because the dialog is accepted in the same tick that sets it.
    EXPECT_EQ((std::vector<std::string>{"Reconstruction task queued", "Reconstruction in progress: 46%"}), shown);
    EXPECT_TRUE(fs::is_regular_file(source + "TaskInfo.xml")) << "the task file the queue reads";
    const std::vector<std::string> calls = Calls();
    ASSERT_LE(3u, calls.size());
    // The queue is resumed before the task is added.
    EXPECT_EQ("Resume", calls[1]);
    EXPECT_EQ(0u, calls[2].find("AddReconstruction ")) << calls[2];
    // The work folder and the source reach the queue without a trailing "/".
    EXPECT_NE(std::string::npos, calls[2].find("/TrophyReconstruction " + fs::path(source).parent_path().string()));
    // One progress query for each status 0; the tick that reads status 1 asks for none.
    EXPECT_EQ(2, std::ranges::count(calls, std::string("GetTaskProgress")));
    const std::vector<std::string> folders = Names(patient + "Kodak");
    ASSERT_EQ(2u, folders.size());
    for (const std::string& folder : folders) EXPECT_EQ(std::vector<std::string>{"p1.dcm"}, Names(patient + "Kodak/" + folder));
    // The recording keeps the folder the last volume, VOL_B, was copied to.
    const auto last = std::ranges::find_if(link.logs, [](const std::string& Line) {
        return Line.find("Kodak: Importing CT '") != std::string::npos && Line.find("/VOL_B' to '") != std::string::npos;
    });
    ASSERT_NE(link.logs.end(), last) << ::testing::PrintToString(link.logs);
    // Both volumes were imported through the same recording, so its folder name has to match the
    // destination logged for VOL_B.
    EXPECT_NE(std::string::npos, last->find("/Kodak/" + recording->GetFolderName() + "/'")) << *last;
    EXPECT_TRUE(fs::exists(source + "p1.dcm"));
}

TEST_F(KodakCtDriverTest, AnEmptyResultTakesTheVolFoldersOfTheWorkFolder)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // No output line, so the task finishes with an empty path. "other" is a volume too, but its
    // name does not match "VOL_*".
    Script("volume VOL_1\nvolume other\nslices\nstatus 1\n");
    // Neither preferred name is present, so EnsureTaskInfo has to take the first other
    // "TaskInfo*.xml".
    RawAcquisition("TaskInfoXyz.xml");
    ASSERT_TRUE(Import()) << ::testing::PrintToString(link.boxes);
    EXPECT_EQ(1u, Names(patient + "Kodak").size()) << "only the VOL_ folder";
}

// The task id of the add call counts from protocol 2.4.5 on; before, the last-task-id query tells.
TEST_F(KodakCtDriverTest, AQueueOfProtocol204004IsAskedForTheLastTaskId)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // One below the protocol version from which the id returned by the add call is used.
    Script("version 204004\nvolume VOL_1\nstatus 1\n");
    RawAcquisition();
    ASSERT_TRUE(Import());
    EXPECT_EQ(1, std::ranges::count(Calls(), std::string("GetLastTaskId")));
}

// The program loads its CT drivers afresh on a restart: a library whose dialog ran must go and
// come back without leaving anything of it behind in the host.
TEST_F(KodakCtDriverTest, TheLibraryLoadedAgainAfterAReconstructionReconstructsAndUnloadsAgain)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    Script("volume VOL_1\nstatus 1\n");
    RawAcquisition();
    ASSERT_TRUE(Import());
    // The recording is dropped before the library goes, in the same order as in TearDown.
    recording = {};
    driver.Unload();
    driver.Load(OB_CT_PLUG_KODAK, nullptr, &link);
    TMemIniFile ini("");
    // The freshly loaded driver starts with its defaults, so it has to be enabled again.
    ini.WriteBool("general", "Enabled", true);
    driver.Driver()->LoadSettings(ini);
    ASSERT_TRUE(Import());
    recording = {};
    driver.Unload();
    // The record file outlives the unloading, so it counts the tasks of both loads together.
    EXPECT_EQ(2, std::ranges::count_if(Calls(), [](const std::string& Call) { return Call.starts_with("AddReconstruction"); }));
}

TEST_F(KodakCtDriverTest, AQueueOfProtocol204005AnswersTheTaskIdItself)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // The first version at which the driver keeps the id from the add call.
    Script("version 204005\nvolume VOL_1\nstatus 1\n");
    RawAcquisition();
    ASSERT_TRUE(Import());
    EXPECT_EQ(0, std::ranges::count(Calls(), std::string("GetLastTaskId")));
}

TEST_F(KodakCtDriverTest, AFailedOrCancelledReconstructionIsNoImportAndKeepsTheRawData)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // Status 2 is neither an end nor an error, so the dialog goes on polling; the third answer,
    // -3, ends it.
    Script("volume VOL_1\nstatus 2 2 -3\n");
    RawAcquisition();
    // Deletion is requested, and the link would say yes, so the raw data stays only because the
    // import failed.
    EXPECT_FALSE(Import(true));
    EXPECT_TRUE(Boxed("Task Queue reported error: -3")) << ::testing::PrintToString(link.boxes);
    // Two boxes appear: the dialog reports the queue's error and ImportRecording then reports the
    // failed import.
    EXPECT_TRUE(Boxed("Error importing CT recording:"));
    EXPECT_EQ(3, std::ranges::count(Calls(), std::string("GetTaskStatus"))) << "status 2 waits";
    EXPECT_TRUE(fs::exists(source + "p1.dcm")) << "the raw data stays";
    EXPECT_TRUE(Names(patient + "Kodak").empty());
}

TEST_F(KodakCtDriverTest, ResultFoldersOutsideTheWorkFolderAreRefused)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    const std::string outside = temp.PathOf("outside");
    fs::create_directories(outside);
    std::ofstream(outside + "/secret.dcm") << "x";
    // Three kinds of bad entries: a real folder elsewhere, a path that climbs out with "..", and
    // one that does not exist. With none accepted the import fails, although the task itself
    // finished with status 1.
    Script("status 1\noutput " + outside + ";<recon>/../../outside;<recon>/VOL_missing\n");
    RawAcquisition();
    EXPECT_FALSE(Import(true));
    EXPECT_TRUE(Boxed("Error importing CT recording:")) << ::testing::PrintToString(link.boxes);
    EXPECT_TRUE(Names(patient + "Kodak").empty());
    EXPECT_TRUE(fs::exists(source + "p1.dcm"));
}

TEST_F(KodakCtDriverTest, TheWorkFolderIsPrivateMadeAfreshAndAForeignOneIsLeftAlone)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    Script("volume VOL_1\nslices\nstatus 1\n");
    RawAcquisition();
    const std::string work = temp.PathOf("cache") + "/Orbenta/tmp/TrophyReconstruction";
    // Made by the test and not by the driver, with a file in it; the driver must not empty such a
    // folder.
    fs::create_directories(work);
    std::ofstream(work + "/kept.txt") << "not the driver's";
    EXPECT_FALSE(Import());
    EXPECT_TRUE(Boxed("Error importing CT recording:\r\n\r\nUnable to empty folder:")) << ::testing::PrintToString(link.boxes);
    EXPECT_TRUE(fs::exists(work + "/kept.txt"));
    // The work folder is prepared before the dialog contacts the queue, so the refusal leaves no
    // call in the record.
    EXPECT_TRUE(Calls().empty()) << "nothing was queued";

    fs::remove_all(work);
    ASSERT_TRUE(Import()) << ::testing::PrintToString(link.boxes);
    // Access for the owner alone, as patient data is written here.
    EXPECT_EQ(fs::perms::owner_all, fs::status(work).permissions() & fs::perms::all);
    // By now the folder is the driver's own, so the next import may clear this file away.
    std::ofstream(work + "/VOL_1/stale.dcm") << "left from before";
    ASSERT_TRUE(Import()) << "its own folder is emptied for the next reconstruction";
    EXPECT_FALSE(fs::exists(work + "/VOL_1/stale.dcm"));
}

TEST_F(KodakCtDriverTest, WithoutTheQueueLibraryNothingIsImportedAndTheSourceIsUntouched)
{
    RawAcquisition();
    EXPECT_FALSE(Import(true));
    EXPECT_TRUE(Boxed("Kodak Task Queue library could not be loaded")) << ::testing::PrintToString(link.boxes);
    // EnsureTaskInfo runs before the queue library is looked for, so its copy exists although the
    // import failed.
    EXPECT_EQ((std::vector<std::string>{"TaskInfo.xml", "TaskInfoMar.xml", "p1.dcm"}), Names(source))
        << "only the copy of the task file is added";
    EXPECT_TRUE(Names(patient + "Kodak").empty());
}

TEST_F(KodakCtDriverTest, AFinishedImportWithDeleteSourceRemovesTheRawFolderAfterAsking)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    Script("volume VOL_1\nslices\nstatus 1\n");
    RawAcquisition();
    // The link answers yes, which lets the driver go on to delete the folder.
    ASSERT_TRUE(Import(true));
    EXPECT_TRUE(Boxed("CT recording is imported.")) << ::testing::PrintToString(link.boxes);
    // The whole folder goes, including the "TaskInfo.xml" that the import added to it.
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(KodakCtDriverTest, ASurfaceModelOpensInTheModelViewerAndAVolumeInTheVolumeViewer)
{
    // Neither program is installed here: the link's own not-found text names the one chosen. A
    // packed recording is told by its first entry, a folder of slices is a volume.
    const std::string slice = temp.PathOf("slice.dcm");
    ct_files::MakeCtSlice(slice);
    // Entries named as given, each a copy of the slice, in this order.
    const auto pack = [&](const std::string& File, const std::vector<std::string>& Entries) {
        // The entries are written in the order given, which matters because the driver looks at
        // the first one alone. The arguments are the archive, the slice to copy and then the entry
        // names.
        std::string command = "python3 -c 'import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],\"w\"); "
                              "[z.write(sys.argv[2], n) for n in sys.argv[3:]]; z.close()' " +
                              ct_files::Quoted(File) + " " + ct_files::Quoted(slice);
        for (const std::string& entry : Entries) command += " " + ct_files::Quoted(entry);
        ASSERT_EQ(0, ct_files::RunCommand(command));
    };
    // No entries means loose slices in the folder instead of an archive. "MODEL.DCM" in capitals
    // checks that letter case is ignored.
    const struct {
        const char* Folder;
        std::vector<std::string> Entries;
        const char* Shown;
    } cases[] = {
        {"M1", {"MODEL.DCM", "a.dcm", "b.dcm"}, "Exception opening recording: CSModel not found"},
        {"M2", {"restore.dcm", "a.dcm", "b.dcm"}, "Exception opening recording: CSModel not found"},
        {"V1", {}, "Exception opening recording: Cs3D not found"},
    };
    for (const auto& c : cases) {
        const std::string folder = patient + "Kodak/" + c.Folder + "/";
        fs::create_directories(folder);
        if (c.Entries.empty())
            for (const char* name : {"a.dcm", "b.dcm"}) ct_files::MakeCtSlice(folder + name);
        else
            pack(folder + "CtRecording.ct", c.Entries);
        IntfPtr<ICtRecording> packed(new TCtRecording(driver.Driver(), patient));
        // Points the recording at the prepared folder, since no import has given it a name.
        packed->SetFolderName(c.Folder);
        // Cleared so that the comparison below sees the box of this case alone.
        link.boxes.clear();
        driver.Driver()->OpenRecording(packed.get());
        EXPECT_EQ(std::vector<std::string>{c.Shown}, link.boxes) << c.Folder;
    }
}

TEST_F(KodakCtDriverTest, TwoDImagesArePngFilesAndCapturesWithADicomTwin)
{
    const std::string folder = patient + "Kodak/R1/";
    fs::create_directories(folder + "Captures");
    // One file per rule: the PNG and the capture c1 are listed, while "notes.txt" matches no mask
    // and c2 has no DICOM twin.
    std::ofstream(folder + "pano.png") << "png";
    std::ofstream(folder + "notes.txt") << "x";
    std::ofstream(folder + "Captures/c1.Xml") << "<x/>";
    std::ofstream(folder + "Captures/c1.dcm") << "dcm";
    std::ofstream(folder + "Captures/c2.Xml") << "<x/>";
    IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    driver.Scan2DImages(patient, images.get());
    ASSERT_EQ(2, images->GetCount());
    IntfPtr<I2DImage> image;
    // The index is fixed because the driver adds a folder's PNG files before its captures.
    images->GetImage(0, image);
    EXPECT_EQ("pano.png", image->GetIdentifier());
    EXPECT_EQ(folder + "pano.png", image->GetImageFileName());
    images->GetImage(1, image);
    EXPECT_EQ("c1.Xml", image->GetIdentifier());
    // The identifier is the XML file's name, but the path leads to the DICOM file.
    EXPECT_EQ(folder + "Captures/c1.dcm", image->GetImageFileName());

    // Without the "Enabled" key the setting reads as false, so loading this ini switches the
    // driver off.
    TMemIniFile off("");
    driver.Driver()->LoadSettings(off);
    images->Clear();
    driver.Scan2DImages(patient, images.get());
    EXPECT_EQ(0, images->GetCount()) << "a disabled driver lists none";
}

}  // namespace
}  // namespace orbenta::CtPlugin
