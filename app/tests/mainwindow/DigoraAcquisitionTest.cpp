// A Digora PCT scanner reached from the real main window on a real embedded database: the program
// finds the Digora module in its module folder (MxDriverPath), the module its vendor bridge (the
// tests' scripted scanner) beside it; the workstation's button comes from the binding stored in
// the database. The scanner reports an inserted plate when the form opens, the acquisition scans
// it, and the scanned picture is stored for the patient.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "imaging/tests/CodecTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

class DigoraAcquisitionTest : public WindowOnDatabaseTest {
protected:
    // The module and (WithBridge) its bridge in a module folder of the test's, a PCT button (or
    // StoreDevice's) in the stored binding, the program started again to take it, a patient opened.
    void StartWorkstation(const std::function<void(IO3DbMxSettingsConnection&)>& StoreDevice = {},
                          bool WithBridge = true)
    {
        StartWindow();
        const std::string plugins = temp.PathOf("plugins");
        fs::create_directories(plugins + "/vendor/dsd");
        fs::copy_file(OB_MX_SENS_DIGORA_LIBRARY, plugins + "/MxSensDigora.so");
        if (WithBridge) fs::copy_file(OB_FAKE_DSD_BRIDGE, plugins + "/vendor/dsd/DsdBridge.so");
        for (const std::string& path : {plugins, plugins + "/vendor", plugins + "/vendor/dsd"})
            fs::permissions(path, fs::perms(0755));
        orbenta::testing::UseXrayModuleFolder(plugins, false);
        StoreBinding(StoreDevice);
        RestartProgram();
        OpenNewPatient("D-1");
    }
    void StoreBinding(const std::function<void(IO3DbMxSettingsConnection&)>& StoreDevice)
    {
        const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
        ASSERT_TRUE(store);
        if (StoreDevice) {
            StoreDevice(*store);
            return;
        }
        TDbDeviceConnection scanner;
        scanner.ModuleName = "Digora";
        scanner.DeviceID = "Digora PCT";
        scanner.Description = "Plate scanner";
        scanner.SetSettings("[Settings]\r\nDescription=Plate scanner\r\nEnableAutoScanIP=1\r\n");
        orbenta::testing::StoreOneDeviceBinding(*store, scanner, {"dtPan"});
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    std::string DigoraStatus()
    {
        TMxXRayModuleManager* modules = Xray().ModuleManager();
        const IntfPtr<IXRayModule> module = modules != nullptr ? modules->FindModuleByName("Digora") : nullptr;
        return module != nullptr ? module->GetStatusText() : "no Digora module";
    }
    // Triggers the X-ray button and runs Body while the form it opened is shown; closes it after.
    void WithForm(const std::function<void(TInputFormMx&)>& Body)
    {
        EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, Body)) << "no form was shown";
    }
};

TEST_F(DigoraAcquisitionTest, TheScannedPlateIsStoredUprightForThePatient)
{
    StartWorkstation();
    const std::string patient = window->CurrentPatient().PatientID;
    WithForm([&](TInputFormMx& Form) {
        // The scanner reports its plate inserted; the acquisition scans it and its picture shows.
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60)))
            << "state " << int(Form.LastAcquireState()) << " " << DigoraStatus() << " " << FirstBox();
        EXPECT_DOUBLE_EQ(40, Form.CurrentPhoto().Display.XMuPerD);
        QPushButton* insert = Form.findChild<QPushButton*>("InsertBtn");
        ASSERT_TRUE(insert->isEnabled());
        insert->click();
        EXPECT_EQ(1, Form.SavedCount());
    });
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(StoredFormatJpeg, kind);
    // djpeg shows the scanner's picture upright: (3x + y) mod 256, y from the top.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(64, picture.Width);
    ASSERT_EQ(32, picture.Height);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 31}, {20, 10}})
        EXPECT_NEAR((3 * x + y) % 256, picture.At(x, y, 0), 10) << x << "," << y;
    // isql-fb: the row holds the scanner's pixel size.
    const std::vector<std::string> rows =
        Rows("select IMAGEFMT, XMUPERD from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("1|40")) << rows[0];
}

// Without the vendor bridge nothing can come from a scanner: the user is told which library is
// missing, by its full path on this computer, on both kinds of connection.
TEST_F(DigoraAcquisitionTest, WithoutItsBridgeThePctScannerSaysWhichLibraryIsMissing)
{
    StartWorkstation({}, false);
    const std::string missing = temp.PathOf("plugins") + "/vendor/dsd/DsdBridge.so";
    WithForm([&](TInputFormMx& Form) {
        if (boxes.empty()) Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30))) << DigoraStatus();
        EXPECT_NE(std::string::npos, boxes.front().find(missing)) << boxes.front();
        EXPECT_FALSE(Form.IsImageShown());
    });
}

TEST_F(DigoraAcquisitionTest, WithoutItsBridgeTheOptimeSaysWhichLibraryIsMissing)
{
    StartWorkstation(
        [](IO3DbMxSettingsConnection& Store) {
            TDbDeviceConnection optime;
            optime.ModuleName = "Digora";
            optime.DeviceID = "Digora Optime";
            optime.Description = "Optime";
            optime.SetSettings("[Settings]\r\nDescription=Optime\r\n");
            orbenta::testing::StoreOneDeviceBinding(Store, optime, {"dtIntraOral", "dtIntraOral0"});
        },
        false);
    const std::string missing = temp.PathOf("plugins") + "/vendor/dsd/DsdBridge.so";
    WithForm([&](TInputFormMx& Form) {
        if (boxes.empty()) Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30))) << DigoraStatus();
        EXPECT_NE(std::string::npos, boxes.front().find(missing)) << boxes.front();
    });
}

// The Optime's stitching switch, kept by the vendor's software, on the form's stitching button: it
// shows pressed as the switch is, a click writes the switch, and closing the form turns it off.
TEST_F(DigoraAcquisitionTest, TheOptimesStitchingSwitchIsTheFormsStitchingButton)
{
    const std::string vendorStore = temp.PathOf("config/Orbenta/modules/MxSensDigora.dsd.ini");
    const std::string uidKey = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\DSD\\UID";
    auto stitchMode = [&] { return TMemIniFile(vendorStore).ReadString(uidKey, "StitchMode", ""); };
    StartWorkstation([](IO3DbMxSettingsConnection& Store) {
        TDbDeviceConnection optime;
        optime.ModuleName = "Digora";
        optime.DeviceID = "Digora Optime";
        optime.Description = "Optime";
        optime.SetSettings("[Settings]\r\nDescription=Optime\r\n");
        orbenta::testing::StoreOneDeviceBinding(Store, optime, {"dtIntraOral", "dtIntraOral0"});
    });
    {
        fs::create_directories(fs::path(vendorStore).parent_path());
        TMemIniFile ini(vendorStore);
        ini.WriteString(uidKey, "StitchMode", "1");
        ini.UpdateFile();
    }
    WithForm([&](TInputFormMx& Form) {
        QAction* stitching = Form.findChild<QAction*>("tbStitchingEnabledBtn");
        ASSERT_TRUE(stitching->isVisible()) << DigoraStatus() << " " << FirstBox();
        EXPECT_TRUE(stitching->isChecked());
        stitching->trigger();
        EXPECT_EQ("0", stitchMode());
        stitching->trigger();
        EXPECT_EQ("1", stitchMode());
    });
    EXPECT_EQ("0", stitchMode());
}

}  // namespace
}  // namespace orbenta::window_flow_test
