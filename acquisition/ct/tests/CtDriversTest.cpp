// CT driver libraries as the host meets them: real test drivers (shared libraries built by the
// test tree), copied into a plug-in folder of their own and loaded through the program's loader,
// with the CT view manager over them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "acquisition/ct/CtViewMgrBase.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "acquisition/ct/tests/CtTestSupport.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TDesktopOpenerRecorder;
using testing_support::TSettingsGroups;
using testing_support::TTempFolder;

// A plug-in folder (0755) holding copies of the built test drivers under the names given.
class TPluginFolder {
public:
    TPluginFolder() : folder_("ctplugins") { fs::permissions(folder_.Path(), fs::perms(0755)); }
    // Installs the built driver Probe as <As>.so.
    void Install(const std::string& Probe, const std::string& As)
    {
        const std::string path = folder_.PathOf(As + ".so");
        fs::copy_file(fs::path(OB_CT_PROBE_DIR) / (Probe + ".so"), path);
        fs::permissions(path, fs::perms(0755));
    }
    std::string Path() const { return folder_.Path().string(); }
    std::string PathOf(const std::string& Name) const { return folder_.PathOf(Name); }

private:
    TTempFolder folder_;
};

// The manager with the window's part answered by the test.
class TTestCtViewMgr : public TCtViewMgrBase {
public:
    TCtDriver* GetSelectedCtDriver() override
    {
        return Selected >= 0 && Selected < Drivers().Count() ? &Drivers()[Selected] : nullptr;
    }
    void RecordingAdded(const IntfPtr<ICtRecording>& Recording) override { added.push_back(Recording); }
    TObHandle GetParentWindow() override { return nullptr; }
    bool GetPackNewRecordings() override { return false; }
    bool Is2DImageImported(const std::string&) override { return false; }
    void LoadDrivers() override {}
    void PackSelected(bool) override {}
    std::shared_ptr<void> HoldPatient(const std::string&) override { return nullptr; }

    int32_t Selected = 0;  // the driver box's choice, -1 for none
    std::vector<IntfPtr<ICtRecording>> added;
};

// The program's English texts, for the boxes that show language texts.
void UseEnglishTexts()
{
    if (GlobalLangManager->IsActive()) return;
    GlobalLangManager->SetLangId(9);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

// What the probe was asked for the patient of its last scan, one call a line.
std::vector<std::string> ProbeCalls(const TTempFolder& Patient, const std::string& File = "calls.txt")
{
    std::vector<std::string> calls;
    std::ifstream record(Patient.PathOf(File));
    for (std::string line; std::getline(record, line);) calls.push_back(line);
    return calls;
}

// A local path as the desktop's opener gets it.
std::string FileUrl(const std::string& Path) { return QUrl::fromLocalFile(QString::fromStdString(Path)).toString().toStdString(); }

// A patient folder whose recordings.txt lists Lines.
void WriteRecordings(const TTempFolder& Patient, const std::string& Lines)
{
    std::ofstream(Patient.PathOf("recordings.txt")) << Lines;
}

TEST(CtDriversTest, OnlyDriversOfThisInterfaceVersionAreListed)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    plugins.Install("CtPlugProbeV300", "CtPlugOld");
    plugins.Install("CtPlugProbe", "OtherProbe");  // not named as a CT driver
    TMessageBoxRecorder boxes;
    TCtDrivers drivers;
    TCtDriverNames names{{"left from before", nullptr}};
    drivers.LoadFromFolder(plugins.Path(), names);

    ASSERT_EQ(1, drivers.Count());
    EXPECT_EQ(plugins.PathOf("CtPlugProbe.so"), drivers[0].Path());
    EXPECT_EQ("CtPlugProbe", drivers[0].SettingsName());
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("Probe CT", names[0].first);
    EXPECT_EQ(&drivers[0], names[0].second);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(TMsgDlgType::mtError, boxes.Boxes()[0].DlgType);
    EXPECT_EQ("Error loading CT link dll:\r\n\r\nCT link dll has wrong interface version (should be 3.01, dll has "
              "3.00).\r\n\r\nFile: " +
                  plugins.PathOf("CtPlugOld.so"),
              boxes.Boxes()[0].Text);
}

TEST(CtDriversTest, AFolderWithoutDriversLeavesTheNamesAlone)
{
    TPluginFolder plugins;
    TCtDrivers drivers;
    TCtDriverNames names{{"left from before", nullptr}};
    drivers.LoadFromFolder(plugins.Path(), names);
    EXPECT_EQ(0, drivers.Count());
    EXPECT_EQ(1u, names.size());
}

TEST(CtDriversTest, AMissingDestroyDriverOnlyWarnsAndTheLibraryIsFreed)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbeNoDestroy", "CtPlugNoDestroy");
    TMessageBoxRecorder boxes;
    {
        TCtDrivers drivers;
        TCtDriverNames names;
        drivers.LoadFromFolder(plugins.Path(), names);
        ASSERT_EQ(1, drivers.Count());
        EXPECT_EQ(0u, boxes.Count());
    }
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(TMsgDlgType::mtWarning, boxes.Boxes()[0].DlgType);
    EXPECT_EQ("Missing entry point in dll.\r\n\r\nFile: " + plugins.PathOf("CtPlugNoDestroy.so"), boxes.Boxes()[0].Text);
}

TEST(CtDriversTest, AFailed2DScanGivesNoRecordingsAndTheOtherDriversAreStillAsked)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe2DFails", "CtPlugA");  // loaded first
    plugins.Install("CtPlugProbe", "CtPlugB");
    TTempFolder patient("ctpatient");
    WriteRecordings(patient, "CT1\tScan\t2048\t45000.5\n");
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_EQ(2, manager.Drivers().Count());

    EXPECT_FALSE(manager.OpenPatient(patient.Path().string()));
    EXPECT_EQ(0, manager.GetRecordingCount());
    // The second driver was asked for its 2D images after the first failed.
    EXPECT_EQ(1, manager.Images().GetCount());
    EXPECT_EQ(1, manager.Get2DImageCount());
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Exception scanning 2D recordings from driver Probe CT.\r\n\r\nError: the probe's 2D archive is unreadable",
              boxes.Boxes()[0].Text);
}

TEST(CtDriversTest, APatientsRecordingsComeFromItsDriversAndAreFoundByDriverAndExactName)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    WriteRecordings(patient, "CT1\tScan one\t2048\t45000.5\nCT2\tScan two\t0\t0\n");
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);

    EXPECT_THROW(manager.ImportRecording("probe", "x", false), Exception);  // no patient yet
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    EXPECT_EQ(patient.Path().string() + "/", manager.PatientFolder());
    ASSERT_EQ(2, manager.GetRecordingCount());
    ICtDriver* driver = manager.Drivers()[0].Driver();
    const IntfPtr<ICtRecording> first = manager.FindRecording(driver, "CT1");
    ASSERT_TRUE(first);
    EXPECT_EQ("Scan one", first->GetDescription());
    EXPECT_EQ(2048, first->GetSize());
    EXPECT_EQ(manager.PatientFolder() + "CT1", first->GetFolder());
    EXPECT_FALSE(manager.FindRecording(driver, "ct1"));
    // CT identifiers are compared ignoring case.
    EXPECT_TRUE(manager.IsCtIDKnown("probe"));
    manager.ImportRecording("probe", "CT9", false);
    ASSERT_EQ(1u, manager.added.size());
    EXPECT_EQ("CT9", manager.added[0]->GetFolderName());
    EXPECT_EQ(3, manager.GetRecordingCount());
    // A failed import (the probe refuses an empty source) leaves nothing behind.
    manager.ImportRecording("PROBE", "", false);
    EXPECT_EQ(3, manager.GetRecordingCount());
    // Reopening clears the first scan's recordings.
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    EXPECT_EQ(2, manager.GetRecordingCount());
}

TEST(CtDriversTest, AUserStartedCallThatThrowsBecomesAnErrorBox)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    manager.OpenPatient(patient.Path().string());
    EXPECT_FALSE(manager.TakeRecordingWithSelectedDriver());
    EXPECT_FALSE(manager.TakeRecording("nobody", 0));
    ASSERT_EQ(2u, boxes.Count());
    EXPECT_EQ("the probe has no device", boxes.Boxes()[0].Text);
    EXPECT_EQ("Error taking CT recording: unknown CTID 'nobody'", boxes.Boxes()[1].Text);
}

TEST(CtDriversTest, ExportStaysInsideTheChosenFolderAndAskedNoExportsNothing)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TTempFolder chosen("ctexport");
    TTempFolder outside("ctoutside");
    std::ofstream(outside.PathOf("keep.txt")) << "keep";
    // The driver names its recordings; two of the names try to leave the chosen folder.
    const std::string escape = "../" + outside.Path().filename().string();
    WriteRecordings(patient, "CT1\tScan\t0\t0\n" + escape + "\tEscape\t0\t0\n..\tUp\t0\t0\n");
    UseEnglishTexts();
    testing::TestApp();
    TDesktopOpenerRecorder desktop;
    TMessageBoxRecorder boxes(mrNo);
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    ASSERT_EQ(3, manager.GetRecordingCount());
    const std::string folder = chosen.Path().string();

    // A separator in the name stays part of one folder name inside the chosen folder.
    EXPECT_EQ(folder + "/.._" + outside.Path().filename().string(), CtExportTarget(folder, escape));
    EXPECT_EQ("", CtExportTarget(folder, ".."));
    EXPECT_TRUE(manager.ExportRecording(*manager.GetRecording(1), folder));
    EXPECT_TRUE(fs::exists(CtExportTarget(folder, escape) + "/exported.txt"));
    EXPECT_TRUE(fs::exists(outside.PathOf("keep.txt")));
    EXPECT_FALSE(fs::exists(outside.PathOf("exported.txt")));
    EXPECT_FALSE(manager.ExportRecording(*manager.GetRecording(2), folder));
    EXPECT_FALSE(fs::exists(chosen.Path() / "exported.txt"));

    // An existing target answered No: nothing deleted, nothing exported, nothing shown.
    fs::create_directory(chosen.PathOf("CT1"));
    std::ofstream(chosen.PathOf("CT1/old.txt")) << "old";
    const size_t before = boxes.Count();
    EXPECT_FALSE(manager.ExportRecording(*manager.GetRecording(0), folder));
    EXPECT_EQ(before + 1, boxes.Count());
    EXPECT_EQ(TMsgDlgBtn::mbNo, *boxes.Boxes().back().DefaultButton);
    EXPECT_EQ("CT recording already exported: overwrite?", boxes.Boxes().back().Text);
    EXPECT_TRUE(fs::exists(chosen.PathOf("CT1/old.txt")));
    EXPECT_FALSE(fs::exists(chosen.PathOf("CT1/exported.txt")));

    // Answered Yes: the folder's files go, the export is written and the folder is shown.
    boxes.SetAnswer(mrYes);
    EXPECT_TRUE(manager.ExportRecording(*manager.GetRecording(0), folder));
    EXPECT_FALSE(fs::exists(chosen.PathOf("CT1/old.txt")));
    EXPECT_TRUE(fs::exists(chosen.PathOf("CT1/exported.txt")));
    // Shown: the two exported folders, in the desktop's file manager; the refused ones not.
    std::vector<std::string> shown = desktop.WaitFor(2);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ((std::vector<std::string>{FileUrl(CtExportTarget(folder, escape)), FileUrl(folder + "/CT1")}), shown);
}

TEST(CtDriversTest, TheRecordingsFolderIsShownByTheDesktopAndAPackedOneByItsFolder)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    WriteRecordings(patient, "CT1\tFolder\t0\t0\nCT2.zip\tPacked\t0\t0\n");
    fs::create_directory(patient.PathOf("CT1"));
    std::ofstream(patient.PathOf("CT2.zip")) << "packed";
    testing::TestApp();
    TDesktopOpenerRecorder desktop;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    const IntfPtr<ICtRecording> folder = manager.GetRecording(0);
    const IntfPtr<ICtRecording> packed = manager.GetRecording(1);

    manager.ShowInExplorer(*folder);
    EXPECT_EQ(std::vector<std::string>{FileUrl(patient.PathOf("CT1"))}, desktop.WaitFor(1));
    manager.ShowInExplorer(*packed);
    EXPECT_EQ(FileUrl(patient.Path().string()), desktop.WaitFor(2).back()) << "a packed recording is a file";
    manager.ClearPatient();
    EXPECT_THROW(manager.ShowInExplorer(*folder), Exception);
}

TEST(CtDriversTest, AConfirmedConfigurationIsReadBeforeAndWrittenAfterAndRescans)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbeFull", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TSettingsGroups settings;
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));

    // Without a driver chosen nothing happens and nothing is shown.
    manager.Selected = -1;
    EXPECT_FALSE(manager.Configure(nullptr));
    EXPECT_TRUE(ProbeCalls(patient).empty());

    manager.Selected = 0;
    WriteRecordings(patient, "CT1\tScan\t0\t0\n");
    EXPECT_TRUE(manager.Configure(nullptr));
    EXPECT_EQ((std::vector<std::string>{"load settings", "configure", "save settings"}), ProbeCalls(patient));
    EXPECT_EQ(1, manager.GetRecordingCount()) << "scanned again";
    EXPECT_EQ(0u, boxes.Count());

    // The drivers read their settings afresh once the database is open; no patient is needed.
    manager.ClearPatient();
    manager.ReleaseDrivers();
    EXPECT_EQ("load settings", ProbeCalls(patient).back());
}

// Answers the next file dialog with File (typed into its name field) or cancels it when File is
// empty; the folder it showed first goes to Shown.
void AnswerFileDialog(const std::string& File, std::string& Shown)
{
    QTimer::singleShot(0, [File, &Shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        Shown = dialog->directory().absolutePath().toStdString();
        if (File.empty()) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File));
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) dialog->reject();
    });
}

// Answers the next folder dialog with Folder (shown, nothing selected, so that the dialog answers
// the folder it shows) or cancels it when Folder is empty; its title and the folder it showed
// first go to Title and Shown.
void AnswerFolderDialog(const std::string& Folder, std::string& Title, std::string& Shown)
{
    QTimer::singleShot(0, [Folder, &Title, &Shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        Title = dialog->windowTitle().toStdString();
        Shown = dialog->directory().absolutePath().toStdString();
        if (Folder.empty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(QString::fromStdString(Folder));
        dialog->selectFile(QString());
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) dialog->reject();
    });
}

TEST(CtDriversTest, TheExportGoesIntoAFolderPickedInsideItsRootAndTheFolderIsRemembered)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TTempFolder root("ctexportroot");
    fs::create_directory(root.PathOf("out"));
    WriteRecordings(patient, "CT1\tScan\t0\t0\n");
    UseEnglishTexts();
    testing::TestApp();
    TSettingsGroups settings;
    {
        const auto rootFolders = settings.Open("rootfolders", GROUP_ROOTFOLDERS);
        rootFolders->WriteString("rootfolders", "exportct", root.Path().string());
        rootFolders->UpdateFile();
    }
    auto folders = [&] { return settings.Open("folders", GROUP_FOLDERSETTINGS); };
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    ASSERT_EQ(1, manager.GetRecordingCount());

    // The first export starts in the root folder (the desktop lies outside it).
    std::string title, shown;
    AnswerFolderDialog(root.PathOf("out"), title, shown);
    manager.ExportSelected(manager.GetRecording(0).get());
    EXPECT_EQ("Select folder to export to", title);
    EXPECT_EQ(root.Path().string(), shown);
    EXPECT_TRUE(fs::exists(root.PathOf("out/CT1/exported.txt")));
    EXPECT_EQ(root.PathOf("out"), folders()->ReadString("CTLink", "CtLastExportPath", ""));

    // The next starts where the last went; cancelled, nothing is exported.
    fs::remove_all(root.PathOf("out/CT1"));
    AnswerFolderDialog("", title, shown);
    manager.ExportSelected(manager.GetRecording(0).get());
    EXPECT_EQ(root.PathOf("out"), shown);
    EXPECT_FALSE(fs::exists(root.PathOf("out/CT1")));

    // Nothing selected: no dialog; no patient: the manager says so.
    manager.ExportSelected(nullptr);
    const IntfPtr<ICtRecording> recording = manager.GetRecording(0);
    manager.ClearPatient();
    try {
        manager.ExportSelected(recording.get());
        ADD_FAILURE() << "exported without a patient";
    } catch (const Exception& error) {
        EXPECT_EQ("CtView: no patient selected.", std::string(error.what()));
    }
}

TEST(CtDriversTest, AFileChosenInTheRootFolderIsImportedAndTheAnswersAreRemembered)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TTempFolder root("ctroot");
    fs::create_directory(root.PathOf("scans"));
    std::ofstream(root.PathOf("scans/one.ct")) << "1";
    std::ofstream(root.PathOf("scans/two.ct")) << "2";
    std::ofstream(root.PathOf("scans/three.ct")) << "3";
    testing::TestApp();
    TSettingsGroups settings;
    {
        const auto rootFolders = settings.Open("rootfolders", GROUP_ROOTFOLDERS);
        rootFolders->WriteString("rootfolders", "importct", root.Path().string());
        rootFolders->UpdateFile();
    }
    auto folders = [&] { return settings.Open("folders", GROUP_FOLDERSETTINGS); };
    TMessageBoxRecorder boxes(mrYes);
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));

    // The first import starts in the root folder; the answer's default is to delete the files.
    std::string shown;
    AnswerFileDialog(root.PathOf("scans/one.ct"), shown);
    manager.ImportFromFolder();
    EXPECT_EQ(root.Path().string(), shown);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Delete CT files after importing?", boxes.Boxes()[0].Text);
    EXPECT_EQ(TMsgDlgBtn::mbYes, *boxes.Boxes()[0].DefaultButton);
    EXPECT_EQ(std::vector<std::string>{"import " + root.PathOf("scans/one.ct") + " deleting"}, ProbeCalls(patient));
    ASSERT_EQ(1u, manager.added.size());
    EXPECT_EQ("one.ct", manager.added[0]->GetFolderName());
    EXPECT_EQ(root.PathOf("scans/"), folders()->ReadString("CTLink", "LastImportPath", ""));
    EXPECT_TRUE(folders()->ReadBool("CTLink", "LastImportDelete", false));

    // The next starts where the last file was; No keeps the files and is remembered.
    boxes.SetAnswer(mrNo);
    AnswerFileDialog(root.PathOf("scans/two.ct"), shown);
    manager.ImportFromFolder();
    EXPECT_EQ(root.PathOf("scans"), shown);
    EXPECT_EQ("import " + root.PathOf("scans/two.ct"), ProbeCalls(patient).back());
    EXPECT_FALSE(folders()->ReadBool("CTLink", "LastImportDelete", true));

    // Cancel in the question imports nothing and stores nothing; its default is now No.
    boxes.SetAnswer(mrCancel);
    AnswerFileDialog(root.PathOf("scans/three.ct"), shown);
    manager.ImportFromFolder();
    EXPECT_EQ(TMsgDlgBtn::mbNo, *boxes.Boxes().back().DefaultButton);
    EXPECT_EQ(2u, ProbeCalls(patient).size());
    EXPECT_EQ(2u, manager.added.size());
    EXPECT_FALSE(folders()->ReadBool("CTLink", "LastImportDelete", true));

    // A cancelled dialog asks nothing.
    const size_t asked = boxes.Count();
    AnswerFileDialog("", shown);
    manager.ImportFromFolder();
    EXPECT_EQ(asked, boxes.Count());
    EXPECT_EQ(2u, ProbeCalls(patient).size());

    // With no driver chosen nothing happens at all.
    manager.Selected = -1;
    manager.ImportFromFolder();
    EXPECT_EQ(asked, boxes.Count());
}

TEST(CtDriversTest, ADriverWithItsOwnImportDialogImportsAndThePatientIsScannedAgain)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbeImports", "CtPlugImports");
    TTempFolder patient("ctpatient");
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    std::ofstream(patient.PathOf("imports-recordings.txt")) << "IMP1\tImported\t0\t0\n";
    manager.ImportFromFolder();
    EXPECT_EQ(std::vector<std::string>{"import files"}, ProbeCalls(patient, "imports-calls.txt"));
    EXPECT_EQ(1, manager.GetRecordingCount());
    EXPECT_EQ(0u, boxes.Count());
}

TEST(CtDriversTest, ARecordingMovesToAnotherPatientUnderANewGuidWithTheTargetsValuesInTheDriversOrder)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    plugins.Install("CtPlugProbeImports", "CtPlugImports");
    TTempFolder patient("ctpatient");
    TTempFolder destination("ctdestination");
    WriteRecordings(patient, "CT1\tScan one\t2048\t45000.5\nCT2\tScan two\t0\t0\n");
    std::ofstream(patient.PathOf("imports-recordings.txt")) << "IMP1\tImported\t0\t0\n";
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    ASSERT_EQ(3, manager.GetRecordingCount());
    auto byName = [&](const std::string& Name) {
        for (int32_t i = 0; i < manager.GetRecordingCount(); ++i)
            if (manager.GetRecording(i)->GetFolderName() == Name) return manager.GetRecording(i);
        return IntfPtr<ICtRecording>();
    };
    const IntfPtr<ICtRecording> moving = byName("CT1");
    ASSERT_TRUE(moving);
    const std::string target = destination.PathOf("7/P42");
    const TCtMoveTarget to{7, 20000, "Smith", "Anna", "P42", target};

    EXPECT_TRUE(manager.MoveRecordingToPatient(*moving, to));
    const std::vector<std::string> calls = ProbeCalls(patient);
    ASSERT_EQ(1u, calls.size());
    const std::string prefix = "move CT1 to 7|" + target + "|P42|Smith|Anna|20000|";
    ASSERT_EQ(prefix, calls[0].substr(0, prefix.size()));
    const std::string guid = calls[0].substr(prefix.size());
    EXPECT_TRUE(TGUID::TryParse(guid).has_value()) << guid;
    EXPECT_EQ('{', guid.front());
    // The destination holds it under the new name; the patient's list was scanned again.
    std::ifstream moved(target + "/recordings.txt");
    std::string line;
    std::getline(moved, line);
    EXPECT_EQ(guid + "\tScan one\t2048\t45000.5", line);
    EXPECT_EQ(2, manager.GetRecordingCount());
    EXPECT_FALSE(byName("CT1"));
    EXPECT_EQ(0u, boxes.Count());

    // A driver that cannot move keeps its recording and says so.
    const IntfPtr<ICtRecording> kept = byName("IMP1");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(manager.MoveRecordingToPatient(*kept, to));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("The CT driver does not support moving CT recordings to another patient", boxes.Boxes()[0].Text);
    EXPECT_EQ(TMsgDlgType::mtWarning, boxes.Boxes()[0].DlgType);
    EXPECT_TRUE(ProbeCalls(patient, "imports-calls.txt").empty());
    EXPECT_EQ(2, manager.GetRecordingCount());
}

TEST(CtDriversTest, AModulesRecordingReachesTheManagerAndNothingIsThrownBack)
{
    TPluginFolder plugins;
    plugins.Install("CtPlugProbe", "CtPlugProbe");
    TTempFolder patient("ctpatient");
    TCoreTestDouble core;
    TMessageBoxRecorder boxes;
    TTestCtViewMgr manager;
    TCtDriverNames names;
    manager.Drivers().LoadFromFolder(plugins.Path(), names);
    const IntfPtr<ICtRecordingImport> import = Supports<ICtRecordingImport>(static_cast<IInterface*>(&manager));
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->IsCtRecordingKnown("Probe"));
    EXPECT_FALSE(import->IsCtRecordingKnown("other"));

    // Without a patient the module is told no, and the user why.
    EXPECT_FALSE(import->ImportCtRecording("PROBE", "/scans/CT5"));
    EXPECT_EQ(std::vector<std::string>{"CtView: no patient selected."}, core.LogsAt(3));
    ASSERT_TRUE(manager.OpenPatient(patient.Path().string()));
    EXPECT_TRUE(import->ImportCtRecording("PROBE", "/scans/CT5"));
    EXPECT_EQ(std::vector<std::string>{"import /scans/CT5"}, ProbeCalls(patient)) << "the source is kept";
    EXPECT_FALSE(import->ImportCtRecording("other", "/scans/CT6"));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Error importing CT recording: unknown CTID 'other'", boxes.Boxes()[0].Text);
}

}  // namespace
}  // namespace orbenta
