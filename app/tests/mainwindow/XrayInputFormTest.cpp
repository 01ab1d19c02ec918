// The X-ray input form reached from the real main window on a real embedded database: the
// workstation's X-ray buttons come from the binding stored in the database, the program finds the
// test module MxProbe in its module folder (MxDriverPath) and runs it in simulation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InformDevCfgDlg.h"
#include "acquisition/config/filedlg/InstanceTree.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/DeviceButtonSetsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/simulation/SimulationSource.h"
#include "acquisition/ui/EditImgSeqDlg.h"
#include "acquisition/ui/InformImages.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/SideDialogs.h"
#include "app/images/ImageStoreHost.h"
#include "app/core/StartupGlobals.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/DirectImport.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/VideoFormSupport.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/ProgramSound.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"
#include "model/annotations/AnnotLines.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta::window_flow_test {
namespace {

class XrayInputFormTest : public WindowOnDatabaseTest {
protected:
    void TearDown() override
    {
        SetProgramSoundOutput(previousSound_);
        WindowOnDatabaseTest::TearDown();
    }

    // The module in a plug-in folder of the test's, named by the program setting; two X-ray
    // buttons of the stored binding that both use one MxProbe sensor running Script; the program
    // started again to take it all, and a patient opened.
    // WithPanUnit: the buttons' combination also gives a probe pan unit the panoramic category
    // (the profile gives it the unit's other categories too).
    void StartWorkstation(const std::string& Script, bool WithPanUnit = false)
    {
        StartWindow();
        const std::string plugins = temp.PathOf("plugins");
        fs::create_directories(plugins);
        fs::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
        orbenta::testing::UseXrayModuleFolder(plugins, true);
        {
            const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            computer->WriteBool("Sound", "OnOff", true);
            computer->WriteString("Sound", "ReadyToExposeSound", temp.PathOf("ready.wav"));
            computer->UpdateFile();
        }
        StoreBinding(Script, WithPanUnit);
        RestartProgram();
        previousSound_ = SetProgramSoundOutput([this](const std::string& File, bool) { sounds.push_back(File); });
        OpenNewPatient("X-1");
    }
    // The interface goes before the program lets go of the database.
    void StoreBinding(const std::string& Script, bool WithPanUnit)
    {
        const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
        ASSERT_TRUE(store);
        TDbDeviceConnection& sensor = sensor_;
        sensor.ModuleName = "MxProbe";
        sensor.DeviceID = "PROBE";
        sensor.Description = "Probe sensor";
        sensor.SetSettings(SensorSettings(Script, ""));
        store->InsertDeviceConnection(sensor);
        const std::string id = std::to_string(sensor.ConnectionID());
        std::string assignedSlots = "[inform]\r\ndtIntraOral=" + id + "\r\ndtIntraOral0=" + id + "\r\n";
        if (WithPanUnit) {
            TDbDeviceConnection pan;
            pan.ModuleName = "MxProbe";
            pan.DeviceID = "PROBEPAN";
            pan.Description = "Pan unit";
            pan.SetSettings("[Settings]\r\nDescription=Pan unit\r\n");
            store->InsertDeviceConnection(pan);
            assignedSlots += "dtPan=" + std::to_string(pan.ConnectionID()) + "\r\n";
        }
        TDbButtonSet buttons;
        buttons.Description = "Surgery";
        for (int i = 0; i < 2; ++i) {
            TDbDeviceCombination combination;
            combination.ModuleName = "MxProbe";
            combination.Settings = assignedSlots;
            store->InsertDeviceCombination(combination);
            buttons.Buttons[static_cast<size_t>(i)] = combination.CombinationID;
        }
        store->InsertButtonSet(buttons);
        TDbAssignment anywhere;
        anywhere.ButtonSetID = buttons.ButtonSetID;
        store->InsertAssignment(anywhere);
    }
    // The stored sensor's settings: its script and, after the form's usual ones, the module keys
    // Keys ("Key=Value" lines ended by CR LF).
    static std::string SensorSettings(const std::string& Script, const std::string& Keys)
    {
        return "[Settings]\r\nDescription=Probe sensor\r\nScript=" + Script +
               "\r\n[MxProbe]\r\nExposureSound=1\r\nXrayTriggerMode=2\r\nDeviceStartMode=0\r\n" + Keys;
    }
    // The stored sensor takes the module keys Keys, the program starts again to take them, and a
    // new patient (LinkId) is opened.
    void RestartWithModuleKeys(const std::string& Keys, const std::string& LinkId)
    {
        {
            const IntfPtr<IO3DbMxSettingsConnection> store =
                StorageOf<IO3DbMxSettingsConnection>(window->Controller());
            ASSERT_TRUE(store);
            sensor_.SetSettings(SensorSettings("state:3", Keys));
            store->UpdateDeviceConnection(sensor_, dpAll);
        }
        RestartProgram();
        OpenNewPatient(LinkId);
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    TMxXRayModuleManager& Modules() { return *Xray().ModuleManager(); }
    std::string ProbeStatus() { return Modules().FindModuleByName("MxProbe")->GetStatusText(); }

    // Triggers Command, runs Body while the modal form it opened is shown, and closes the form
    // with its Exit button unless Body did.
    void WithForm(const std::function<void()>& Command, const std::function<void(TInputFormMx&)>& Body)
    {
        EXPECT_TRUE(WithModalForm(Command, Body)) << "no form was shown";
        EXPECT_FALSE(Xray().HasInputForm());
    }
    void RunXray(TInputFormMx& Form, uint8_t FinalState)
    {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.LastAcquireState() == FinalState; }, std::chrono::seconds(30)))
            << "state " << int(Form.LastAcquireState());
    }

    // Readies the device and triggers the simulated exposure, which delivers the script's next
    // image; waits until Arrived.
    void Expose(TInputFormMx& Form, const std::function<bool()>& Arrived)
    {
        // A device still ready from an earlier form reports no new state.
        if (Modules().GetCurrentAcquireState() != 3) {
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; },
                                           std::chrono::seconds(30)));
        }
        // In simulation the image comes with the simulated exposure of a device ready to expose.
        QAction* trigger = Form.findChild<QAction*>("SimulationTriggerItem");
        ASSERT_TRUE(trigger->isVisible());
        trigger->trigger();
        ASSERT_TRUE(ProcessEventsUntil(Arrived, std::chrono::seconds(30))) << ProbeStatus() << " " << FirstBox();
    }
    // The open patient's stored images, newest first.
    std::vector<TPhotoData*> StoredPhotos() const
    {
        std::vector<TPhotoData*> photos;
        for (int i = 0; i < window->PhotoList()->Count(); ++i) photos.push_back(window->PhotoList()->GetItem(i));
        return photos;
    }
    // The probe's picture: (3x + y) mod 256 with y counted from the top, as the decoder sees it
    // with the picture upright; TurnedLeft: the same turned a quarter to the left.
    static void ExpectProbePicture(const orbenta::testing::TPnm& Picture, int Width, int Height, bool TurnedLeft = false)
    {
        ASSERT_EQ(TurnedLeft ? Height : Width, Picture.Width);
        ASSERT_EQ(TurnedLeft ? Width : Height, Picture.Height);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {Width - 1, 0}, {0, Height - 1}, {20, 10}}) {
            // The pixel (x, y) of the upright picture; turned left, it lies at (y, Width - 1 - x).
            const int px = TurnedLeft ? y : x;
            const int py = TurnedLeft ? Width - 1 - x : y;
            EXPECT_NEAR((3 * x + y) % 256, Picture.At(px, py, 0), 10) << x << "," << y;
        }
    }
    // The same for a DIB (bottom-up rows).
    static orbenta::testing::TPnm PictureOfDib(HGLOBAL Dib)
    {
        const void* dib = GlobalLock(Dib);
        orbenta::testing::TPnm picture;
        picture.Width = DibWidth(dib);
        picture.Height = DibHeight(dib);
        picture.Channels = 1;
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
        const int64_t stride = DibRowBytes(dib);
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) picture.Samples.push_back(bits[(picture.Height - 1 - y) * stride + x]);
        GlobalUnlock(Dib);
        return picture;
    }
    // The probe's picture as a gray JPEG file (64 x 32: whole blocks, so it turns losslessly).
    std::string MakeProbeJpeg()
    {
        std::string pgm = "P5\n64 32\n255\n";
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) pgm += static_cast<char>((3 * x + y) % 256);
        const std::string file = temp.PathOf("probe.pgm");
        orbenta::testing::WriteBytes(file, pgm.data(), pgm.size());
        EXPECT_EQ(0, orbenta::testing::RunTool({"cjpeg", "-quality", "95", "-outfile", file + ".jpg", file}));
        return file + ".jpg";
    }

    // A gray bitmap handed over as a CT driver does through the configuration link.
    void HandOver()
    {
        size_t bytes = 0;
        HGLOBAL dib = DibCreateGrayHandle(48, 32, 8, bytes);
        TConfigLinkImage image;
        image.Data = GlobalLock(dib);
        image.Size = bytes;
        image.PixelSize = 25;
        EXPECT_TRUE(Xray().SaveImage(image));
        GlobalUnlock(dib);
        GlobalFree(dib);
    }

    std::vector<std::string> sounds;

private:
    TProgramSoundOutput previousSound_;
    TDbDeviceConnection sensor_;
};

TEST_F(XrayInputFormTest, TheXrayButtonOpensTheFormForTheOpenPatientAndShowsTheAcquireStates)
{
    StartWorkstation("state:3;state:7;state:0;state:3;state:10;state:1;state:140");
    ASSERT_NE(nullptr, Xray().ModuleManager());
    ASSERT_TRUE(Xray().IsInformAvailable(0));
    ASSERT_TRUE(Xray().IsInformAvailable(1));
    EXPECT_FALSE(Xray().IsInformAvailable(2));

    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 EXPECT_TRUE(Xray().HasInputForm());
                 EXPECT_EQ(0, Modules().GetCurrentInformIndex());
                 const std::string caption = Form.windowTitle().toStdString();
                 EXPECT_EQ(0u, caption.find(GetLangStr(125) + " (SIMULATION) [Probe sensor] - ")) << caption;
                 EXPECT_NE(std::string::npos, caption.find("Berg")) << caption;
                 RunXray(Form, 140);
                 // The sound came with the first 3 and the 3 after idle, not with 7 or 10 that
                 // followed a 3; 140 is idle (12): the hourglass of state 1 is gone.
                 EXPECT_EQ(std::vector<std::string>(2, temp.PathOf("ready.wav")), sounds);
                 EXPECT_NE(Qt::WaitCursor, Form.cursor().shape());
                 EXPECT_EQ(GetLangStr(9), Form.findChild<QPushButton*>("CloseBtn")->text().toStdString());
             });
}

// A binding limited to a group applies to a user whom the system's account database holds in
// that group: the program's user is in its own primary group, so the binding of that group (which
// also names this computer, so it comes first) gives its two-button toolbar; a group the user is
// not in, and one the system does not know, leave the binding for everyone with its one button.
TEST_F(XrayInputFormTest, AGroupBindingAppliesToAMemberOfItsSystemGroup)
{
    StartWindow();
    const std::string plugins = temp.PathOf("plugins");
    fs::create_directories(plugins);
    fs::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
    orbenta::testing::UseXrayModuleFolder(plugins, true);
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(nullptr, user);
    const group* own = ::getgrgid(user->pw_gid);
    ASSERT_NE(nullptr, own);
    const std::string ownGroup = own->gr_name;
    std::string otherGroup;
    {
        std::vector<gid_t> joined(256);
        int count = static_cast<int>(joined.size());
        ASSERT_GE(::getgrouplist(user->pw_name, user->pw_gid, joined.data(), &count), 0);
        joined.resize(static_cast<size_t>(count));
        ::setgrent();
        while (const group* g = ::getgrent())
            if (std::find(joined.begin(), joined.end(), g->gr_gid) == joined.end()) {
                otherGroup = g->gr_name;
                break;
            }
        ::endgrent();
    }
    ASSERT_FALSE(otherGroup.empty()) << "every group of the system holds the test's user";

    TDbAssignment forGroup;
    {
        const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
        ASSERT_TRUE(store);
        TDbDeviceConnection sensor;
        sensor.ModuleName = "MxProbe";
        sensor.DeviceID = "PROBE";
        sensor.Description = "Probe sensor";
        sensor.SetSettings(SensorSettings("state:3", ""));
        store->InsertDeviceConnection(sensor);
        TDbDeviceCombination combination;
        combination.ModuleName = "MxProbe";
        const std::string id = std::to_string(sensor.ConnectionID());
        combination.Settings = "[inform]\r\ndtIntraOral=" + id + "\r\ndtIntraOral0=" + id + "\r\n";
        store->InsertDeviceCombination(combination);
        TDbButtonSet two, one;
        two.Description = "Group toolbar";
        two.Buttons[0] = two.Buttons[1] = combination.CombinationID;
        store->InsertButtonSet(two);
        one.Description = "Everyone's toolbar";
        one.Buttons[0] = combination.CombinationID;
        store->InsertButtonSet(one);
        TDbAssignment anywhere;
        anywhere.ButtonSetID = one.ButtonSetID;
        store->InsertAssignment(anywhere);
        forGroup.ButtonSetID = two.ButtonSetID;
        forGroup.ComputerID = forGroup.ComputerName = core->GetSessionData()->GetEffectiveComputerName();
        forGroup.GroupID = forGroup.GroupName = ownGroup;
        store->InsertAssignment(forGroup);
    }
    struct TCase {
        std::string Group;
        bool GroupToolbar;
    };
    const TCase cases[] = {{ownGroup, true}, {otherGroup, false}, {"cn=X-ray users,ou=Groups,dc=example,dc=com", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Group);
        {
            const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
            forGroup.GroupID = forGroup.GroupName = c.Group;
            store->UpdateAssignment(forGroup);
        }
        RestartProgram();
        OpenNewPatient("G-" + std::to_string(&c - cases));
        ASSERT_NE(nullptr, Xray().ModuleManager());
        EXPECT_TRUE(Xray().IsInformAvailable(0)) << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(c.GroupToolbar, Xray().IsInformAvailable(1));
    }
}

// In simulation the ready device waits for the simulated exposure: the form names the command
// that gives it while the device is ready, and a simulation folder without images is named when
// the exposure finds nothing in it.
TEST_F(XrayInputFormTest, InSimulationTheFormSaysWhatTheExposureNeeds)
{
    StartWorkstation("state:3;simfile;state:0");
    const std::string folder = SimulationFolderOf(temp.PathOf("plugins") + "/MxProbe.so");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 auto* hint = Form.findChild<QLabel*>("SimulationHintLabel");
                 ASSERT_NE(nullptr, hint);
                 EXPECT_FALSE(hint->isVisible());
                 Form.findChild<QAction*>("XrayNormalItem")->trigger();
                 ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; },
                                                std::chrono::seconds(30)));
                 EXPECT_TRUE(hint->isVisible());
                 EXPECT_NE(std::string::npos, hint->text().toStdString().find("Simulation trigger")) << hint->text().toStdString();
                 EXPECT_NE(std::string::npos, hint->text().toStdString().find("F8")) << hint->text().toStdString();
                 Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
                 ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30))) << ProbeStatus();
                 EXPECT_NE(std::string::npos, boxes.front().find(folder)) << boxes.front();
                 EXPECT_FALSE(Form.IsImageShown());
             });
}

// Tools > X-ray settings opens the hardware dialog on the configuration in the database, and the
// manager starts again on what is stored when it closes.
// A workstation that no binding reaches (a first toolbar made, but bound nowhere) hears why: the
// input form says so, F12 says so, and its button leads to the X-ray settings.
TEST_F(XrayInputFormTest, WithoutADeviceTheFormSaysSoAndLeadsToTheXraySettings)
{
    StartWindow();
    OpenNewPatient("X-9");
    ASSERT_FALSE(Xray().IsInformAvailable(0));
    bool settingsShown = false;
    // The settings come up once the form is gone: answered by a look every few milliseconds.
    QTimer settingsAnswer;
    settingsAnswer.setInterval(20);
    QObject::connect(&settingsAnswer, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget()); dialog && !settingsShown) {
            settingsShown = true;
            QTimer::singleShot(0, dialog, [dialog] { dialog->CloseBtn->click(); });
        }
    });
    settingsAnswer.start();
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 auto* banner = Form.findChild<QWidget*>("NoDeviceBanner");
                 ASSERT_NE(nullptr, banner);
                 EXPECT_TRUE(banner->isVisible());
                 EXPECT_EQ("No X-ray device is set up for this workstation",
                           Form.findChild<QLabel*>("NoDeviceLabel")->text().toStdString());
                 boxes.clear();
                 Form.findChild<QAction*>("XrayNormalItem")->trigger();
                 EXPECT_EQ(std::vector<std::string>{"No X-ray device is set up for this workstation"}, boxes);
                 Form.findChild<QPushButton*>("XraySettingsBtn")->click();
             });
    ProcessEventsUntil([&] { return settingsShown; }, std::chrono::seconds(30));
    EXPECT_TRUE(settingsShown);
}

TEST_F(XrayInputFormTest, TheXraySettingsItemEditsTheStoredConfigurationAndReadsItAgain)
{
    StartWorkstation("state:3");
    ASSERT_TRUE(Xray().IsInformAvailable(1));
    std::vector<std::string> listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        for (const TCfgDeviceConnection* connection : dialog->Connections->AllConnections())
            listed.push_back(connection->ModuleName + "/" + connection->DeviceID);
        // Meanwhile the second button loses its combination in the database.
        const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
        TDbButtonSets sets;
        store->GetButtonSets(sets);
        ASSERT_EQ(1, sets.GetCount());
        TDbButtonSet buttons;
        ASSERT_TRUE(store->LoadButtonSet(sets.GetItem(0).ButtonSetID, buttons));
        buttons.Buttons[1] = 0;
        store->UpdateButtonSet(buttons);
        dialog->CloseBtn->click();
    });
    Item("CfgXraySettingsItem")->trigger();
    EXPECT_EQ(std::vector<std::string>{"MxProbe/PROBE"}, listed);
    EXPECT_TRUE(Xray().IsInformAvailable(0));
    EXPECT_FALSE(Xray().IsInformAvailable(1)) << "the configuration was not read again";
    EXPECT_FALSE(Item("NewPhoto2Btn")->isVisible());
}

// A module library put into the module folder while the hardware dialog is open is found once it
// closes: the buttons whose combinations name it are X-ray buttons again.
TEST_F(XrayInputFormTest, AModuleInstalledWhileTheHardwareDialogIsOpenIsFoundWhenItCloses)
{
    StartWorkstation("state:3");
    ASSERT_TRUE(Xray().IsInformAvailable(0));
    const std::string module = temp.PathOf("plugins") + "/MxProbe.so";
    fs::rename(module, temp.PathOf("MxProbe.so"));
    RestartProgram();
    OpenNewPatient("X-2");
    ASSERT_FALSE(Xray().IsInformAvailable(0)) << "the program started without the module";
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        fs::rename(temp.PathOf("MxProbe.so"), module);
        dialog->CloseBtn->click();
    });
    Item("CfgXraySettingsItem")->trigger();
    EXPECT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    EXPECT_TRUE(Item("NewPhoto1Btn")->isVisible());
}

// A module the program has never loaded (no device of it is stored yet) offers its connection
// types in the hardware dialog's list of new connections, and the first device of it is stored.
TEST_F(XrayInputFormTest, AFirstDeviceOfAModuleNeverLoadedIsAddedInTheHardwareDialog)
{
    StartWindow();
    const std::string plugins = temp.PathOf("plugins");
    fs::create_directories(plugins);
    fs::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
    orbenta::testing::UseXrayModuleFolder(plugins, false);
    RestartProgram();
    std::vector<int> offered;  // the connection types listed under each module
    std::vector<std::string> stored;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->Pages->setCurrentIndex(0);
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TAddDeviceConnectionForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            for (int i = 0; i < form->Tree->topLevelItemCount(); ++i) offered.push_back(form->Tree->topLevelItem(i)->childCount());
            if (!offered.empty() && offered[0] > 0) form->Tree->setCurrentItem(form->Tree->topLevelItem(0)->child(0));
            form->findChild<QPushButton*>("OKBtn")->click();
        });
        dialog->Connections->NewBtn->click();
        for (const TCfgDeviceConnection* connection : dialog->Connections->AllConnections())
            stored.push_back(connection->ModuleName);
        dialog->CloseBtn->click();
    });
    Item("CfgXraySettingsItem")->trigger();
    ASSERT_EQ(1u, offered.size()) << FirstBox();
    EXPECT_LT(0, offered[0]);
    EXPECT_EQ(std::vector<std::string>{"MxProbe"}, stored);
    // isql-fb: the row is stored.
    const std::vector<std::string> rows = Rows("select MODULENAME from MXDEVICECONNECTION;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("MxProbe", Trim(rows[0]));
}

// A combination given to the third button of the toolbar on the dialog's toolbars page is the
// main window's third X-ray button once the dialog closes, and it opens the form on that
// configuration.
TEST_F(XrayInputFormTest, AButtonGivenOnTheToolbarsPageIsAnXrayButtonAfterTheDialog)
{
    StartWorkstation("state:3");
    ASSERT_FALSE(Xray().IsInformAvailable(2));
    ASSERT_FALSE(Item("NewPhoto3Btn")->isVisible());
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->Pages->setCurrentIndex(2);
        TDeviceButtonSetsFrame& page = *dialog->ButtonSets;
        const QList<QTreeWidgetItem*> toolbar = page.List->findItems("Surgery", Qt::MatchExactly, 2);
        ASSERT_EQ(1, toolbar.size());
        page.List->setCurrentItem(toolbar.front());
        TDropDownCombo& third = *page.InformComboBoxes[2];
        third.showPopup();
        const int index = third.findText("Probe sensor");
        third.hidePopup();
        ASSERT_LT(0, index);
        third.setCurrentIndex(index);
        emit third.activated(index);
        page.SaveBtn->click();
        saved = page.EditState() == TConfigListFrame::esSelected;
        dialog->CloseBtn->click();
    });
    Item("CfgXraySettingsItem")->trigger();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(Xray().IsInformAvailable(2));
    EXPECT_TRUE(Item("NewPhoto3Btn")->isVisible());
    WithForm([&] { Item("NewPhoto3Btn")->trigger(); },
             [&](TInputFormMx&) { EXPECT_EQ(2, Modules().GetCurrentInformIndex()); });
}

// Tools > Configure of a profile with one device opens that device's own dialog; with the option
// that disables digital X-ray it only says so.
TEST_F(XrayInputFormTest, ConfigureOpensTheOneDevicesOwnDialogUnlessDigitalXrayIsDisabled)
{
    StartWorkstation("state:0");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 QAction* configure = Form.findChild<QAction*>("ConfigureItem");
                 ASSERT_NE(nullptr, configure);
                 EXPECT_EQ(GetLangStr(296) + "...", configure->text().toStdString());
                 std::string shown;
                 EXPECT_TRUE(WithModalForm<QDialog>([&] { configure->trigger(); },
                                                    [&](QDialog& Dialog) { shown = Dialog.objectName().toStdString(); },
                                                    "CancelBtn"));
                 EXPECT_EQ("DevInstCfgDlg", shown);
             });
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    {
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        user->WriteBool("Options", "DisableDigitalXray", true);
        user->UpdateFile();
    }
    RestartProgram();
    OpenNewPatient("X-2");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 bool dialog = false;
                 QTimer::singleShot(0, [&] {
                     QWidget* shown = QApplication::activeModalWidget();
                     dialog = shown != &Form;
                     if (auto* other = qobject_cast<QDialog*>(shown); other != nullptr && dialog) other->reject();
                 });
                 Form.findChild<QAction*>("ConfigureItem")->trigger();
                 EXPECT_FALSE(dialog);
             });
    EXPECT_EQ(std::vector<std::string>{GetLangStr(1439)}, boxes);
}

// With a sensor and a pan unit, Tools > Configure lists both devices with their categories (the
// only intra-oral position without a number); a device configured from the list shows its new description, the list
// follows the manager's devices and empties when editing has to end, and OK stores the profile in
// the computer's settings.
TEST_F(XrayInputFormTest, ConfigureListsTheProfilesDevicesWithTheirCategories)
{
    StartWorkstation("state:0", true);
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 bool listed = WithModalForm<TInformDevCfgDlg>(
                     [&] { Form.findChild<QAction*>("ConfigureItem")->trigger(); },
                     [&](TInformDevCfgDlg& Dialog) {
                         EXPECT_EQ(GetLangStr(1486), Dialog.windowTitle().toStdString());
                         QTreeWidget& list = *Dialog.vtInstances;
                         const auto rows = [&] {
                             std::vector<std::string> texts;
                             for (int i = 0; i < list.topLevelItemCount(); ++i)
                                 texts.push_back(list.topLevelItem(i)->text(0).toStdString() + " | " +
                                                 list.topLevelItem(i)->text(1).toStdString() + " | " +
                                                 list.topLevelItem(i)->text(2).toStdString());
                             return texts;
                         };
                         const std::string module = Modules().FindModuleByName("MxProbe")->GetModuleDescription();
                         EXPECT_EQ((std::vector<std::string>{module + ": PROBE | Probe sensor | INTRA",
                                                             module + ": PROBEPAN | Pan unit | OPG, RSP, TMJ"}),
                                   rows());

                         // The sensor's own dialog, confirmed with a new description.
                         list.setCurrentItem(list.topLevelItem(0));
                         EXPECT_TRUE(WithModalForm<QDialog>(
                             [&] { Dialog.bnConfigure->click(); },
                             [&](QDialog& Device) {
                                 ASSERT_EQ("DevInstCfgDlg", Device.objectName().toStdString());
                                 Device.findChild<QLineEdit*>("ed_Instancedescription")->setText("Room 2");
                                 Device.findChild<QPushButton*>("OKBtn")->click();
                             },
                             "CancelBtn"));
                         EXPECT_EQ(module + ": PROBE | Room 2 | INTRA", rows().at(0));

                         // A module takes the pan unit out of the profile: the list follows.
                         TXrayDeviceArray devices{};
                         devices[0] = *Modules().GetInformDevice(TXrayDeviceCategory::dtIntraOral);
                         TIntraOralDeviceArray intraOral{devices[0].Instance, nullptr, nullptr, nullptr};
                         Modules().SetInformDevices(devices, intraOral);
                         EXPECT_EQ(std::vector<std::string>{module + ": PROBE | Room 2 | INTRA"}, rows());

                         Modules().CloseConfigDialogs();
                         EXPECT_EQ(0, list.topLevelItemCount());
                         Dialog.OKBtn->click();
                         EXPECT_FALSE(Dialog.isVisible());
                     },
                     "CancelBtn");
                 EXPECT_TRUE(listed);
             });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
    const std::string section = InformSectionName(0);
    EXPECT_FALSE(computer->ReadString(section, "dtIntraOral0", "").empty()) << section;
    EXPECT_TRUE(computer->ReadString(section, "dtPan", "").empty()) << section;
}

// The Help button of the device list that Tools > Configure opens shows the program's help.
TEST_F(XrayInputFormTest, TheDeviceListsHelpButtonShowsTheProgramsHelp)
{
    StartWorkstation("state:0", true);
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 bool shown = false;
                 EXPECT_TRUE(WithModalForm<TInformDevCfgDlg>(
                     [&] { Form.findChild<QAction*>("ConfigureItem")->trigger(); },
                     [&](TInformDevCfgDlg& Dialog) {
                         ASSERT_TRUE(Dialog.HelpBtn->isEnabled());
                         Dialog.HelpBtn->click();
                         for (QWidget* widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == "HelpWindow") {
                                 shown = shown || widget->isVisible();
                                 widget->close();
                             }
                     },
                     "CancelBtn"));
                 EXPECT_TRUE(shown);
             });
}

TEST_F(XrayInputFormTest, ClosingAsksOnlyWhileImagesWaitInTheList)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    // No images: the form closes without a question.
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.isVisible());
             });
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    // An image on display asks whether to stop without saving it; Yes returns to the chart.
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Expose(Form, [&] { return Form.IsImageShown(); });
                 answers = {mrCancel, mrYes};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_TRUE(Form.IsImageShown());
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.IsImageShown());
                 EXPECT_TRUE(Form.isVisible());
             });
    EXPECT_EQ(std::vector<std::string>(2, GetLangStr(390)), boxes);
    boxes.clear();

    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 Expose(Form, [&] { return Form.MultiImageCount() == 1; });
                 answers = {mrNo};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_TRUE(Form.isVisible());
                 answers = {mrYes};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.isVisible());
             });
    EXPECT_EQ(std::vector<std::string>(2, GetLangStr(744)), boxes);
}

// The window's own close (its title bar button) asks once about an unsaved image and closes on
// Yes, as it stays on Cancel.
TEST_F(XrayInputFormTest, ClosingTheWindowWithAnUnsavedImageAsksOnce)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Expose(Form, [&] { return Form.IsImageShown(); });
                 answers = {mrCancel};
                 Form.close();
                 EXPECT_TRUE(Form.isVisible());
                 EXPECT_TRUE(Form.IsImageShown());
                 EXPECT_EQ(std::vector<std::string>{GetLangStr(390)}, boxes);
                 boxes.clear();
                 answers = {mrYes};
                 Form.close();
                 EXPECT_FALSE(Form.isVisible());
             });
    EXPECT_EQ(std::vector<std::string>{GetLangStr(390)}, boxes);
    EXPECT_TRUE(StoredPhotos().empty());
}

// While the form is open the patient it was opened for stays the window's: a practice program's
// openpat and closepat are refused (it may send them again), and the image is stored and shown
// under that patient. After the form closed, the link opens the other patient.
TEST_F(XrayInputFormTest, APatientLinkWhileTheFormIsOpenLeavesThePatientToTheForm)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    const std::string first = window->CurrentPatient().PatientID;
    const std::string other = OpenNewPatient("X-2");
    int32_t result = 0;
    std::string answer;
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=openpat|100~X-1", false, result, answer));
    ASSERT_EQ(first, window->CurrentPatient().PatientID);
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=openpat|100~X-2", false, result, answer));
                 EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=closepat", false, result, answer));
                 ASSERT_TRUE(window->IsPatientOpen());
                 EXPECT_EQ(first, window->CurrentPatient().PatientID);
                 Expose(Form, [&] { return Form.IsImageShown(); });
                 Form.findChild<QPushButton*>("InsertBtn")->click();
                 EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
             });
    ASSERT_EQ(first, window->CurrentPatient().PatientID);
    ASSERT_EQ(1u, StoredPhotos().size()) << FirstBox();
    EXPECT_EQ(first, StoredPhotos()[0]->PatientId);
    EXPECT_TRUE(window->ExecuteLinkCommand("%OBCMD%=openpat|100~X-2", false, result, answer));
    EXPECT_EQ(other, window->CurrentPatient().PatientID);
    // isql-fb: the row is the first patient's alone.
    EXPECT_EQ(1u, Rows("select IMAGEID from IMAGE where PATIENTID = " + UnpadIdKey(first) + ";").size());
    EXPECT_TRUE(Rows("select IMAGEID from IMAGE where PATIENTID = " + UnpadIdKey(other) + ";").empty());
}

TEST_F(XrayInputFormTest, AChangedSessionRefusesTheXrayCommand)
{
    StartWorkstation("state:3;state:0");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Xray().SessionChanged();
                 Form.findChild<QAction*>("XrayNormalItem")->trigger();
                 EXPECT_EQ(std::vector<std::string>{GetLangStr(1916)}, boxes);
                 // Nothing was started: no state came in the time a start takes.
                 ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(500));
                 EXPECT_EQ(0, Form.LastAcquireState());
                 EXPECT_TRUE(sounds.empty());
             });
    // The closed form let the main window handle the change once.
    EXPECT_FALSE(Modules().SessionChanged);
}

TEST_F(XrayInputFormTest, ANegativeConfigurationSelectsTheFirst)
{
    StartWorkstation("state:0");
    WithForm([&] { Item("Acquire2Item")->trigger(); },
             [&](TInputFormMx& Form) { EXPECT_EQ("InputFormMx2", Form.objectName().toStdString()); });
    EXPECT_EQ(1, Modules().GetCurrentInformIndex());
    WithForm([&] { Xray().ShowInputForm(0, -1); },
             [&](TInputFormMx& Form) {
                 EXPECT_EQ(0, Modules().GetCurrentInformIndex());
                 EXPECT_EQ("InputFormMx1", Form.objectName().toStdString());
             });
}

TEST_F(XrayInputFormTest, APatientChangeReachesEachModuleOnce)
{
    StartWorkstation("state:0");
    // Both buttons use the one MxProbe module: opening the patient told it once.
    EXPECT_EQ("delivered=0 dropped=0 patients opened=1 closed=0", ProbeStatus());
    ASSERT_TRUE(window->ClosePatient(false));
    EXPECT_EQ("delivered=0 dropped=0 patients opened=1 closed=1", ProbeStatus());
    // Without an open patient the X-ray button opens nothing.
    Xray().ShowInputForm(0, 0);
    EXPECT_FALSE(Xray().HasInputForm());
}

// The main road: the sensor's image is shown upright, a date that is no date stops the save, and
// the saved image is in the patient's thumbnails and in the database as a JPEG that djpeg shows
// upright.
TEST_F(XrayInputFormTest, ADeliveredImageIsShownAndStoredUprightForThePatient)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    const std::string patient = window->CurrentPatient().PatientID;
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 EXPECT_FALSE(Form.findChild<QPushButton*>("InsertBtn")->isEnabled());
                 Expose(Form, [&] { return Form.IsImageShown(); });
                 ExpectProbePicture(PictureOfDib(Form.ShownDib()), 64, 32);
                 EXPECT_DOUBLE_EQ(20, Form.CurrentPhoto().Display.XMuPerD);
                 QPushButton* insert = Form.findChild<QPushButton*>("InsertBtn");
                 ASSERT_TRUE(insert->isEnabled());

                 Form.findChild<QLineEdit*>("DateEdit")->setText("no date");
                 insert->click();
                 EXPECT_EQ(std::vector<std::string>{GetLangStr(196) + ": no date"}, boxes);
                 EXPECT_TRUE(Form.IsImageShown());
                 EXPECT_TRUE(StoredPhotos().empty());

                 Form.findChild<QLineEdit*>("DateEdit")->clear();
                 Form.findChild<QPlainTextEdit*>("ImageNotes")->setPlainText("first molar");
                 insert->click();
                 EXPECT_EQ(1, Form.SavedCount());
                 EXPECT_EQ("1", Form.findChild<QLabel*>("SavedValueLabel")->text().toStdString());
                 EXPECT_FALSE(Form.IsImageShown());
                 EXPECT_FALSE(insert->isEnabled());
                 EXPECT_TRUE(Form.findChild<QPlainTextEdit*>("ImageNotes")->toPlainText().isEmpty());
             });
    const std::vector<TPhotoData*> photos = StoredPhotos();
    ASSERT_EQ(1u, photos.size()) << FirstBox();
    EXPECT_EQ("first molar", Trim(photos[0]->Notes));
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*photos[0], kind);
    ASSERT_EQ(StoredFormatJpeg, kind);
    ExpectProbePicture(Djpeg(bytes), 64, 32);

    // Never into the program's current folder: the program's keeper has its own.
    EXPECT_FALSE(fs::exists("$LastImage.bmp"));

    // isql-fb: the row holds the JPEG with the upright-rows and JPEG bits and the sensor's pixel size.
    const std::vector<std::string> rows =
        Rows("select IMAGEFMT, bin_and(FLAGS, 8200), XMUPERD from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("1|8200|20")) << rows[0];
}

// A file image: on the single road it is stored from its pixels (coded anew), on the multi-image
// road as the file it arrived as; a list entry turned a quarter is stored turned, losslessly.
TEST_F(XrayInputFormTest, AFileImageKeepsItsFileFormOnlyOnTheMultiImageRoad)
{
    const std::string jpeg = MakeProbeJpeg();
    StartWorkstation("state:3;file:" + jpeg + ";state:3;file:" + jpeg + ";state:3;file:" + jpeg + ";state:0");
    const std::vector<uint8_t> fileBytes = orbenta::testing::ReadBytes(jpeg);
    const std::string file(fileBytes.begin(), fileBytes.end());
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 Expose(Form, [&] { return Form.IsImageShown(); });
                 ExpectProbePicture(PictureOfDib(Form.ShownDib()), 64, 32);
                 Form.findChild<QPushButton*>("InsertBtn")->click();
                 ASSERT_EQ(1, Form.SavedCount()) << FirstBox();

                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 Expose(Form, [&] { return Form.MultiImageCount() == 1; });
                 auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
                 ASSERT_NE(nullptr, list->GetItem(0)->Thumbnail);
                 EXPECT_EQ("Img-1", list->GetItem(0)->ImageId);
                 EXPECT_FALSE(Form.IsImageShown());
                 list->SetItemIndex(0);
                 ASSERT_TRUE(Form.IsImageShown());
                 Form.findChild<QPushButton*>("InsertBtn")->click();
                 ASSERT_EQ(2, Form.SavedCount()) << FirstBox();
                 EXPECT_EQ(0, Form.MultiImageCount());

                 Expose(Form, [&] { return Form.MultiImageCount() == 1; });
                 list->SetItemIndex(0);
                 Form.findChild<QAction*>("Rot90Item")->trigger();
                 ExpectProbePicture(PictureOfDib(Form.ShownDib()), 64, 32, true);
                 Form.findChild<QAction*>("SaveItem")->trigger();
                 ASSERT_EQ(3, Form.SavedCount()) << FirstBox();
             });
    const std::vector<TPhotoData*> photos = StoredPhotos();
    ASSERT_EQ(3u, photos.size());
    std::vector<std::string> stored;
    for (TPhotoData* photo : photos) {
        int32_t kind = 0;
        stored.push_back(StoredBytes(*photo, kind));
        EXPECT_EQ(StoredFormatJpeg, kind);
        EXPECT_EQ(0x2008u, photo->Flags & 0x2008u);
    }
    // Newest first: the turned entry, the entry as it came, the image of the single road.
    ExpectProbePicture(Djpeg(stored[0]), 64, 32, true);
    EXPECT_EQ(file, stored[1]);
    EXPECT_NE(file, stored[2]);
    ExpectProbePicture(Djpeg(stored[2]), 64, 32);
}

// A record without the display fields keeps the neutral display; an occlusal image has no tooth
// position; on the multi-image road the horizontal pixel size serves both axes.
TEST_F(XrayInputFormTest, TheRecordRulesOfAListEntry)
{
    StartWorkstation("state:0");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 const auto deliver = [&](int32_t Size, uint8_t Category) {
                     TMxImageRecord record;
                     MxInitImageRecord(record);
                     record.Size = Size;
                     record.Format = MxFormatDib;
                     HGLOBAL dib = nullptr;
                     size_t bytes = 0;
                     dib = DibCreateGrayHandle(16, 8, 8, bytes);
                     record.Memory = MxBlockCopyOfGlobal(dib);
                     GlobalFree(dib);
                     record.Category = Category;
                     MxSetText(record.ToothPosition, "11 12");
                     record.PixelSizeX = 40;
                     record.PixelSizeY = 80;
                     record.Shadow = 0.3;
                     record.Highlight = 0.7;
                     record.Gamma = 2;
                     Form.NewImage(nullptr, record);
                     EXPECT_EQ(nullptr, record.Memory);
                 };
                 deliver(MxImageRecordBaseSize, 0);
                 deliver(sizeof(TMxImageRecord), 5);
                 auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
                 ASSERT_EQ(2, list->Count());
                 const TPhotoData& bare = *list->GetItem(0);
                 EXPECT_EQ("11 12", bare.ToothCodes);
                 EXPECT_DOUBLE_EQ(1.0, bare.Display.Highlight);
                 EXPECT_DOUBLE_EQ(0, bare.Display.Shadow);
                 EXPECT_DOUBLE_EQ(0, bare.Display.Gamma);
                 EXPECT_DOUBLE_EQ(40, bare.Display.YMuPerD);
                 const TPhotoData& occlusal = *list->GetItem(1);
                 EXPECT_EQ("", occlusal.ToothCodes);
                 EXPECT_DOUBLE_EQ(0.7, occlusal.Display.Highlight);
                 EXPECT_EQ("Img-2", occlusal.ImageId);
                 // Deleting the entries (Yes) leaves the list empty and the chart shown.
                 answers = {mrYes, mrYes};
                 for (int i = 0; i < 2; ++i) {
                     list->SetItemIndex(0);
                     Form.findChild<QPushButton*>("DeleteMiBtn")->click();
                 }
                 EXPECT_EQ(0, Form.MultiImageCount());
                 EXPECT_FALSE(Form.IsImageShown());
             });
    EXPECT_TRUE(StoredPhotos().empty());
}

// With auto-save on, the entries handed to the form (as the folder import does) are stored one
// after the other until the list is empty; the foot pedal's second button saves too, and an image
// handed over through the configuration link goes to the open form, else straight to the store.
TEST_F(XrayInputFormTest, AutoSaveStoresEveryWaitingEntry)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 Form.findChild<QAction*>("AutoSaveEnabledItem")->trigger();
                 for (int i = 0; i < 3; ++i) {
                     size_t bytes = 0;
                     HGLOBAL dib = DibCreateGrayHandle(48, 32, 8, bytes);
                     EXPECT_TRUE(Xray().AddImageToInputForm(dib, MxFormatDib, "", Now()));
                     EXPECT_EQ(nullptr, dib);
                 }
                 ASSERT_TRUE(ProcessEventsUntil([&] { return Form.SavedCount() == 3; }, std::chrono::seconds(30)))
                     << Form.SavedCount() << " " << FirstBox();
                 EXPECT_EQ(0, Form.MultiImageCount());

                 Form.findChild<QAction*>("AutoSaveEnabledItem")->trigger();
                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 // An image handed over through the configuration link while the form is open
                 // arrives as a delivered one.
                 HandOver();
                 EXPECT_TRUE(Form.IsImageShown());
                 EXPECT_EQ(3, Form.SavedCount());
                 Form.findChild<QAction*>("FootpedalEnabledItem")->trigger();
                 Form.FootPedal(2);
                 EXPECT_EQ(4, Form.SavedCount());
             });
    EXPECT_EQ(4u, StoredPhotos().size());
    // Without a form it is stored at once.
    HandOver();
    EXPECT_EQ(5u, StoredPhotos().size());
}

// A file of the direct import folder handed to the open form leaves the folder once the form has
// it: saved there it is stored once, for the form's patient, and the next direct import finds
// nothing to store again. isql-fb counts the stored images.
TEST_F(XrayInputFormTest, ADirectImportFileHandedToTheFormIsStoredOnceAndLeavesTheFolder)
{
    StartWorkstation("state:3");
    // The program's own folder in automatic mode, as the direct import button's menu sets it.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->accept();
    });
    Item("ImportFilesSetPathItem")->trigger();
    Item("ImportFilesAutomaticItem")->trigger();
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    ASSERT_TRUE(fs::is_directory(folder)) << FirstBox();
    const std::string patient = window->CurrentPatient().PatientID;
    // Yes to every question, also the form's before an entry not saved is given up.
    answer = mrYes;
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 const std::string scan = MakeBitmap(folder + "/scan.bmp");
                 ASSERT_TRUE(ProcessEventsUntil([&] { return Form.MultiImageCount() == 1; }, std::chrono::seconds(30)))
                     << FirstBox();
                 ASSERT_TRUE(ProcessEventsUntil([&] { return !fs::exists(scan); }, std::chrono::seconds(10)))
                     << "the form has the image: the file goes";
                 auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
                 list->SetItemIndex(0);
                 ASSERT_TRUE(Form.IsImageShown());
                 Form.findChild<QPushButton*>("InsertBtn")->click();
                 ASSERT_EQ(1, Form.SavedCount()) << FirstBox();
             });
    ASSERT_EQ(1u, StoredPhotos().size());
    // The button imports what the folder holds: nothing is left of the scan.
    Item("DirectImportBtn")->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window->Components().DirectImport().Importing(); },
                                   std::chrono::seconds(10)));
    QTest::qWait(300);
    EXPECT_EQ(1u, StoredPhotos().size());
    // One image in the whole database, the form's patient's.
    EXPECT_EQ(std::vector<std::string>{UnpadIdKey(patient)}, Rows("select PATIENTID from IMAGE;"));
}

// A colour photograph handed to the form with tooth positions is stored as a colour image (its
// tooth codes kept), a grey image at the same teeth as an X-ray of their pocket, and the statistics
// of the main menu count them so.
TEST_F(XrayInputFormTest, APhotographAtToothPositionsIsStoredAndCountedAsAColourImage)
{
    StartWorkstation("state:3");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QAction*>("MultiImageItem")->trigger();
                 size_t bytes = 0;
                 HGLOBAL photo = DibCreateHandle(48, 32, 24, 0, bytes);
                 {
                     auto* pixels = static_cast<uint8_t*>(GlobalLock(photo)) + sizeof(TBitmapInfoHeader);
                     for (size_t i = 0; i + sizeof(TBitmapInfoHeader) < bytes; ++i) pixels[i] = uint8_t(40 + 70 * (i % 3));
                     GlobalUnlock(photo);
                 }
                 HGLOBAL xray = DibCreateGrayHandle(48, 32, 8, bytes);
                 ASSERT_TRUE(Xray().AddImageToInputForm(photo, MxFormatDib, "11 12", Now()));
                 ASSERT_TRUE(Xray().AddImageToInputForm(xray, MxFormatDib, "11 12", Now()));
                 auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
                 for (int saved = 1; saved <= 2; ++saved) {
                     list->SetItemIndex(0);
                     Form.findChild<QPushButton*>("InsertBtn")->click();
                     ASSERT_EQ(saved, Form.SavedCount()) << FirstBox();
                 }
             });
    std::vector<std::string> counts;
    OnNextModal<QDialog>([&](QDialog& Dialog) {
        ASSERT_EQ("StatisticsForm", Dialog.objectName().toStdString());
        const auto text = [&](const char* Name) { return Dialog.findChild<QLineEdit*>(Name)->text().toStdString(); };
        ASSERT_TRUE(ProcessEventsUntil([&] { return !text("PatDocEdit").empty(); }, std::chrono::seconds(10)));
        for (const char* name : {"TotalPhotoEdit", "PhotoXrEdit", "PhotoIoEdit", "PatXrEdit", "PatIoEdit"})
            counts.push_back(text(name));
    });
    Item("StatisticsItem")->trigger();
    EXPECT_EQ((std::vector<std::string>{"2", "1", "1", "1", "1"}), counts) << FirstBox();
    EXPECT_EQ((std::vector<std::string>{"449|11 12", "10000|11 12"}),
              Rows("select POCKETINDEX || '|' || TOOTHCODES from IMAGE order by POCKETINDEX;"));
}

// The clipboard and a dropped file bring images to the single-image road; copying puts the shown
// image on the clipboard.
TEST_F(XrayInputFormTest, PastedAndDroppedImagesAreShownAndCopiedBack)
{
    StartWorkstation("state:0");
    const std::string bitmap = MakeBitmap(temp.PathOf("dropped.bmp"));
    QGuiApplication::clipboard()->clear();
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 QAction* paste = Form.findChild<QAction*>("PasteItem");
                 EXPECT_FALSE(paste->isEnabled());
                 QImage picture(40, 20, QImage::Format_Grayscale8);
                 for (int y = 0; y < 20; ++y)
                     for (int x = 0; x < 40; ++x) picture.scanLine(y)[x] = static_cast<uchar>(3 * x + y);
                 QGuiApplication::clipboard()->setImage(picture);
                 ASSERT_TRUE(ProcessEventsUntil([&] { return paste->isEnabled(); }, std::chrono::seconds(5)));
                 paste->trigger();
                 ASSERT_TRUE(Form.IsImageShown()) << FirstBox();
                 const orbenta::testing::TPnm pasted = PictureOfDib(Form.ShownDib());
                 ASSERT_EQ(40, pasted.Width);
                 EXPECT_EQ(3 * 39 + 0, pasted.At(39, 0, 0));
                 EXPECT_EQ(19, pasted.At(0, 19, 0));

                 // The drop of one file replaces the pasted image by the file's.
                 auto* data = new QMimeData;
                 data->setUrls({QUrl::fromLocalFile(QString::fromStdString(bitmap))});
                 QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(&Form, &enter);
                 EXPECT_TRUE(enter.isAccepted());
                 QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(&Form, &drop);
                 EXPECT_TRUE(drop.isAccepted());
                 delete data;
                 const void* dib = GlobalLock(Form.ShownDib());
                 EXPECT_EQ(30, DibHeight(dib)) << FirstBox();
                 GlobalUnlock(Form.ShownDib());

                 QGuiApplication::clipboard()->clear();
                 Form.findChild<QAction*>("CopyItem")->trigger();
                 const QImage copied = QGuiApplication::clipboard()->image();
                 EXPECT_EQ(QSize(40, 30), copied.size());
                 // The gradient runs from black at the top to white at the bottom.
                 EXPECT_LT(qGray(copied.pixel(0, 0)), qGray(copied.pixel(0, 29)));
                 // Stopping without saving returns to the chart.
                 answers = {mrYes};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.IsImageShown());
             });
    EXPECT_TRUE(StoredPhotos().empty());
}

// What the probe's sensor offers sets the form's options; an option the user changes is kept by
// the configuration for the next form.
TEST_F(XrayInputFormTest, TheProbesCapabilitiesSetTheOptionsAndAChangedOneIsKept)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 // Auto acquire is supported and on by default; the multi-image list and auto save
                 // are offered, off by default.
                 QAction* autoAcquire = Form.findChild<QAction*>("AutoAcquireItem");
                 EXPECT_TRUE(autoAcquire->isVisible());
                 EXPECT_TRUE(autoAcquire->isChecked());
                 EXPECT_TRUE(Form.findChild<QAction*>("MultiImageItem")->isVisible());
                 EXPECT_FALSE(Form.findChild<QAction*>("MultiImageItem")->isChecked());
                 EXPECT_TRUE(Form.findChild<QAction*>("AutoSaveEnabledItem")->isVisible());
                 EXPECT_FALSE(Form.findChild<QAction*>("AutoSaveEnabledItem")->isChecked());
                 // No quick or multiple X-ray, no brightness offset, no intra-oral sensor choice.
                 EXPECT_FALSE(Form.findChild<QAction*>("XrayQuickBtn")->isVisible());
                 EXPECT_FALSE(Form.findChild<QAction*>("ViewBrOffsetItem")->isVisible());
                 EXPECT_FALSE(Form.findChild<QAction*>("SelSensor1Btn")->isVisible());
                 // The sensor (device number 0) has its instance button; the box lists it.
                 QAction* instance = Form.findChild<QAction*>("TbInst1");
                 EXPECT_TRUE(instance->isVisible());
                 auto* devices = Form.findChild<QComboBox*>("cbDevices");
                 ASSERT_EQ(1, devices->count());
                 // The connection's description.
                 EXPECT_EQ("Probe intra-oral sensor", devices->itemText(0).toStdString());
                 EXPECT_EQ(0, devices->currentIndex());
                 autoAcquire->trigger();
                 EXPECT_FALSE(autoAcquire->isChecked());
             });
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) { EXPECT_FALSE(Form.findChild<QAction*>("AutoAcquireItem")->isChecked()); });
}

// A sequence of three steps chosen in the sequence box: with auto acquire each step starts the
// X-ray (sequence steps, then a normal one for the last), selects its tooth, which the stored
// image takes, and plays its sound; after the last the closing sound plays once.
TEST_F(XrayInputFormTest, AThreeStepSequenceAcquiresEachPositionInTurn)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ImageSeq", 20);
        ASSERT_NE(nullptr, ini);
        ini->WriteString("Upper right", "SoundBefore", "before.wav");
        ini->WriteString("Upper right", "SoundAfter", "after.wav");
        ini->WriteInteger("Upper right", "NumberOf", 3);
        for (int n = 1; n <= 3; ++n) {
            ini->WriteString("Upper right", "ToothPos" + std::to_string(n), std::to_string(19 - n));
            ini->WriteString("Upper right", "Sound" + std::to_string(n), "step" + std::to_string(n) + ".wav");
        }
        ini->UpdateFile();
    }
    std::vector<int> modes;
    std::vector<std::string> counters;
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 ASSERT_TRUE(Form.findChild<QAction*>("AutoAcquireItem")->isChecked());
                 auto* box = Form.findChild<QComboBox*>("ImgSeqCb");
                 ASSERT_EQ(2, box->count());
                 EXPECT_EQ("- " + GetLangStr(277) + " -", box->itemText(0).toStdString());
                 EXPECT_EQ("Upper right", box->itemText(1).toStdString());
                 EXPECT_TRUE(Form.findChild<QGroupBox*>("ImgSeqGrp")->isVisible());
                 auto* counter = Form.findChild<QLabel*>("ImgSeqCntLabel");
                 EXPECT_TRUE(counter->text().isEmpty());
                 box->setFocus();
                 QTest::keyClick(box, Qt::Key_Down);
                 ASSERT_NE(nullptr, Form.Sequence().Current());
                 for (int step = 0; step < 3; ++step) {
                     SCOPED_TRACE(step);
                     modes.push_back(Form.XrayMode());
                     counters.push_back(counter->text().toStdString());
                     EXPECT_EQ(std::to_string(18 - step), Form.SelectedToothText());
                     EXPECT_EQ(std::to_string(18 - step), Form.findChild<QLineEdit*>("ToothCodesEdit")->text().toStdString());
                     ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; },
                                                    std::chrono::seconds(30)));
                     Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
                     ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30)))
                         << ProbeStatus() << " " << FirstBox();
                     Form.findChild<QPushButton*>("InsertBtn")->click();
                     ASSERT_EQ(step + 1, Form.SavedCount()) << FirstBox();
                 }
                 EXPECT_EQ(nullptr, Form.Sequence().Current());
                 EXPECT_TRUE(counter->text().isEmpty());
                 EXPECT_EQ("", Form.SelectedToothText());

                 // The editor renames the sequence; OK stores it under the new name only.
                 bool edited = false;
                 QTimer::singleShot(0, [&] {
                     auto* editor = dynamic_cast<TEditImgSeqDlg*>(QApplication::activeModalWidget());
                     ASSERT_NE(nullptr, editor);
                     editor->seqnameedit->setText("Upper left");
                     editor->OKBtn->click();
                     edited = !editor->isVisible();
                 });
                 Form.findChild<QAction*>("ImageSequencesItem")->trigger();
                 EXPECT_TRUE(edited) << FirstBox();
                 ASSERT_EQ(2, box->count());
                 EXPECT_EQ("Upper left", box->itemText(1).toStdString());
             });
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ImageSeq", 20);
        TStringList sections;
        ini->ReadSections(sections);
        ASSERT_EQ(1, sections.Count());
        EXPECT_EQ("Upper left", sections.Strings(0));
        EXPECT_EQ("17", ini->ReadString("Upper left", "ToothPos2", ""));
    }
    EXPECT_EQ((std::vector<int>{3, 3, 0}), modes);
    EXPECT_EQ((std::vector<std::string>{"1/3", "2/3", "3/3"}), counters);
    std::vector<std::string> played;
    for (const std::string& sound : sounds)
        if (sound != temp.PathOf("ready.wav")) played.push_back(sound);
    EXPECT_EQ((std::vector<std::string>{"before.wav", "step1.wav", "step2.wav", "step3.wav", "after.wav"}), played);
    // Newest first: each image under the tooth of its step.
    const std::vector<TPhotoData*> photos = StoredPhotos();
    ASSERT_EQ(3u, photos.size());
    EXPECT_EQ("16", Trim(photos[0]->ToothCodes));
    EXPECT_EQ("17", Trim(photos[1]->ToothCodes));
    EXPECT_EQ("18", Trim(photos[2]->ToothCodes));
}

// A module's request for the kept copies: the patient's ".tif" files that the program's keeper
// wrote come into the multi-image list, oldest first; a copy whose extension was written in
// capitals is not one of them.
TEST_F(XrayInputFormTest, AModulesRequestLoadsThePatientsKeptCopies)
{
    StartWorkstation("state:0");
    // The program's keeper holds two copies of the open patient's images.
    ASSERT_TRUE(ObSaveLastImage);
    std::vector<std::string> kept;
    for (const int width : {24, 16}) {
        size_t bytes = 0;
        HGLOBAL dib = DibCreateGrayHandle(width, 8, 8, bytes);
        ObSaveLastImage->SaveImage(dib, EncodeDate(2024, 3, width));
        GlobalFree(dib);
    }
    for (const auto& entry : fs::directory_iterator(ObSaveLastImage->Folder())) kept.push_back(entry.path().string());
    ASSERT_EQ(2u, kept.size());
    const std::string capitals = fs::path(kept[0]).replace_extension(".TIF").string();
    fs::copy_file(kept[0], fs::path(capitals).parent_path() / ("9" + fs::path(capitals).filename().string()));
    fs::copy_file(kept[0], capitals);

    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Modules().LoadLastSavedImages();
                 ASSERT_EQ(2, Form.MultiImageCount()) << FirstBox();
                 Form.ShowMultiImage(0);
                 const void* dib = GlobalLock(Form.ShownDib());
                 EXPECT_EQ(16, DibWidth(dib)) << "the older copy comes first";
                 GlobalUnlock(Form.ShownDib());
                 answers = {mrYes};
             });
    EXPECT_EQ((std::vector<std::string>{Format(GetLangStr(1596), 2), GetLangStr(744)}), boxes);
}

// The NewTom import the command line asks for: a file named outside the configured export folder
// imports and deletes nothing; a request from that folder brings each of its DICOM images into the
// multi-image list and deletes the files taken.
TEST_F(XrayInputFormTest, ANewTomRequestImportsOnlyTheConfiguredFolder)
{
    StartWorkstation("state:0");
    const std::string exportFolder = temp.PathOf("nnt");
    fs::create_directories(exportFolder);
    fs::create_directories(temp.PathOf("elsewhere"));
    const std::string sample = std::string(OB_TEST_DATA_DIR) + "/dicom/signed12_native.dcm";
    for (const char* name : {"/a.dcm", "/b.dcm"}) fs::copy_file(sample, exportFolder + name);
    const std::string elsewhere = temp.PathOf("elsewhere") + "/c.dcm";
    fs::copy_file(sample, elsewhere);
    {
        const std::unique_ptr<TCustomIniFile> folders = ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS);
        folders->WriteString("ImportExport", "NntExportPath", exportFolder);
        folders->UpdateFile();
    }

    // A second start posts its command line; without a form one opens for the import.
    bool opened = false;
    WithForm(
        [&] {
            window->PostCommandLine({"-nntimport", elsewhere});
            ASSERT_TRUE(ProcessEventsUntil([&] { return opened; }, std::chrono::seconds(30)));
        },
             [&](TInputFormMx& Form) {
                 opened = true;
                 QApplication::processEvents();
                 EXPECT_EQ(0, Form.MultiImageCount());
                 EXPECT_TRUE(fs::exists(elsewhere));
                 EXPECT_TRUE(fs::exists(exportFolder + "/a.dcm"));

                 // With the form open, it imports at once.
                 window->PostCommandLine({"-nntimport", exportFolder + "/a.dcm"});
                 ASSERT_TRUE(ProcessEventsUntil([&] { return Form.MultiImageCount() == 2; }, std::chrono::seconds(30)))
                     << FirstBox();
                 EXPECT_TRUE(fs::is_empty(exportFolder));
                 answers = {mrYes};
             });
    EXPECT_TRUE(fs::exists(elsewhere));
    // The sample states no pixel spacing: each image is taken with that warning.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(GetLangStr(744), boxes.back());
}

// A module reaches the CT view manager through the form it reports to: the form answers for the
// recording hand-over and forwards to the main window's CT drivers.
TEST_F(XrayInputFormTest, AModuleHandsCtRecordingsOnThroughTheForm)
{
    StartWorkstation("state:0");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 const IntfPtr<ICtRecordingImport> import =
                     Supports<ICtRecordingImport>(static_cast<IModuleManagerEvents*>(&Form));
                 ASSERT_TRUE(import);
                 EXPECT_TRUE(import->IsCtRecordingKnown("PROBE")) << "a loaded CT driver's identifier";
                 EXPECT_FALSE(import->IsCtRecordingKnown("NO-SUCH-CT"));
                 EXPECT_FALSE(import->ImportCtRecording("NO-SUCH-CT", temp.PathOf("recording")));
             });
}


// The CT driver's 2D images of the open patient: each line of the probe's list names an image file
// (an ImageMagick bitmap) in the patient's CT folder.
class XrayCt2DImportTest : public XrayInputFormTest {
protected:
    void SetUp() override
    {
        XrayInputFormTest::SetUp();
        StartWorkstation("state:3;dib:64x32;state:0");
        folder_ = window->Components().CtPage()->Manager().PatientFolder();
        ASSERT_FALSE(folder_.empty());
        fs::create_directories(folder_);
    }
    // Adds an image of Modality to the driver's list.
    void Add2DImage(const std::string& Id, const std::string& Modality)
    {
        MakeBitmap(folder_ + Id + ".bmp");
        std::ofstream(folder_ + "2dimages.txt", std::ios::app) << Id << '\t' << Modality << '\t' << Id << ".bmp\n";
    }
    std::vector<std::string> ListedSourceIds(TInputFormMx& Form)
    {
        std::vector<std::string> ids;
        auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
        for (int i = 0; i < Form.MultiImageCount(); ++i) ids.push_back(list->GetItem(i)->SourceId);
        return ids;
    }
    static std::vector<std::string> MenuTexts(TInputFormMx& Form)
    {
        std::vector<std::string> texts;
        for (QAction* item : Form.findChild<QMenu*>("CtImagesMenu")->actions()) texts.push_back(item->text().toStdString());
        return texts;
    }
    // Stores every entry of the multi-image list.
    static void SaveAllEntries(TInputFormMx& Form)
    {
        auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
        for (int guard = 0; Form.MultiImageCount() > 0 && guard < 10; ++guard) {
            if (!Form.IsImageShown()) list->SetItemIndex(0);
            Form.findChild<QPushButton*>("InsertBtn")->click();
        }
        ASSERT_EQ(0, Form.MultiImageCount());
    }
    std::string LastCtImportDev() const
    {
        return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE)->ReadString("Settings", "LastCtImportDev", "");
    }

    std::string folder_;
};

// The menu offers only the drivers that scan 2D images (the import-only probe offers none); an
// item imports its driver's images from the last to the first into the multi-image list, with
// the image's identifier as source id; what the form holds or the patient has stored is never
// taken twice.
TEST_F(XrayCt2DImportTest, AnItemImportsItsDriversImagesForThePatientOnce)
{
    Add2DImage("pan-1", "PX-Pan");
    Add2DImage("ceph-1", "PX-Ceph");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 ASSERT_EQ(std::vector<std::string>{"Probe CT"}, MenuTexts(Form));
                 QAction* button = Form.findChild<QAction*>("CtImagesBtn");
                 EXPECT_TRUE(button->isVisible());
                 QAction* item = Form.findChild<QMenu*>("CtImagesMenu")->actions().front();
                 item->trigger();
                 EXPECT_EQ((std::vector<std::string>{"ceph-1", "pan-1"}), ListedSourceIds(Form)) << FirstBox();
                 EXPECT_TRUE(item->isChecked());
                 EXPECT_EQ(Format(GetLangStr(1765), "Probe CT"), button->toolTip().toStdString());
                 EXPECT_EQ("PROBE", LastCtImportDev());

                 button->trigger();
                 EXPECT_EQ(2, Form.MultiImageCount()) << "held by the form";
                 SaveAllEntries(Form);
                 ASSERT_EQ(2, Form.SavedCount()) << FirstBox();
                 button->trigger();
                 EXPECT_EQ(0, Form.MultiImageCount()) << "stored for the patient";
             });
    // Only the warning that the bitmaps state no pixel size.
    for (const std::string& box : boxes) EXPECT_EQ("Warning: Image pixel dimension is not defined.", box);

    // Switched off, the driver has no item and the button goes.
    std::ofstream(folder_ + "2d-off").put('\n');
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 EXPECT_TRUE(MenuTexts(Form).empty());
                 EXPECT_FALSE(Form.findChild<QAction*>("CtImagesBtn")->isVisible());
             });

    // isql-fb: each image stored once, under its identifier.
    EXPECT_EQ((std::vector<std::string>{"ceph-1", "pan-1"}), Rows("select SOURCEID from IMAGE order by SOURCEID;"));
}

// The automatic import a CT driver or module asks for through the program's configuration link:
// the first import runs at once, each timer tick imports what came since, and after the stop a
// tick finds no device to import from. With specific modalities only those are taken.
TEST_F(XrayCt2DImportTest, TheAutomaticImportRunsFromItsStartThroughTheConfigurationLinkToItsStop)
{
    Add2DImage("pan-1", "Pan");
    Add2DImage("scout-1", "Scout");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 // Only panoramic images, every 7 seconds.
                 EXPECT_TRUE(WithModalForm<TAuto2DImportCfgDlg>(
                     [&] { Form.findChild<QAction*>("ConfigureAuto2DImportItem")->trigger(); },
                     [&](TAuto2DImportCfgDlg& Dialog) {
                         Dialog.IntervalEdit->setText("7");
                         Dialog.SpecificRb->setChecked(true);
                         Dialog.PanCk->setChecked(true);
                         Dialog.OkBtn->click();
                     },
                     "CancelBtn"));
                 auto* timer = Form.findChild<QTimer*>("AutoImport2DTimer");
                 EXPECT_EQ(7000, timer->interval());

                 IConfigLink* link = window->Components().ConfigLink();
                 link->StartAuto2DImport("probe");
                 EXPECT_TRUE(timer->isActive());
                 EXPECT_EQ(std::vector<std::string>{"pan-1"}, ListedSourceIds(Form)) << FirstBox();

                 Add2DImage("pan-2", "Pan");
                 Form.AutoImport2DTimerTimer();
                 EXPECT_EQ((std::vector<std::string>{"pan-1", "pan-2"}), ListedSourceIds(Form));

                 link->StopAuto2DImport();
                 EXPECT_FALSE(timer->isActive());
                 Add2DImage("pan-3", "Pan");
                 Form.AutoImport2DTimerTimer();
                 EXPECT_EQ(2, Form.MultiImageCount());

                 // The command takes every modality.
                 Form.findChild<QAction*>("CtImagesBtn")->trigger();
                 EXPECT_EQ((std::vector<std::string>{"pan-1", "pan-2", "pan-3", "scout-1"}), ListedSourceIds(Form));
                 answers = {mrYes};
             });
    // Without a form the request reaches nothing.
    window->Components().ConfigLink()->StartAuto2DImport("PROBE");
    EXPECT_FALSE(Xray().HasInputForm());
}

// A driver whose 2D scan fails: the error is shown with the driver's message and the automatic
// import stops.
TEST_F(XrayCt2DImportTest, AFailingScanStopsTheAutomaticImportAndIsShown)
{
    Add2DImage("pan-1", "Pan");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 std::ofstream(folder_ + "2d-fails").put('\n');
                 window->Components().ConfigLink()->StartAuto2DImport("PROBE");
                 EXPECT_FALSE(Form.IsAuto2DImportRunning());
                 EXPECT_EQ(0, Form.MultiImageCount());
             });
    EXPECT_EQ(std::vector<std::string>{"the probe's 2D archive is unreadable"}, boxes);
}

// Load backup images without a module: the patient's kept copies are loaded at once.
TEST_F(XrayInputFormTest, GetLastImagesWithoutAModuleLoadsTheKeptCopies)
{
    StartWindow();
    OpenNewPatient("X-2");
    ASSERT_TRUE(ObSaveLastImage);
    size_t bytes = 0;
    HGLOBAL dib = DibCreateGrayHandle(24, 8, 8, bytes);
    ObSaveLastImage->SaveImage(dib, EncodeDate(2024, 3, 1));
    GlobalFree(dib);
    WithForm([&] { Xray().ShowInputForm(0, 0); },
             [&](TInputFormMx& Form) {
                 ASSERT_EQ(nullptr, Modules().GetCurrentModule());
                 Form.findChild<QAction*>("GetlastimagesItem")->trigger();
                 EXPECT_EQ(1, Form.MultiImageCount()) << FirstBox();
                 answers = {mrYes};
             });
    EXPECT_EQ((std::vector<std::string>{Format(GetLangStr(1596), 1), GetLangStr(744)}), boxes);
}

// Load backup images: with a module, the module is asked and hands the request back, so the
// patient's kept copies come into the shown list.
TEST_F(XrayInputFormTest, GetLastImagesAsksTheModuleWhichLoadsTheKeptCopies)
{
    StartWorkstation("state:0");
    size_t bytes = 0;
    HGLOBAL dib = DibCreateGrayHandle(24, 8, 8, bytes);
    ObSaveLastImage->SaveImage(dib, EncodeDate(2024, 3, 1));
    GlobalFree(dib);
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QAction*>("MultiImageItem")->setChecked(false);
                 ASSERT_FALSE(Form.findChild<QWidget*>("MultiImgPanel")->isVisible());
                 Form.findChild<QAction*>("GetlastimagesItem")->trigger();
                 EXPECT_EQ(1, Form.MultiImageCount()) << FirstBox();
                 EXPECT_TRUE(Form.findChild<QWidget*>("MultiImgPanel")->isVisible());
                 answers = {mrYes};
             });
    EXPECT_EQ((std::vector<std::string>{Format(GetLangStr(1596), 1), GetLangStr(744)}), boxes);
}

// The tomography reference dialog's Acquire: the form opens for it, stores the image a CT driver
// handed over, closes by itself and hands the stored image back; the reference points to it.
TEST_F(XrayInputFormTest, TheTomographyReferenceGetsTheImageTheFormStored)
{
    StartWorkstation("state:0");
    std::string shownKey;
    std::unique_ptr<TTomoRef> reference;
    {
        Taddtomorefform dialog(window.get(), {}, &Xray());
        dialog.tomocodecb->setCurrentIndex(20);
        EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { dialog.acquirebtn->click(); },
                                                [&](TInputFormMx& Form) {
                                                    HandOver();
                                                    ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); },
                                                                                   std::chrono::seconds(30)));
                                                    Form.findChild<QPushButton*>("InsertBtn")->click();
                                                }));
        EXPECT_FALSE(Xray().HasInputForm()) << "saving closed the form";
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        shownKey = dialog.photoidedit->text().toStdString();
        reference = dialog.TakeResult();
    }
    ASSERT_TRUE(reference);
    EXPECT_EQ(24, reference->TomoCode);
    // isql-fb: the one stored image is the one referred to.
    const std::vector<std::string> rows = Rows("select IMAGEID from IMAGE;");
    ASSERT_EQ(1u, rows.size()) << FirstBox();
    EXPECT_EQ("v" + rows[0], shownKey);
    EXPECT_EQ("v" + rows[0], reference->PhotoID);
}

// The stitching button shows for a connection that offers the switch and that the profile enables,
// pressed as the device answers; a click hands the new state to that connection.
TEST_F(XrayInputFormTest, TheStitchingButtonFollowsTheProfilesConnectionThatOffersIt)
{
    StartWorkstation("state:3");
    const struct {
        const char* Keys;
        bool Visible, Pressed;
    } cases[] = {
        {"", false, false},
        {"Stitching=PROBE\r\nStitchingEnabled=0\r\n", true, false},
        {"Stitching=PROBE\r\nStitchingEnabled=1\r\n", true, true},
        // The pan unit offers it, but the profile holds only the sensor.
        {"Stitching=PROBEPAN\r\nStitchingEnabled=1\r\n", false, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        RestartWithModuleKeys(c.Keys, "S-" + std::to_string(++row));
        WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
                 [&](TInputFormMx& Form) {
                     QAction* stitching = Form.findChild<QAction*>("tbStitchingEnabledBtn");
                     ASSERT_NE(nullptr, stitching);
                     EXPECT_EQ(GetLangStr(230), stitching->toolTip().toStdString());
                     EXPECT_EQ(c.Visible, stitching->isVisible());
                     EXPECT_EQ(c.Pressed, stitching->isChecked());
                     // The separator shows with the sensor's instance button anyway.
                     EXPECT_TRUE(Form.findChild<QAction*>("XraySep3")->isVisible());
                     if (!c.Visible) return;
                     stitching->trigger();
                     EXPECT_NE(c.Pressed, stitching->isChecked());
                     EXPECT_NE(std::string::npos,
                               ProbeStatus().find(std::string(" stitching=") + (c.Pressed ? "0" : "1")))
                         << ProbeStatus();
                     stitching->trigger();
                     EXPECT_NE(std::string::npos,
                               ProbeStatus().find(std::string(" stitching=") + (c.Pressed ? "1" : "0")))
                         << ProbeStatus();
                 });
    }
}

// An instance button shows the image its connection's Setting2 names; -1 keeps the button's own.
TEST_F(XrayInputFormTest, AnInstanceButtonShowsTheImageItsConnectionNames)
{
    StartWorkstation("state:3");
    QString own, imageOfThird;
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 own = Form.findChild<QAction*>("TbInst1")->icon().name();
                 imageOfThird = Form.findChild<QAction*>("tbInst3")->icon().name();
             });
    ASSERT_FALSE(own.isEmpty());
    ASSERT_NE(own, imageOfThird);
    const struct {
        const char* Keys;
        QString Expected;  // empty: any picture but the button's own
    } cases[] = {{"Setting2=-1\r\n", own}, {"Setting2=25\r\n", imageOfThird}, {"Setting2=0\r\n", QString()}};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        RestartWithModuleKeys(c.Keys, "I-" + std::to_string(++row));
        WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
                 [&](TInputFormMx& Form) {
                     QAction* button = Form.findChild<QAction*>("TbInst1");
                     ASSERT_TRUE(button->isVisible());
                     if (c.Expected.isEmpty()) {
                         EXPECT_FALSE(button->icon().name().isEmpty());
                         EXPECT_NE(own, button->icon().name());
                     } else {
                         EXPECT_EQ(c.Expected, button->icon().name());
                     }
                 });
    }
}

// A chart entry of the scanner mode scans with the program's definition its profile names and,
// without one, opens the scanner as the program's scan command does. The program has its one
// default definition and, here, no scanner (SANE without any): a profile it does not know starts
// nothing, the other entry tells that there is no scanner. An entry of the video mode opens the
// video window over the form, whose one stored frame of the camera joins the form's list (100 um
// pixels, as the camera gives no resolution) and closes the video window.
TEST_F(XrayInputFormTest, ScannerAndVideoEntriesOfTheChartAnswerAsTheProgramsCommands)
{
    UseNoScanners();
    StartWorkstation("state:3");
    const TScopedFakeCamera fake;
    ChooseVideoSource(-4, "/dev/video0");
    auto statusText = [&] { return window->StatusBarManager().StatusPanel()->text().toStdString(); };

    const std::string noScanner = "Error connecting TWAIN device (No Data Source)";
    const struct {
        const char* Profile;
        std::string Answer;
        std::string Box;
    } cases[] = {{"Flatbed", "", ""}, {"", "", noScanner}};
    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 TToothList& teeth = Form.ToothChart().ActiveList();
                 TTooth* tooth = nullptr;
                 for (int i = 0; i < teeth.Count() && tooth == nullptr; ++i)
                     if (teeth.Items(i)->Code == "36") tooth = teeth.Items(i);
                 ASSERT_NE(nullptr, tooth);
                 const auto activate = [&](uint8_t Mode, const char* Profile) {
                     tooth->Status.AcquisitionMode = Mode;
                     tooth->Status.ScannerProfile = Profile;
                     window->StatusBarManager().SetStatusText("");
                     Form.SelectTeethByText("36");
                     Form.findChild<QAction*>("ToothActivateItem")->trigger();
                 };
                 for (const auto& c : cases) {
                     SCOPED_TRACE(c.Profile);
                     activate(3, c.Profile);
                     ProcessEventsUntil([&] { return !statusText().empty(); }, std::chrono::milliseconds(500));
                     EXPECT_EQ(c.Answer, statusText());
                     EXPECT_EQ(0, Form.LastAcquireState());
                     EXPECT_EQ(c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box}, boxes);
                     boxes.clear();
                 }

                 // The video entry is posted, as the chart's other commands are.
                 const bool shown = WithVideoForm([&] { activate(8, ""); }, [&](TVideoForm& Video) {
                     EXPECT_EQ(&Form, Video.parentWidget());
                     ASSERT_TRUE(ProcessEventsUntil([&] { return Video.Camera() != nullptr; })) << FirstBox();
                     ASSERT_TRUE(ProcessEventsUntil([&] { return fake.Camera().FramesDelivered() > 2; }));
                     Video.SaveImgBtn->click();
                     EXPECT_TRUE(ProcessEventsUntil([&] { return !Video.isVisible(); }))
                         << "the form closes after the input form's image";
                 });
                 ASSERT_TRUE(shown);
                 EXPECT_EQ(0, Form.LastAcquireState());
                 ASSERT_EQ(1, Form.MultiImageCount()) << FirstBox();
                 TPhotoData* entry = Form.findChild<TO3PhotoListBox*>("MultiImgLb")->GetItem(0);
                 ASSERT_NE(nullptr, entry);
                 EXPECT_DOUBLE_EQ(100.0, entry->GetPixelSizeX());
                 EXPECT_EQ(0, window->PhotoList()->Count()) << "the frame waits in the input form";
                 EXPECT_TRUE(boxes.empty()) << FirstBox();
                 // Closing with the waiting frame asks; Yes lets it go.
                 answers = {mrYes};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.isVisible());
             });
}

}  // namespace
}  // namespace orbenta::window_flow_test
