// The PCT connection on the scripted DSD control: the version check, a busy scanner, the close a
// busy scanner refuses, the status poll and events, scans, the delivered bitmap and the host
// window of the controls.
#include <gtest/gtest.h>

#include <QWidget>

#include <climits>
#include <filesystem>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensDigora::test {
namespace {

using orbenta::testing::ProcessEventsUntil;

class PctConnectionTest : public DigoraTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, and the controls live
        // in a QWidget window and raise their events through timers.
        orbenta::testing::TestApp();
        DigoraTest::SetUp();
    }
    TXRayModule* MakeModule() override { return new TDigoraModule(&host_); }

    TDigoraPct& Pct() { return static_cast<TDigoraPct&>(Device("Digora PCT")); }
    // Both casts are unchecked: they hold only while the device is a TDigoraPct whose Connection
    // is a TPctConnection.
    static TPctConnection& ConnectionOf(TDigoraPct& Device) { return static_cast<TPctConnection&>(*Device.Connection); }
    bool Open(TDigoraPct& Device) { return Device.GetDeviceInfo()->OpenConnection(); }
    // Runs the events the control raised.
    static void RunEvents() { QApplication::processEvents(); }
    // The messages shown since the last call.
    std::vector<std::string> TakeMessages() { return std::exchange(link_.Messages, {}); }

    // Made before the module, gone after it.
    TFakeDsdOcxFactory ocx_;
    // Script and calls_ are references into ocx_, so ocx_ has to be declared first. A script runs
    // when a control is made; assigning one leaves an existing control as it is.
    std::function<void(TFakeDsdOcx&)>& Script = ocx_.Script;
    std::vector<std::string>& calls_ = ocx_.Calls;
};

TEST_F(PctConnectionTest, AnInstallationOlderThan155IsRefusedNamingBothVersions)
{
    // The high 16 bits hold the version, one byte for each part: 311 is 0x137, so 1 and 0x37 = 55
    // give 1.55; 310 gives 1.54, 256 gives 1.00, and 2 << 24 gives 2.00. The low 16 bits vary
    // without changing the outcome, and 311 << 16 is the lowest version accepted.
    const struct {
        int32_t Version;
        bool Opens;
        const char* Message;
    } cases[] = {
        {(310 << 16) | 3, false,
         "The version of the Digora OCX driver is too low (1.54): Digora PCT 1\r\n\r\nIt should be at least 1.55."},
        {(256 << 16) | 3, false,
         "The version of the Digora OCX driver is too low (1.00): Digora PCT 1\r\n\r\nIt should be at least 1.55."},
        {311 << 16, true, ""},
        {(2 << 24) | 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        // The lambda refers to c, so it may be used only within this turn of the loop.
        Script = [&](TFakeDsdOcx& Control) { Control.Version = c.Version; };
        // Calls gathers over all controls of the fixture, so it is emptied before the exact
        // comparisons below.
        calls_.clear();
        TDigoraPct& device = Pct();
        device.Activate();
        EXPECT_EQ(c.Opens, Open(device));
        if (c.Opens) {
            EXPECT_TRUE(TakeMessages().empty());
            // Opening begins with a CloseScanner, whose answer tells whether the scanner is free;
            // the store is set only once the scanner is open.
            EXPECT_EQ((std::vector<std::string>{"CloseScanner", "OpenScanner(2,0)", "SetImageStore"}), calls_);
            device.GetDeviceInfo()->CloseConnection(true);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.Message}, TakeMessages());
            // No scanner was touched, and the control and its window are gone.
            EXPECT_TRUE(calls_.empty());
            EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());
            EXPECT_EQ(csError, device.Connection->ConnectionState);
            device.GetDeviceInfo()->CloseConnection(true);
        }
        // Holds for both branches: the host window goes with its last control, whether that was
        // closed or refused.
        EXPECT_EQ(nullptr, ExistingControlContainer());
    }
}

TEST_F(PctConnectionTest, AScannerBusyWithAPlateRefusesTheOpening)
{
    // 1 and 6 as the answer to the first CloseScanner let the opening go on; 12, 18 and 3 stop it.
    const struct {
        int32_t CloseStatus;
        bool Opens;
    } cases[] = {{1, true}, {6, true}, {12, false}, {18, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CloseStatus);
        // The first answer goes to the CloseScanner that precedes OpenScanner. The fake never
        // removes its last answer, so the 1 serves every later close.
        Script = [&](TFakeDsdOcx& Control) { Control.CloseResults = {c.CloseStatus, 1}; };
        TDigoraPct& device = Pct();
        device.Activate();
        EXPECT_EQ(c.Opens, Open(device));
        if (!c.Opens) {
            // DigoraStatusText builds the expected text too, so this checks the wording around the
            // status and that the right code was passed on.
            EXPECT_EQ(std::vector<std::string>{"Digora scanner is busy with the image plate (Msg=" +
                                               DigoraStatusText(c.CloseStatus) + ")"},
                      TakeMessages());
            EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());
        }
        device.GetDeviceInfo()->CloseConnection(true);
    }
}

TEST_F(PctConnectionTest, AnOpeningTheScannerRefusesIsShownWithItsStatus)
{
    // An OpenResult other than 1 is returned as it is, and the message shows it as text.
    Script = [](TFakeDsdOcx& Control) { Control.OpenResult = 16; };
    TDigoraPct& device = Pct();
    EXPECT_FALSE(Open(device));
    EXPECT_EQ(std::vector<std::string>{"Digora PCT-error: I/O driver error (no interface card)"}, TakeMessages());
    EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());

    // Without any control on the computer: the missing bridge is named by its full path.
    SetDsdOcxFactory({});
    // This removes the factory ocx_ installed, so the next opening has to look for the bridge
    // library. The expected message relies on there being no DsdBridge.so in the vendor folder.
    device.GetDeviceInfo()->CloseConnection(true);
    EXPECT_FALSE(Open(device));
    const std::string bridge = (std::filesystem::path(MxModuleBase::ModuleVendorFolder(DsdSdkName)) / "DsdBridge.so").string();
    EXPECT_EQ(std::vector<std::string>{"Fatal error loading Digora OCX: \r\n\r\nThe Digora scanner driver is not installed: "
                                       "its bridge library " + bridge + " is missing."},
              TakeMessages());
    EXPECT_EQ(nullptr, ExistingControlContainer());
}

TEST_F(PctConnectionTest, TheImageStoreLiesInThePrivateFolderAndTheLockFollowsTheRegisteredAddress)
{
    // The address has to be stored before the device is opened, because it becomes part of the
    // lock name and so of the lock file's name.
    DsdSettingsStore().WriteValue("HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\PCT", "ScIP", "10.0.0.5");
    TDigoraPct& device = Pct();
    ASSERT_TRUE(device.OpenDevice());
    EXPECT_EQ("Digora PCT-10.0.0.5", device.GetLockName());
    ASSERT_TRUE(Open(device));
    EXPECT_TRUE(std::filesystem::exists(folder_.PathOf("locks/Digora PCT-10.0.0.5.lck")));
    // The delimiter is cut off because the work folder is expected without one and the store path
    // adds its own slash.
    const std::string folder = ExcludeTrailingPathDelimiter(PrivateRuntimeFolder());
    EXPECT_EQ(folder, ocx_.Control->WorkFolder);
    EXPECT_EQ(folder + "/DigoraPct.bmp", ocx_.Control->Store);
    EXPECT_TRUE(Logged("Imagestore: " + folder + "/DigoraPct.bmp"));
    EXPECT_TRUE(Logged("Digora PCT: OpenScanner, DSD Version=1.55."));
}

TEST_F(PctConnectionTest, AClosingTheBusyScannerRefusesKeepsTheControlForTheNextOpening)
{
    // Open, the refused close, the next opening, the close that goes through.
    Script = [](TFakeDsdOcx& Control) { Control.CloseResults = {1, 12, 1, 1}; };
    TDigoraPct& device = Pct();
    ASSERT_TRUE(Open(device));
    // Kept to compare addresses: the same pointer after the refused close means the control was
    // not replaced.
    IDsdOcx* control = ConnectionOf(device).Dsd();
    device.GetDeviceInfo()->CloseConnection(false);
    EXPECT_EQ(control, ConnectionOf(device).Dsd());
    // The connection counts as closed although its control lives on; the two are separate states.
    EXPECT_EQ(csClosed, device.Connection->ConnectionState);
    EXPECT_NE(nullptr, ExistingControlContainer());

    calls_.clear();
    ASSERT_TRUE(Open(device));
    // Made counts the controls built by the factory, so 1 proves that the second opening reused
    // the first one.
    EXPECT_EQ(1, ocx_.Made);
    EXPECT_EQ((std::vector<std::string>{"CloseScanner", "OpenScanner(2,0)", "SetImageStore"}), calls_);

    device.GetDeviceInfo()->CloseConnection(false);
    EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());
    EXPECT_EQ(nullptr, ExistingControlContainer());
    EXPECT_TRUE(Logged("Freeing Dsd Digora PCT"));
    EXPECT_TRUE(Logged("Dsd FreedDigora PCT"));

    // A forced close frees a busy scanner's control too.
    Script = [](TFakeDsdOcx& Control) { Control.CloseResults = {1, 12}; };
    // The earlier control was freed, so this opening makes a new one with the new script: 1 lets
    // it open, and 12 answers the forced close.
    ASSERT_TRUE(Open(device));
    device.GetDeviceInfo()->CloseConnection(true);
    EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());
}

TEST_F(PctConnectionTest, ScannerStatusesShowOnTheButtonOnceEach)
{
    // With PlateOnOpen left on, SetImageStore would set status 12 and raise an event that could
    // mix with the statuses set below.
    Script = [](TFakeDsdOcx& Control) { Control.PlateOnOpen = false; };
    TDigoraPct& device = Pct();
    ASSERT_TRUE(Open(device));
    TPctConnection& connection = ConnectionOf(device);
    // Each status differs from the one before it, which matters because a repeated status is not
    // reported. 2, 13 and 17 turn the button into a red error; 8, 1 and the unlisted 40 share
    // their acquire state 8 without that check.
    const struct {
        int32_t Status;
        uint8_t AcquireState;
        bool ErrorButton;
    } cases[] = {{7, 1, false}, {9, 7, false}, {10, 7, false}, {11, 5, false}, {12, 9, false}, {19, 11, false},
                 {8, 8, false}, {2, 8, true},  {13, 8, true},  {17, 8, true},  {1, 8, false}, {40, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        ocx_.Control->Status = c.Status;
        connection.Poll();
        EXPECT_EQ(c.AcquireState, device.GetAcquireState());
        EXPECT_TRUE(Logged("Digora PCT device status: " + DigoraStatusText(c.Status)));
        if (c.ErrorButton) {
            EXPECT_EQ("- " + GetLangStr(945) + " -", std::string(connection.Button.Text));
            EXPECT_EQ(clRed, connection.Button.Color);
        }
        if (c.Status == 8) {
            EXPECT_EQ(GetLangStr(1782), std::string(connection.Button.Text));
        }
    }
    // An unchanged status is not reported again.
    const size_t lines = link_.Log.size();
    connection.Poll();
    EXPECT_EQ(lines, link_.Log.size());
}

TEST_F(PctConnectionTest, AnInsertedPlateStartsAScanOnlyWithAutoScan)
{
    for (const bool autoScan : {false, true}) {
        SCOPED_TRACE(autoScan);
        // The host's commands gather over both turns, and the comparison below is exact.
        host_.Commands.Calls.clear();
        TDigoraPct& device = Pct();
        // Set before the opening, because the inserted plate is reported as soon as the events
        // run.
        device.AutoScan = autoScan;
        device.Activate();
        ASSERT_TRUE(Open(device));
        RunEvents();
        // The plate-detected button either way.
        EXPECT_EQ(9, device.GetAcquireState());
        // With AutoScan the connection asks the host to start by queuing a command; it does not
        // call the scanner itself here.
        EXPECT_EQ(autoScan ? std::vector<std::string>{"AddStartXray(1,0)"} : std::vector<std::string>{},
                  host_.Commands.Calls);
        device.GetDeviceInfo()->CloseConnection(true);
    }
}

TEST_F(PctConnectionTest, AScanStartsOnlyWithAPlateInserted)
{
    Script = [](TFakeDsdOcx& Control) { Control.PlateOnOpen = false; };
    TDigoraPct& device = Pct();
    ASSERT_TRUE(Open(device));
    calls_.clear();
    // The fake's status is still 9, so the start ends before ActivateScan.
    device.GetDeviceInfo()->StartXray(1, 0);
    EXPECT_TRUE(calls_.empty());

    // Only the field changes and no event is raised, so the connection can learn of the plate only
    // by asking GetScannerStatus.
    ocx_.Control->Status = 12;
    // Any result but 1 makes the fake return before it writes an image or raises its end.
    ocx_.Control->ScanResult = 2;
    device.GetDeviceInfo()->StartXray(1, 0);
    EXPECT_EQ(std::vector<std::string>{"ActivateScan(8192)"}, calls_);
    EXPECT_EQ(3, device.GetAcquireState());
    EXPECT_EQ(std::vector<std::string>{"Digora PCT-error: Bad parameter"}, TakeMessages());
}

TEST_F(PctConnectionTest, TheScannedBitmapReachesTheHostUprightWithItsPixelSize)
{
    link_.WithKeeper = true;
    // The pixel size has the horizontal value in the high 16 bits and the vertical one in the low:
    // (40 << 16) | 41 gives 40 and 41, unequal so that a swap would show. A size of 0 falls back
    // to 150 both ways. Image types 2, 3 and 0 select the pan, ceph and intraoral categories.
    const struct {
        int32_t PixelSize, ImageType;
        double H, V;
        TXrayDeviceCategory Category;
    } cases[] = {{(40 << 16) | 41, 2, 40, 41, TXrayDeviceCategory::dtPan},
                 {0, 3, 150, 150, TXrayDeviceCategory::dtCeph},
                 {(96 << 16) | 96, 0, 96, 96, TXrayDeviceCategory::dtIntraOral}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PixelSize);
        // The wait below ends once Images holds something, so an image left from the previous turn
        // would end it at once.
        host_.Images.clear();
        link_.Keeper_.Calls.clear();
        Script = [&](TFakeDsdOcx& Control) {
            Control.PixelSize = c.PixelSize;
            Control.ImageType = c.ImageType;
            Control.Width = 37;  // rows padded to 40 bytes
            Control.Height = 5;
        };
        TDigoraPct& device = Pct();
        device.Activate();
        ASSERT_TRUE(Open(device));
        // Delivers the inserted-plate event before the scan is started.
        RunEvents();
        device.GetDeviceInfo()->StartXray(1, 0);
        // ActivateScan writes the file at once but raises the end of the image from the event
        // loop, so the events must run until the image arrives.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !host_.Images.empty(); }));
        const MxTest::TReceivedImage& image = host_.Images.front();
        EXPECT_EQ(MxFormatDib, image.Record.Format);
        EXPECT_EQ(static_cast<uint8_t>(c.Category), image.Record.Category);
        EXPECT_DOUBLE_EQ(c.H, image.Record.PixelSizeX);
        EXPECT_DOUBLE_EQ(c.V, image.Record.PixelSizeY);
        EXPECT_DOUBLE_EQ(-1.0, image.Record.DeviceFactor);
        EXPECT_EQ("Digora PCT", std::string(image.Record.DeviceID));
        const void* dib = image.Bytes.data();
        ASSERT_EQ(37, DibWidth(dib));
        ASSERT_EQ(5, DibHeight(dib));
        // The picture upright: the last row of a bottom-up DIB is the top one.
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
        // Corners and an inner point catch a flipped picture or a wrong row length. For (20, 3)
        // the value is 3 * 20 + 3 = 63, expected in stored row 4 - 3 = 1, at byte 1 * 40 + 20 =
        // 60.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {36, 0}, {0, 4}, {20, 3}})
            EXPECT_EQ(FakePicturePixel(x, y), bits[(4 - y) * DibRowBytes(dib) + x]) << x << "," << y;
        // The keeper got its copy; the scanner's image was discarded; the next poll reports again.
        ASSERT_EQ(1u, link_.Keeper_.Calls.size());
        // A position of 0 means that the recorded call begins with this name; its arguments are
        // left open.
        EXPECT_EQ(0u, link_.Keeper_.Calls[0].find("SaveImageWithPixelSize(")) << link_.Keeper_.Calls[0];
        EXPECT_NE(calls_.end(), std::find(calls_.begin(), calls_.end(), "DiscardImage"));
        EXPECT_EQ(INT_MAX, ConnectionOf(device).LastStatus);
        device.GetDeviceInfo()->CloseConnection(true);
    }
}

TEST_F(PctConnectionTest, AFailedScanOrAMissingFileDeliversNothing)
{
    TDigoraPct& device = Pct();
    ASSERT_TRUE(Open(device));
    // Runs the pending plate event first, so that it cannot change the button after the failures.
    RunEvents();
    ocx_.Control->RaiseEndOfImage(14);  // cancelled
    ocx_.Control->Store = folder_.PathOf("gone.bmp");
    // No scan has run in this test, so the fake has written no picture to load, although the end
    // is reported as good.
    ocx_.Control->RaiseEndOfImage(1);
    EXPECT_TRUE(host_.Images.empty());
    EXPECT_EQ(clBtnFace, device.Connection->Button.Color);
}

TEST_F(PctConnectionTest, TwoModulesShareOneHostWindowUntilBothControlsAreFreed)
{
    TDigoraPct& first = Pct();
    ASSERT_TRUE(Open(first));
    // Kept as a plain pointer for comparison only; the window belongs to the controls' side and is
    // gone after the last close.
    QWidget* window = ExistingControlContainer();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("CtrlContainer", window->windowTitle().toStdString());
    // The window is placed far above the screen's top edge, so it hosts the controls without being
    // seen.
    EXPECT_LE(window->y(), -900);

    IntfPtr<IXRayModule> other(new TDigoraModule(&host_));
    ASSERT_TRUE(other->OpenModule());
    IntfPtr<IXrayDeviceInstance> second = other->CreateDeviceInstance("Digora PCT");
    second->Activate();
    ASSERT_TRUE(second->GetDeviceInfo()->OpenConnection());
    EXPECT_EQ(window, ExistingControlContainer());

    first.GetDeviceInfo()->CloseConnection(true);
    // The second control still lives in this window, so closing the first must leave it standing.
    EXPECT_EQ(window, ExistingControlContainer());
    second->GetDeviceInfo()->CloseConnection(true);
    EXPECT_EQ(nullptr, ExistingControlContainer());
}

TEST_F(PctConnectionTest, ACloneTakesOverTheOpenControl)
{
    TDigoraPct& device = Pct();
    ASSERT_TRUE(Open(device));
    IDsdOcx* control = ConnectionOf(device).Dsd();
    // Cloning moves the control instead of making another: the clone holds the same pointer and
    // the original is left with none.
    IntfPtr<IXRayModule> clone = module_->CloneModule(&host_);
    // The clone comes back as an interface, so its module object is cast back to reach the device
    // list; the entry found there is the connection itself.
    auto& copy = static_cast<TPctConnection&>(*static_cast<TXRayModule*>(clone->GetModuleObject())->DevicesInfo.FindByDeviceID("Digora PCT"));
    EXPECT_EQ(control, copy.Dsd());
    EXPECT_EQ(nullptr, ConnectionOf(device).Dsd());
    // The control's events now reach the clone.
    copy.Poll();
    // The fake goes on calling the events object it was made with, so that object has to stay
    // valid after the handover.
    ocx_.Control->RaiseStatus(11);
    EXPECT_EQ(csOpened, copy.ConnectionState);
    // Releasing the clone without closing it first must free the control and, as the original no
    // longer holds one, the host window too.
    clone.reset();
    EXPECT_EQ(nullptr, ExistingControlContainer());
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
