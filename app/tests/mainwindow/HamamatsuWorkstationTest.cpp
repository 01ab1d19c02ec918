// The Hamamatsu module in the real program on a real embedded database, as an installation with
// the test component holds it (InstalledDriverFixture.h tells how): the module in the
// installation's module folder with the fake vendor libraries in their SDK folders. The hardware dialog offers both connections; a test adds
// one there, sets it up in its device dialog, and the X-ray input form takes an exposure that is
// stored for the open patient: upright as the sensor's road turns it, with the sensor's pixel
// size. Without the vendor library the exposure names what is missing and stores nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/simulation/SimulationSource.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeCmosUsb.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeDcam.h"
#include "tests/fakesdk/FakeImages.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

namespace hama = orbenta::MxSensHamamatsu::test;

constexpr const char* kDcamConnection = "Hamamatsu (SDK-Dcam)";
constexpr const char* kCmosConnection = "Hamamatsu (SDK-Cmos)";
// The DCam frame: 40 x 24 twelve-bit pixels, (3x + 4y + 10) x 16 with y from the top.
constexpr int kFrameWidth = 40, kFrameHeight = 24;
int FrameLevel(int X, int Y) { return 3 * X + 4 * Y + 10; }

class HamamatsuWorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        InstalledDriverTest::TearDown();
        for (void* library : libraries_) ::dlclose(library);
    }

    // The installed module with its fake libraries (taken away without Vendor); the program
    // started again to find them, a patient opened.
    void StartWorkstation(bool Vendor)
    {
        StartWindow();
        const std::string vendor = ProgramLibraryFolder() + "/vendor";
        const std::vector<std::string> files = {vendor + "/hamamatsu-dcam/libDCamLIB.so", vendor + "/hamamatsu-dcam/libDCamImg.so",
                                                vendor + "/hamamatsu-cmos/libCMOS_USB.so"};
        for (const std::string& file : files) ASSERT_TRUE(fs::is_regular_file(file)) << file;
        if (Vendor) {
            void* dcam = Hold(files[0]);
            void* cmos = Hold(files[2]);
            ASSERT_TRUE(dcam != nullptr && cmos != nullptr);
            dcam_ = reinterpret_cast<hama::TFakeDcamScriptFunction>(::dlsym(dcam, hama::FakeDcamScriptName))();
            cmos_ = reinterpret_cast<hama::TFakeCmosScriptFunction>(::dlsym(cmos, hama::FakeCmosScriptName))();
            cmosTrigger_ = reinterpret_cast<hama::TFakeCmosTriggerFunction>(::dlsym(cmos, hama::FakeCmosTriggerName));
        } else {
            for (const std::string& file : files) fs::remove(file);
        }
        RestartProgram();
        OpenNewPatient("H-1");
    }
    // The fake library at Path held loaded by the test too, so that its script outlives the
    // module's unloading.
    void* Hold(const std::string& Path)
    {
        std::string reason;
        void* library = LoadPluginLibrary(Path, reason);
        EXPECT_NE(nullptr, library) << reason;
        if (library != nullptr) libraries_.push_back(library);
        return library;
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // In the hardware dialog: the module's connections as offered, a new one of Connection set up
    // in its device dialog by Configure, saved with its combination and the toolbar bound.
    std::vector<std::string> AddConnection(const std::string& Connection, const std::function<void(QDialog&)>& Configure)
    {
        answers = {mrYes};
        const THardwareDialogRun run =
            AddConnectionOf("Hamamatsu", Connection, [&] { Item("CfgXraySettingsItem")->trigger(); }, [&](QDialog& Device) {
                Configure(Device);
                Device.findChild<QPushButton*>("OKBtn")->click();
            });
        boxes.clear();
        return run.Offered;
    }

    // From the X-ray input form: the exposure Expose brings, once the sensor is ready, inserted.
    void TakeExposure(const std::function<void()>& Expose)
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == as_expose; },
                                           std::chrono::seconds(60)))
                << FirstBox();
            Expose();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60))) << FirstBox();
            Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
        });
        ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    }

    // The one stored image as djpeg shows it.
    orbenta::testing::TPnm StoredPicture()
    {
        EXPECT_EQ(1, window->PhotoList()->Count()) << FirstBox();
        if (window->PhotoList()->Count() != 1) return {};
        int32_t kind = 0;
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
        EXPECT_FALSE(bytes.empty());
        return Djpeg(bytes);
    }
    std::string StoredPixelSize()
    {
        const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
        return rows.size() == 1 ? Trim(rows[0]) : "rows: " + std::to_string(rows.size());
    }

    // A DCam exposure on the sensor set to Binning: stored inverted, mirrored top to bottom and
    // turned a quarter to the left, as the sensor's road makes it upright.
    void ExpectDcamExposure(int Binning, const std::string& PixelSize)
    {
        StartWorkstation(true);
        hama::TFakeDcamScript* script = dcam_;
        script->Width = kFrameWidth;
        script->Height = kFrameHeight;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) script->Pixels.push_back(static_cast<uint16_t>(FrameLevel(x, y) * 16));
        std::vector<std::string> offered = AddConnection(kDcamConnection, [&](QDialog& Device) {
            auto* binning = Device.findChild<QComboBox*>("cbBinning1");
            ASSERT_NE(nullptr, binning) << "the DCam settings frame";
            binning->setCurrentIndex(Binning);
        });
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ((std::vector<std::string>{kCmosConnection, kDcamConnection}), offered);
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
        TakeExposure([&] { script->Exposed = true; });

        const orbenta::testing::TPnm picture = StoredPicture();
        ASSERT_EQ(kFrameHeight, picture.Width);
        ASSERT_EQ(kFrameWidth, picture.Height);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {22, 1}, {1, 38}, {22, 38}, {10, 20}})
            EXPECT_NEAR(255 - FrameLevel(kFrameWidth - 1 - y, kFrameHeight - 1 - x), picture.At(x, y, 0), 6)
                << x << "," << y;
        EXPECT_EQ(0u, StoredPixelSize().find(PixelSize)) << StoredPixelSize();
        const std::vector<std::string> calls = script->Calls;
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "DcamSetBinning " + std::to_string(Binning)));
    }

    std::vector<void*> libraries_;
    hama::TFakeDcamScript* dcam_ = nullptr;
    hama::TFakeCmosScript* cmos_ = nullptr;
    hama::TFakeCmosTriggerFunction cmosTrigger_ = nullptr;
};

TEST_F(HamamatsuWorkstationTest, ADcamSensorAddedInTheHardwareDialogStoresItsExposureWithTwentyMicrometres)
{
    if (Delegated()) return;
    ExpectDcamExposure(0, "20");
}

TEST_F(HamamatsuWorkstationTest, ADcamSensorBinningTwoByTwoStoresFortyMicrometres)
{
    if (Delegated()) return;
    ExpectDcamExposure(1, "40");
}

// The CMOS sensor's raw frame: the dark-subtracted pixels complemented and turned upside down,
// then stretched by the "Intra" pre-filters; brighter to the right and more so downwards.
TEST_F(HamamatsuWorkstationTest, ACmosSensorAddedInTheHardwareDialogStoresItsExposureUpright)
{
    if (Delegated()) return;
    StartWorkstation(true);
    constexpr int width = 1000, height = 1506;
    {
        std::lock_guard<std::mutex> lock(cmos_->Mutex);
        cmos_->Sensors.push_back({0x00, 0x1111});
        cmos_->Image.assign(14 + size_t(width) * height * 2 + 16, 0);
        cmos_->Dark.assign(cmos_->Image.size(), 0);
        for (int yi = 0; yi < height; ++yi)
            for (int x = 0; x < width; ++x) {
                // Input row yi shows as row height - 1 - yi; its brightness grows with x + 2y.
                const int y = height - 1 - yi;
                const auto value = static_cast<uint16_t>(3500 - (x + 2 * y) * 3000 / (width + 2 * height));
                std::memcpy(cmos_->Image.data() + 14 + (size_t(yi) * width + x) * 2, &value, 2);
            }
    }
    AddConnection(kCmosConnection, [](QDialog&) {});
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    TakeExposure([&] { cmosTrigger_(); });

    const orbenta::testing::TPnm picture = StoredPicture();
    ASSERT_EQ(width, picture.Width);
    ASSERT_EQ(height, picture.Height);
    const int topLeft = picture.At(200, 200, 0), topRight = picture.At(800, 200, 0);
    const int bottomLeft = picture.At(200, 1300, 0), bottomRight = picture.At(800, 1300, 0);
    EXPECT_LT(topLeft, topRight);
    EXPECT_LT(topRight, bottomLeft);
    EXPECT_LT(bottomLeft, bottomRight);
    EXPECT_EQ(0u, StoredPixelSize().find("19.5")) << StoredPixelSize();
}

TEST_F(HamamatsuWorkstationTest, WithoutTheVendorLibraryTheExposureNamesItAndStoresNothing)
{
    if (Delegated()) return;
    StartWorkstation(false);
    AddConnection(kDcamConnection, [](QDialog&) {});
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
        EXPECT_NE(std::string::npos, boxes.front().find("libDCamLIB.so")) << boxes.front();
        EXPECT_NE(std::string::npos, boxes.front().find("vendor/hamamatsu-dcam")) << boxes.front();
        EXPECT_NE(as_expose, Xray().ModuleManager()->GetCurrentAcquireState());
        EXPECT_FALSE(Form.IsImageShown());
    });
    ASSERT_TRUE(shown) << "no form was shown";
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// With the program's simulation on and no vendor library, the CMOS connection takes the host's
// simulated picture (a picture the user left in the module's simulation folder) and the form's
// title says the device is simulated.
TEST_F(HamamatsuWorkstationTest, InSimulationTheCmosConnectionStoresTheHostsPictureWithoutHardware)
{
    if (Delegated()) return;
    StartWorkstation(false);
    SwitchOnXraySimulation();
    const std::string folder = SimulationFolderOf(ProgramLibraryFolder() + "/MxSensHamamatsu.so");
    fs::create_directories(folder);
    std::vector<uint16_t> picture;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) picture.push_back(static_cast<uint16_t>((x + 3 * y) * 300));
    const std::vector<uint8_t> tiff = orbenta::fakesdk::FakeTiff16(picture, 64, 48, 25.0);
    std::ofstream(fs::path(folder) / "sample.tif", std::ios::binary)
        .write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
    AddConnection(kCmosConnection, [](QDialog&) {});
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        EXPECT_NE(std::string::npos, Form.windowTitle().toStdString().find("(SIMULATION) [")) << Form.windowTitle().toStdString();
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == as_expose; },
                                       std::chrono::seconds(20)))
            << FirstBox();
        QAction* trigger = Form.findChild<QAction*>("SimulationTriggerItem");
        ASSERT_NE(nullptr, trigger);
        ASSERT_TRUE(trigger->isVisible()) << "the form offers the simulated exposure";
        trigger->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown() || !boxes.empty(); }, std::chrono::seconds(20)))
            << FirstBox();
        ASSERT_TRUE(Form.IsImageShown()) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";
    const orbenta::testing::TPnm stored = StoredPicture();
    ASSERT_EQ(64, stored.Width);
    ASSERT_EQ(48, stored.Height);
    EXPECT_LT(stored.At(8, 8, 0), stored.At(56, 8, 0));
    EXPECT_LT(stored.At(56, 8, 0), stored.At(8, 40, 0));
    EXPECT_LT(stored.At(8, 40, 0), stored.At(56, 40, 0));
    EXPECT_EQ(0u, StoredPixelSize().find("25")) << StoredPixelSize();
}

}  // namespace
}  // namespace orbenta::window_flow_test
