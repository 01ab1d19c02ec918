/*
 * Opens small recordings through the OnDemand3D and Xelis Dental links with a fake viewer and
 * checks what reached each side: the scripts in the private folder, the recorded command lines,
 * the images given to the host and the files left in the recording. The fake viewer is steered by
 * environment variables that name the files it puts out and how long it runs. A viewer starts when
 * the allow-list names it or the test registry points to its installation, so most tests set up
 * one of the two before opening. The last test leaves viewers aside and runs the settings frames
 * against ini text in memory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/CmvViewerLinks.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using ct_files::Names;
using ct_files::Content;
using testing_support::MessageOf;
using testing_support::TScopedEnv;

// The separator lines of the scripts: read scripts use 66 characters, output scripts 83. The
// scripts are compared as whole texts, so the lengths matter.
const std::string Rule66(66, '#');
const std::string Rule83(83, '#');

class CmvViewerLinksTest : public viewer_tests::TBoundViewerLinkTest {
protected:
    // A recording of Slices slices of one series.
    std::string Recording(const std::string& Name, int Slices = 2)
    {
        // Slices are built in a folder of their own and moved over one by one, so anything else
        // the making leaves behind stays out of the recording, whose file names are compared
        // exactly.
        const std::string made = Folder("made");
        const std::string folder = Folder(Name);
        for (int i = 1; i <= Slices; ++i) {
            const std::string slice = "s" + std::to_string(i) + ".Dcm";
            // All slices carry the same study and series identifiers, so they belong together.
            ct_files::MakeDicom(made + slice, {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,000d) UI [1.1]",
                                               "(0020,000e) UI [1.1.1]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]"});
            fs::rename(made + slice, folder + slice);
        }
        return folder;
    }
};

TEST_F(CmvViewerLinksTest, ANewOnDemandConfigurationStopsForWantOfAModuleAfterWritingTheReadScript)
{
    const std::unique_ptr<TObjectSettings> settings = GetCtViewersFactoryList().FindByName("ONDEMAND3D")->CreateSettings();
    auto& onDemand = dynamic_cast<TOnDemand3dSettings&>(*settings);
    // The defaults of fresh settings: work on a private copy, no module, and no import (0).
    EXPECT_TRUE(onDemand.UseTempDir);
    EXPECT_EQ("", onDemand.ModuleId);
    EXPECT_EQ(0, onDemand.OpenWithImport);
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    // Listed on purpose, so that the opening gets past the check of the executable and stops at
    // the missing module.
    programs.Allow(viewer);
    const std::string folder = Folder("empty recording");
    // A name a script line cannot hold is left out, not split into two lines.
    std::ofstream(folder + "line\nbreak.dcm") << "slice";
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nUseTempDir=0\n";
    // The ini text sets no module identifier. Open raises for that, yet the read script is already
    // on disk, as the checks below show.
    EXPECT_EQ("OnDemand3D Module ID not set", MessageOf([&] { Link("ONDEMAND3D", ini)->Open(folder, "", ""); }));
    EXPECT_TRUE(Runs().empty());
    // The folder's one file was left out for its name, hence NUMIMAGES 0 and nothing between the
    // last two rules. DOIMPORT 0 comes from the import default.
    EXPECT_EQ(Rule66 + "\r\nCMV_ScriptReading_Type001\r\n" + Rule66 + "\r\nNUMIMAGES 0\r\nDOIMPORT 0\r\nDELETEORIGINAL 0\r\n" +
                  Rule66 + "\r\nFilepath\r\n" + Rule66 + "\r\n",
              Content(PrivateTemp() + "/OnDemand3DReadScript.txt"));
    // Masked to the permission bits, the private folder must be exactly 0700: full access for the
    // owner and none for others.
    EXPECT_EQ(fs::perms::owner_all, fs::status(PrivateTemp()).permissions() & fs::perms::all);
}

TEST_F(CmvViewerLinksTest, OnDemandOpensTheRecordingAndTakesOverSnapshotsAndProjects)
{
    const std::string recording = Recording("rec 'one'");
    // An existing project under the name the viewer will save to, so that the test can tell
    // replacing from adding.
    std::ofstream(recording + "plan.dcm") << "old project";
    const std::string viewer = Viewer(temp.PathOf("on demand"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    const std::string snapshot = Snapshot("snap.jpg");
    std::ofstream(temp.PathOf("project.dcm")) << "new project";
    // Entries are separated by ";" and each reads "source>name": the fake viewer puts the source
    // file into its output folder under that name. Here that makes two copies of one snapshot,
    // differing in the case of the extension, and one project.
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", snapshot + ">snap 1.jpg;" + snapshot + ">upper.JPG;" +
                                                        temp.PathOf("project.dcm") + ">plan.dcm"};
    // Keeps the viewer running for 700 ms, so that the opening really has to wait and the dialog
    // can be examined.
    TScopedEnv sleep{"OB_FAKE_CT_VIEWER_SLEEP_MS", "700"};
    const std::string module = "{7662A80C-DD2F-4f20-BA24-ED2F387E3107}";
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("on demand") +
                            "\nOnDemand3DExeName=OnDemand3DDental.exe\nOnDemand3DModuleID=" + module +
                            "\nOnDemand3DOpenWithImport=1\n";
    bool waited = false;
    WithWaitForm("OnDemand3DWaitForm", [&](QDialog& form) {
        waited = true;
        EXPECT_NE(nullptr, form.findChild<QPushButton*>("AbortBtn"));
    }, [&] { Link("ONDEMAND3D", ini)->Open(recording, "P-1", "ID1"); });
    EXPECT_TRUE(waited);
    // The wait dialog must close by itself when the viewer ends, since nobody pressed "Abort".
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    const std::string readScript = PrivateTemp() + "/OnDemand3DReadScript.txt";
    const std::string outScript = PrivateTemp() + "/OnDemand3DOutScript.txt";
    // One start, recorded as the executable followed by its arguments. The module identifier is
    // passed on as configured, and both scripts lie in the private folder.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, "/module:" + module, "/read:" + readScript, "/out:" + outScript}}), Runs());
    // The viewer worked on the private copy (the option is on by default).
    const std::string copy = temp.PathOf("data") + "/Halvernix/Orbenta/CtTemp/";
    // Three files are listed in name order: the old project counts as a DICOM file beside the two
    // slices. DOIMPORT 1 follows from OnDemand3DOpenWithImport=1.
    EXPECT_EQ(Rule66 + "\r\nCMV_ScriptReading_Type001\r\n" + Rule66 + "\r\nNUMIMAGES 3\r\nDOIMPORT 1\r\nDELETEORIGINAL 0\r\n" +
                  Rule66 + "\r\nFilepath\r\n" + copy + "plan.dcm\r\n" + copy + "s1.Dcm\r\n" + copy + "s2.Dcm\r\n" + Rule66 + "\r\n",
              Content(readScript));
    // Asks for projects as well as snapshots; the Xelis Dental script below asks for JPEG alone.
    EXPECT_EQ(Rule83 + "\r\nCMV_ScriptOutput_Type002\r\nJPEG,PROJECT\r\nFOLDER 'Orbenta' " + PrivateTemp() +
                  "/OnDemand3DOutput\r\n" + Rule83 + "\r\n",
              Content(outScript));
    // One snapshot, unchanged and upright; the upper-case name is not the viewer's snapshot.
    ASSERT_EQ(1u, host.images.size());
    EXPECT_EQ(ConfigLinkImageFile, host.kinds[0]);
    // Compared byte for byte, so encoding the snapshot again on the way to the host would fail
    // here.
    EXPECT_EQ(Content(snapshot), host.images[0]);
    EXPECT_TRUE(IsUprightSnapshot(host.images[0]));
    // The saved project replaced the old one in the recording folder.
    EXPECT_EQ("new project", Content(recording + "plan.dcm"));
    // The viewer worked on the copy, but its project is brought back to the recording itself. No
    // snapshot may be left there, and no second project.
    EXPECT_EQ((std::vector<std::string>{"plan.dcm", "s1.Dcm", "s2.Dcm"}), Names(recording));
}

// OnDemand3DOpenWithImport=2 leaves the decision to the user at each opening: Yes gives DOIMPORT
// 1, No gives DOIMPORT 0, and Cancel ends the opening without an error and without a start.
TEST_F(CmvViewerLinksTest, AskingToImportAsksAndCancelStartsNothing)
{
    const std::string recording = Recording("rec");
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") +
                            "\nOnDemand3DModuleID={AF03128A-1E68-4f42-A119-389F78D94BB8}\nOnDemand3DOpenWithImport=2\nUseTempDir=0\n";
    for (const TModalResult answer : {mrCancel, mrYes, mrNo}) {
        std::vector<std::string> asked;
        // Answers the message box in the user's place and keeps its text, so the test also sees
        // that the question comes exactly once per opening.
        MessageDlgHook = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons, int32_t) {
            asked.push_back(Text);
            return answer;
        };
        // Clears the recorded starts, so that Runs() below counts this round alone.
        fs::remove(record);
        Link("ONDEMAND3D", ini)->Open(recording, "", "");
        EXPECT_EQ((std::vector<std::string>{"Import in OnDemand3D?"}), asked);
        if (answer == mrCancel) {
            EXPECT_TRUE(Runs().empty());
            continue;
        }
        EXPECT_EQ(1u, Runs().size());
        const std::string script = Content(PrivateTemp() + "/OnDemand3DReadScript.txt");
        EXPECT_NE(std::string::npos, script.find(answer == mrYes ? "DOIMPORT 1\r\n" : "DOIMPORT 0\r\n")) << script;
    }
    // The viewer was given no outputs in this test, so the two real starts must not hand over
    // anything.
    EXPECT_TRUE(host.images.empty());
}

TEST_F(CmvViewerLinksTest, OnlyAListedOrAnInstalledViewerIsStarted)
{
    const std::string recording = Recording("rec");
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DApp.exe");
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nOnDemand3DModuleID={AF03128A-1E68-4f42-A119-389F78D94BB8}\n";
    // The executable exists but is not on the list, and the message is the same as for no viewer
    // at all.
    EXPECT_EQ("OnDemand3D not found", MessageOf([&] { Link("ONDEMAND3D", ini)->Open(recording, "", ""); }));
    // Neither a folder is configured nor an installation registered at this point.
    EXPECT_EQ("OnDemand3D not found", MessageOf([&] { Link("ONDEMAND3D", "[OnDemand3D]\nOnDemand3DModuleID=x\n")->Open(recording, "", ""); }));
    // This name is not on the list either, so the message shows that a missing file is reported
    // before the list is asked.
    EXPECT_EQ("OnDemand3D does not exist: " + temp.PathOf("od") + "/Missing.exe",
              MessageOf([&] { Link("ONDEMAND3D", ini + "OnDemand3DExeName=Missing.exe\n")->Open(recording, "", ""); }));
    EXPECT_TRUE(Runs().empty());
    // The installation the machine's registry names starts without the list.
    fs::create_directories(temp.PathOf("install/Bin-w32"));
    const std::string installed = Viewer(temp.PathOf("install/Bin-w32"), "OnDemand3DApp.exe");
    // "Home" names the installation's root; the link looks for the executable in "Bin-w32" below
    // it.
    Registry("HKEY_LOCAL_MACHINE", "[SOFTWARE\\CMV Softwares\\OnDemand3DDental\\Settings]\nHome=" + temp.PathOf("install") + "\n");
    Link("ONDEMAND3D", "[OnDemand3D]\nOnDemand3DModuleID={AF03128A-1E68-4f42-A119-389F78D94BB8}\nUseTempDir=0\n")->Open(recording, "", "");
    ASSERT_EQ(1u, Runs().size());
    // The first entry of a recorded start is the executable. The registered one ran although this
    // test never calls programs.Allow.
    EXPECT_EQ(installed, Runs()[0][0]);
    EXPECT_EQ("/module:{AF03128A-1E68-4f42-A119-389F78D94BB8}", Runs()[0][1]);
}

TEST_F(CmvViewerLinksTest, AbortLetsTheOpeningGoOnWhileTheViewerRuns)
{
    const std::string recording = Recording("rec");
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    // Must stay well above the 2500 ms limit checked below: returning sooner than that proves the
    // opening did not wait for the viewer's end.
    TScopedEnv sleep{"OB_FAKE_CT_VIEWER_SLEEP_MS", "3000"};
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nOnDemand3DModuleID=x\nUseTempDir=0\n";
    const auto started = std::chrono::steady_clock::now();
    WithWaitForm("OnDemand3DWaitForm", [](QDialog& form) { form.findChild<QPushButton*>("AbortBtn")->click(); },
                 [&] { Link("ONDEMAND3D", ini)->Open(recording, "", ""); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    // "Abort" ends the waiting and not the viewer, so the shared link object still counts it as
    // running.
    EXPECT_EQ(odLaunched, OnDemand3DLinkSdk().State());
    // The dialog is gone by now. A handler of its own left here would be called on a destroyed
    // object when the viewer ends.
    EXPECT_FALSE(OnDemand3DLinkSdk().OnStateChange) << "the dialog gave the receivers back";
}

TEST_F(CmvViewerLinksTest, XelisDentalUsesItsFixedModuleItsOwnScriptsAndTakesSnapshotsWhenItEnds)
{
    const std::string recording = Recording("rec", 3);
    fs::create_directories(temp.PathOf("xelis/Bin-w32"));
    const std::string viewer = Viewer(temp.PathOf("xelis/Bin-w32"), "Xelis Dental.exe");
    Registry("HKEY_LOCAL_MACHINE", "[Software\\CMV Softwares\\XelisDentalApp\\Settings]\nHome=" + temp.PathOf("xelis") + "\n");
    const std::string snapshot = Snapshot("snap.jpg");
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", snapshot + ">a.jpg;" + snapshot + ">b.jpg"};
    // No folder and no module are configured: the executable comes from the registry entry, and
    // the module identifier checked below is the link's own.
    Link("XELISDENTAL", "[XelisDental]\nUseTempDir=0\n")->Open(recording, "", "");
    const std::string readScript = PrivateTemp() + "/XelisDentalReadScript.txt";
    const std::string outScript = PrivateTemp() + "/XelisDentalOutScript.txt";
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {viewer, "/module:{21BE1398-3992-4753-8090-730630778181}", "/read:" + readScript, "/out:" + outScript}}),
              Runs());
    // This read script is plainer than the OnDemand3D one: a bare count, an empty line and the
    // paths. With UseTempDir=0 the paths point into the recording itself, not into a private copy.
    EXPECT_EQ(Rule66 + "\r\nCMV_ScriptReading_Type001\r\n" + Rule66 + "\r\n3\r\n\r\n" + Rule66 + "\r\n" + recording +
                  "s1.Dcm\r\n" + recording + "s2.Dcm\r\n" + recording + "s3.Dcm\r\n" + Rule66 + "\r\n",
              Content(readScript));
    EXPECT_EQ(Rule83 + "\r\nCMV_ScriptOutput_Type002\r\nJPEG\r\nFOLDER 'Orbenta' " + PrivateTemp() + "/XelisDentalOutput\r\n" +
                  Rule83 + "\r\n",
              Content(outScript));
    // Both outputs are lower-case ".jpg" files, so both are taken.
    EXPECT_EQ(2u, host.images.size());
    // A configured folder needs the list.
    EXPECT_EQ("XelisDental not found",
              MessageOf([&] { Link("XELISDENTAL", "[XelisDental]\nBinDir=" + temp.PathOf("xelis/Bin-w32") + "\n")->Open(recording, "", ""); }));
}

TEST_F(CmvViewerLinksTest, TheOutputFolderIsEmptiedAtTheStartAndOnlyItsOwnRegularFilesCount)
{
    const std::string recording = Recording("rec");
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    const std::string output = PrivateTemp() + "/OnDemand3DOutput";
    // A folder with a snapshot's name. It has to survive the emptying and still must not be taken
    // as an image.
    fs::create_directories(output + "/sub.jpg");
    // Would be handed to the open patient as a new image if the output folder were not emptied
    // before the start.
    std::ofstream(output + "/left over.jpg") << "from the last opening";
    std::ofstream(temp.PathOf("secret.jpg")) << "not the viewer's";
    const std::string snapshot = Snapshot("snap.jpg");
    // The "@" makes the fake viewer place a link to the source instead of a copy, so "planted.jpg"
    // leads to a file outside the output folder.
    TScopedEnv outputs{"OB_FAKE_CT_VIEWER_OUTPUTS", snapshot + ">snap.jpg;@" + temp.PathOf("secret.jpg") + ">planted.jpg"};
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nOnDemand3DModuleID=x\nUseTempDir=0\n";
    Link("ONDEMAND3D", ini)->Open(recording, "", "");
    // Neither the folder nor the link planted beside the snapshot is taken.
    ASSERT_EQ(1u, host.images.size());
    EXPECT_EQ(Content(snapshot), host.images[0]);
    // The shared link object's own list must agree with what the host received: the link is
    // missing from it as well.
    EXPECT_EQ((std::vector<std::string>{output + "/snap.jpg"}), OnDemand3DLinkSdk().CapturedImages());
    EXPECT_FALSE(fs::exists(output + "/left over.jpg"));
    // Emptying removes the files and leaves subfolders in place.
    EXPECT_TRUE(fs::is_directory(output + "/sub.jpg"));
}

TEST_F(CmvViewerLinksTest, TheScanoraStarterOpensARecordingBySeriesAndStudy)
{
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    // A separate object with its own defaults, not the shared one the viewer links use; its module
    // is preset.
    TOnDemand3DLinkSdk sdk;
    EXPECT_EQ("{BD3B7987-BCA3-484a-885C-FE48C50C2B17}", sdk.ModuleId);
    sdk.BinDir = temp.PathOf("od");
    // Returns while the viewer may still be running, so the loop below handles events until the
    // state is back at odNone. No scripts are involved: the series and then the study go straight
    // onto the command line.
    sdk.LinkBySeries("1.2.3", "1.2");
    while (sdk.State() != odNone) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, "/module:{BD3B7987-BCA3-484a-885C-FE48C50C2B17}", "/series:1.2.3", "/study:1.2"}}),
              Runs());
}

TEST_F(CmvViewerLinksTest, AViewerThatCannotStartIsReported)
{
    const std::string recording = Recording("rec");
    fs::create_directories(temp.PathOf("od"));
    const std::string notRunnable = temp.PathOf("od/OnDemand3DDental.exe");
    std::ofstream(notRunnable) << "no program";
    // Without the execute permission the file still exists and is listed, so it passes both
    // earlier checks and the start itself is what fails.
    fs::permissions(notRunnable, fs::perms::owner_read | fs::perms::owner_write);
    programs.Allow(notRunnable);
    const std::string ini = "[OnDemand3D]\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nOnDemand3DModuleID=x\nUseTempDir=0\n";
    const std::string message = MessageOf([&] { Link("ONDEMAND3D", ini)->Open(recording, "", ""); });
    // rfind with position 0 gives 0 only when the message begins with this text; the system's own
    // explanation after it is left open.
    EXPECT_EQ(0u, message.rfind("Error launching OnDemand3D:\r\n\r\n", 0)) << message;
    EXPECT_NE(std::string::npos, message.find(notRunnable)) << message;
    // A failed start must not leave the shared object marked as launched.
    EXPECT_EQ(odNone, OnDemand3DLinkSdk().State());
}

// Each case loads an ini text into the frame, checks what the controls show, saves without editing
// and checks what was stored.
TEST_F(CmvViewerLinksTest, TheFramesEditTheirSettings)
{
    std::unique_ptr<TObjectSettingsFrame> frame(GetCtViewersFactoryList().FindByName("ONDEMAND3D")->CreateFrame(nullptr));
    ASSERT_NE(nullptr, frame);
    auto* binDir = frame->findChild<QLineEdit*>("OnDemand3DBinDirEdit");
    auto* modules = frame->findChild<QComboBox*>("OnDemandModuleIdCombo");
    auto* import = frame->findChild<QComboBox*>("OpenWithImportComboBox");
    auto* option = frame->findChild<QCheckBox*>("UseTempDirCk");
    // Fatal, because the checks that follow use these pointers.
    ASSERT_TRUE(binDir && modules && import && option && frame->findChild<QLineEdit*>("OnDemandExeNameEdit") &&
                frame->findChild<QLineEdit*>("OnDemandSysname"));
    EXPECT_NE(nullptr, frame->findChild<QWidget*>("SelectOnDemandViewerDirBtn"));
    EXPECT_EQ("Leave blank for auto detect", binDir->placeholderText().toStdString());
    EXPECT_EQ("Use temporary folder", option->text().toStdString());
    EXPECT_EQ(7, modules->count());
    EXPECT_EQ("Quick3D", modules->itemText(4).toStdString());
    // The first case finds "Quick3D" at index 4 although its identifier is stored in lower case.
    // The second has an identifier the list lacks, shown as typed with index -1. The third has no
    // module and the import value 7, which is beyond the choices and is shown as 2.
    const struct {
        std::string Stored;
        int Import;
        int ShownModule;
        std::string ShownText;
        int ShownImport;
    } cases[] = {
        {"{7662a80c-dd2f-4f20-ba24-ed2f387e3107}", 0, 4, "Quick3D", 0},
        {"{00000000-0000-0000-0000-000000000000}", 1, -1, "{00000000-0000-0000-0000-000000000000}", 1},
        {"", 7, -1, "", 2},
    };
    for (const auto& c : cases) {
        TMemIniFile ini("", "[OnDemand3D]\nOnDemand3DModuleID=" + c.Stored + "\nOnDemand3DOpenWithImport=" +
                                std::to_string(c.Import) + "\nUseTempDir=0\n");
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
        frame->LoadFromStorage(*storage);
        EXPECT_EQ(c.ShownModule, modules->currentIndex()) << c.Stored;
        EXPECT_EQ(c.ShownText, modules->currentText().toStdString()) << c.Stored;
        EXPECT_EQ(c.ShownImport, import->currentIndex()) << c.Stored;
        EXPECT_FALSE(option->isChecked());
        frame->SaveToStorage(*storage);
        // A listed module is stored by its identifier as the list writes it, another as typed.
        EXPECT_EQ(c.ShownModule == 4 ? "{7662A80C-DD2F-4f20-BA24-ED2F387E3107}" : c.Stored,
                  ini.ReadString("OnDemand3D", "OnDemand3DModuleID", "?"));
        // The shown index is what gets stored, so the value 7 of the third case comes back as 2.
        EXPECT_EQ(c.ShownImport, ini.ReadInteger("OnDemand3D", "OnDemand3DOpenWithImport", -1));
    }
    std::unique_ptr<TObjectSettingsFrame> xelis(GetCtViewersFactoryList().FindByName("XELISDENTAL")->CreateFrame(nullptr));
    auto* xelisDir = xelis->findChild<QLineEdit*>("EzImplaEdit");
    ASSERT_NE(nullptr, xelisDir);
    EXPECT_EQ("Folder 3D viewer:", xelis->findChild<QLabel*>("EzImplaLabel")->text().toStdString());
    TMemIniFile ini("", "[XelisDental]\nBinDir=/opt/xelis\n");
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    xelis->LoadFromStorage(*storage);
    EXPECT_EQ("/opt/xelis", xelisDir->text().toStdString());
    // The ini text has no UseTempDir key here, so the box shows the default, which is on.
    EXPECT_TRUE(xelis->findChild<QCheckBox*>("UseTempDirCk")->isChecked());
    // The blanks around the folder must be gone from the stored value.
    xelisDir->setText(" /opt/other ");
    xelis->SaveToStorage(*storage);
    EXPECT_EQ("/opt/other", ini.ReadString("XelisDental", "BinDir", ""));
    // Gives the Xelis Dental frame the settings of the other viewer. Loading has to raise
    // EInvalidCast instead of working on an object of the wrong class.
    xelis->SetSettings(TObjectSettings::Create<TOnDemand3dSettings>(nullptr).release(), true);
    EXPECT_THROW(xelis->LoadFromStorage(*storage), EInvalidCast);
}

}  // namespace
}  // namespace orbenta::CtPlugin
