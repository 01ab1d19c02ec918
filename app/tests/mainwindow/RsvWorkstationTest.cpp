// The RSV module in the real program on a real embedded database, set up as a user does it, as an
// installation with the test component holds it (InstalledDriverFixture.h tells how): the module
// in the installation's module folder, the hardware dialog lists its two connection types and adds
// a device of one, and the X-ray input form acquires through it. The vendor libraries are the
// scripted fakes of the module's tests, in their SDKs' folders as the test component installs
// them. Without a vendor library the device names it and stores nothing; in simulation an RSV3
// device takes the host's simulation image without any.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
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
#include "platform/win/ProgramFiles.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "tests/fakesdk/FakeImages.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

class RsvWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        ::setenv("OB_FAKE_E2VIO_SCRIPT", temp.PathOf("rsv3.script").c_str(), 1);
        ::setenv("OB_FAKE_RSVHD_SCRIPT", temp.PathOf("rsvhd.script").c_str(), 1);
        // A small sensor (port 0) of 35 x 25 pixels that gives an image at every arming.
        std::ofstream(temp.PathOf("rsv3.script")) << "sensor USB#1 2 35 25 0012ABCD\n";
        // The box waits for the trigger, captures and has the image ready, one state a poll.
        std::ofstream(temp.PathOf("rsvhd.script")) << "status 17\nstatus 18\nstatus 20\nstatus 21\nimage 35 25\n";
    }
    void TearDown() override
    {
        if (!Delegated()) {
            ::unsetenv("OB_FAKE_E2VIO_SCRIPT");
            ::unsetenv("OB_FAKE_RSVHD_SCRIPT");
        }
        InstalledDriverTest::TearDown();
    }

    static std::string Rsv3Folder() { return ProgramLibraryFolder() + "/vendor/rsv3"; }
    static std::string BoxLibrary() { return ProgramLibraryFolder() + "/vendor/rsvhd/librsvhd.so"; }
    // The other IO USB SDK, which an RSV3 device falls back to.
    static std::string E2vLibrary() { return ProgramLibraryFolder() + "/vendor/e2vio/libIO_XRayUSB_MD_VC80.so"; }
    // The installed fake vendor library taken away.
    static void RemoveLibrary(const std::string& File)
    {
        ASSERT_TRUE(fs::is_regular_file(File)) << File;
        fs::remove(File);
    }

    // The installed module, the program started again, a patient open.
    void StartWorkstation()
    {
        StartWindow();
        RestartProgram();
        OpenNewPatient("RSV-1");
    }

    // In the hardware dialog: a new connection of the RSV module's connection type Connection (as
    // the choice lists it under the module), set up by Configure in its device dialog when given, saved; the
    // connection types the choice lists under the module go to Offered.
    void AddDevice(const std::string& Connection, std::vector<std::string>& Offered,
                   const std::function<void(QDialog&)>& Configure = {})
    {
        answers = {mrYes};
        Offered = AddConnectionOf("RSV", Connection, [&] { Item("CfgXraySettingsItem")->trigger(); }, Configure).Offered;
        boxes.clear();
        captions.clear();
    }

    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // From the input form: the X-ray command, the image the device delivers (Exposure, when given,
    // brings it about once the device is ready), saved.
    void Acquire(const std::function<void(TInputFormMx&)>& Exposure = {})
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            if (Exposure) {
                ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                               std::chrono::seconds(60)))
                    << FirstBox();
                Exposure(Form);
            }
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60))) << FirstBox();
            Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
        });
        ASSERT_TRUE(shown) << "no form was shown";
    }

    // The stored image as djpeg decodes it, with the pixel size the database holds.
    orbenta::testing::TPnm StoredPicture(std::string& PixelSize)
    {
        EXPECT_EQ(1, window->PhotoList()->Count()) << FirstBox();
        if (window->PhotoList()->Count() < 1) return {};
        int32_t kind = 0;
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
        const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
        PixelSize = rows.empty() ? std::string() : rows[0];
        return Djpeg(bytes);
    }

    // The fake's picture rises in reading order; Inverted: it falls. Upright either way, so the
    // four corners keep their order.
    static void ExpectUpright(const orbenta::testing::TPnm& Picture, bool Inverted, int Width = 35, int Height = 25)
    {
        ASSERT_EQ(Width, Picture.Width);
        ASSERT_EQ(Height, Picture.Height);
        const int topLeft = Picture.At(1, 1, 0), topRight = Picture.At(Width - 2, 1, 0);
        const int bottomLeft = Picture.At(1, Height - 2, 0), bottomRight = Picture.At(Width - 2, Height - 2, 0);
        if (Inverted) {
            EXPECT_GT(topLeft, topRight);
            EXPECT_GT(topRight, bottomLeft);
            EXPECT_GT(bottomLeft, bottomRight);
        } else {
            EXPECT_LT(topLeft, topRight);
            EXPECT_LT(topRight, bottomLeft);
            EXPECT_LT(bottomLeft, bottomRight);
        }
    }
};

TEST_F(RsvWorkstationTest, TheDialogOffersBothConnectionsAndAnRsv3ExposureIsStoredUpright)
{
    if (Delegated()) return;
    StartWorkstation();
    std::vector<std::string> offered;
    AddDevice("RSV3", offered);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ((std::vector<std::string>{"RSV3", "RSVHD wireless Sensor"}), offered);
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();

    // The fake sensor exposes by itself once armed.
    Acquire();
    std::string pixelSize;
    const orbenta::testing::TPnm picture = StoredPicture(pixelSize);
    // The sensor gives dark for much exposure: the stored image is the inverted frame.
    ExpectUpright(picture, true);
    EXPECT_EQ(0u, pixelSize.find("19")) << pixelSize;
    EXPECT_EQ("RSV", Trim(Rows("select MODULENAME from MXDEVICECONNECTION;").at(0)));
}

// Binning chosen for the small sensor in the device dialog: the sensor gives half the pixels each
// way, stored at twice the pixel size.
TEST_F(RsvWorkstationTest, ABinnedRsv3ExposureIsStoredAt38Micrometres)
{
    if (Delegated()) return;
    std::ofstream(temp.PathOf("rsv3.script")) << "sensor USB#1 2 40 36 0012ABCD\n";
    StartWorkstation();
    std::vector<std::string> offered;
    AddDevice("RSV3", offered, [](QDialog& Device) {
        auto* binning = Device.findChild<QComboBox*>("BinningModeCb");
        ASSERT_NE(nullptr, binning);
        binning->setCurrentIndex(binning->findText("Binning2x2"));
        Device.findChild<QPushButton*>("OKBtn")->click();
    });
    Acquire();
    std::string pixelSize;
    ExpectUpright(StoredPicture(pixelSize), true, 20, 18);
    EXPECT_EQ(0u, pixelSize.find("38")) << pixelSize;
}

TEST_F(RsvWorkstationTest, ABoxAddedInTheDialogReadsItsFirmwareAndItsImageIsStoredUpright)
{
    if (Delegated()) return;
    StartWorkstation();
    std::vector<std::string> offered;
    std::vector<std::string> shownInDialog;
    AddDevice("RSVHD wireless Sensor", offered, [&](QDialog& Device) {
        // This machine has no Bluetooth serial port: the stored COM0 is named missing.
        shownInDialog.clear();
        for (const std::string& box : boxes)
            if (box.find("toolbar") == std::string::npos) shownInDialog.push_back(box);
        auto* info = Device.findChild<QPushButton*>("InfoBtn");
        ASSERT_NE(nullptr, info);
        info->click();
        shownInDialog.push_back(boxes.back());
        Device.findChild<QPushButton*>("OKBtn")->click();
    });
    ASSERT_EQ(2u, shownInDialog.size()) << ::testing::PrintToString(shownInDialog);
    EXPECT_EQ("The configured sensor box port (COM0) does not exist.", shownInDialog[0]);
    EXPECT_NE(std::string::npos, shownInDialog[1].find("Revision = 0321")) << shownInDialog[1];
    EXPECT_NE(std::string::npos, shownInDialog[1].find("Type = Hamamatsu\r\nSize = E2V T2")) << shownInDialog[1];

    Acquire();
    std::string pixelSize;
    ExpectUpright(StoredPicture(pixelSize), false);
    EXPECT_EQ(0u, pixelSize.find("19")) << pixelSize;
}

TEST_F(RsvWorkstationTest, WithoutTheBoxLibraryTheDeviceNamesItAndTheFormStoresNothing)
{
    if (Delegated()) return;
    RemoveLibrary(BoxLibrary());
    StartWorkstation();
    std::vector<std::string> offered;
    std::vector<std::string> shownInDialog;
    AddDevice("RSVHD wireless Sensor", offered, [&](QDialog& Device) {
        Device.findChild<QPushButton*>("InfoBtn")->click();
        shownInDialog = boxes;
        Device.findChild<QPushButton*>("OKBtn")->click();
    });
    ASSERT_FALSE(shownInDialog.empty());
    EXPECT_NE(std::string::npos, shownInDialog.back().find("Unable to open RSV-HD device")) << shownInDialog.back();
    EXPECT_NE(std::string::npos, shownInDialog.back().find(BoxLibrary()))
        << shownInDialog.back();

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30)));
        // The box's revision could not be read: the device does not start.
        EXPECT_NE(std::string::npos, boxes.front().find("RSV-HD firmware version not set")) << boxes.front();
        EXPECT_FALSE(Form.IsImageShown());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select IMAGEID from IMAGE;").empty());
}

TEST_F(RsvWorkstationTest, WithoutTheSensorLibraryTheRsv3DeviceNamesItAndTheFormStoresNothing)
{
    if (Delegated()) return;
    RemoveLibrary(Rsv3Folder() + "/libRsv3.so");
    RemoveLibrary(E2vLibrary());
    StartWorkstation();
    std::vector<std::string> offered;
    AddDevice("RSV3", offered);
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(30)));
        EXPECT_NE(std::string::npos, boxes.front().find("Error starting E2V sensor: ")) << boxes.front();
        EXPECT_NE(std::string::npos, boxes.front().find(Rsv3Folder() + "/libRsv3.so")) << boxes.front();
        EXPECT_FALSE(Form.IsImageShown());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// A first X-ray without hardware: simulation switched on in the device settings, no vendor
// library anywhere, an RSV3 device added in the hardware dialog; the simulated exposure brings
// the host's simulation image through the sensor's image road.
TEST_F(RsvWorkstationTest, InSimulationAnRsv3DeviceTakesTheSimulationImageWithoutHardware)
{
    if (Delegated()) return;
    RemoveLibrary(BoxLibrary());
    RemoveLibrary(E2vLibrary());
    ASSERT_TRUE(fs::is_directory(Rsv3Folder()));
    fs::remove_all(Rsv3Folder());
    StartWorkstation();
    SwitchOnXraySimulation();
    const std::string folder = SimulationFolderOf(ProgramLibraryFolder() + "/MxSensRsv.so");
    fs::create_directories(folder);
    const std::vector<uint8_t> tiff =
        orbenta::fakesdk::FakeTiff16(orbenta::fakesdk::FakeRaw16(35, 25), 35, 25, 19.0);
    std::ofstream(folder + "/0001.tif", std::ios::binary)
        .write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
    std::vector<std::string> offered;
    AddDevice("RSV3", offered);

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        const std::string caption = Form.windowTitle().toStdString();
        EXPECT_NE(std::string::npos, caption.find("(SIMULATION) [RSV3")) << caption;
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                       std::chrono::seconds(30)))
            << FirstBox();
        Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown);
    std::string pixelSize;
    // The simulation frame goes through the sensor's road, which inverts it; its pixel size is the
    // simulation image's.
    ExpectUpright(StoredPicture(pixelSize), true);
    EXPECT_NEAR(19.0, std::stod(pixelSize), 0.01) << pixelSize;
    EXPECT_FALSE(fs::exists(Rsv3Folder()));
}

}  // namespace
}  // namespace orbenta::window_flow_test
