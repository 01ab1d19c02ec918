/*
 * Tests how TVistaCamUsbDevice finds its camera among serial ports, switches it, exchanges
 * pressure parameters and waits for its video device. The fixture builds small copies of the
 * system's class and device folders in a temporary folder, and System() points the device at them.
 * Fake cameras behind pseudo-terminals record the request bytes they get, so tests compare whole
 * request strings. Errors() returns the logged errors in order, and several tests rely on that
 * order.
 */
#include "capture/cameras/VistaCamUsbDevice.h"

#include <gtest/gtest.h>

#include <QSerialPort>
#include <filesystem>
#include <fstream>
#include <thread>

#include "capture/cameras/tests/FakeUsbCamera.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::CameraIdentity;
using testing_support::TFakeCamera;

class VistaCamUsbDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        fs::create_directories(folder_.Path() / "sys/class/tty");
        fs::create_directories(folder_.Path() / "sys/class/video4linux");
        fs::create_directories(folder_.Path() / "dev");
    }
    TVistaCamUsbSystem System() const
    {
        return {(folder_.Path() / "sys/class").string(), (folder_.Path() / "dev").string()};
    }
    // A USB serial port the machine lists, its device file reaching Terminal (none: no file). Each
    // test takes port numbers of its own: the serial port's lock file is named after it.
    std::string AddPort(int Number, const std::string& Terminal)
    {
        const std::string name = "ttyUSB" + std::to_string(Number);
        fs::create_directories(folder_.Path() / "sys/class/tty" / name);
        const fs::path device = folder_.Path() / "dev" / name;
        if (!Terminal.empty()) fs::create_symlink(Terminal, device);
        return device.string();
    }
    void AddVideoDevice(const std::string& Name)
    {
        // The counter gives each call a folder of its own, video0, then video1, so a second name
        // does not overwrite the first.
        const fs::path device = folder_.Path() / "sys/class/video4linux" / ("video" + std::to_string(videoDevices_++));
        fs::create_directories(device);
        std::ofstream(device / "name") << Name << "\n";
    }
    std::vector<std::string> Errors() const { return core_.LogsAt(llError); }

    testing_support::TTempFolder folder_{"vistacamusb"};
    TCoreTestDouble core_;
    int videoDevices_ = 0;
};

TEST_F(VistaCamUsbDeviceTest, TheCameraIsFoundOnThePortThatIdentifiesItselfAndSwitchedOnUntilItsVideoDeviceIsThere)
{
    TFakeCamera other("SomethingElse-0000000");
    TFakeCamera camera(CameraIdentity);
    AddPort(10, "");                       // listed, no device file
    AddPort(11, other.TerminalName());     // answers, but as another device
    const std::string cameraPort = AddPort(12, camera.TerminalName());
    AddVideoDevice("Integrated Webcam");
    // Both names are listed before the device opens, so a look for the video device finds it at
    // once instead of after a wait.
    AddVideoDevice("VistaCam Digital");

    TVistaCamUsbDevice device("VistaCAM3HR", "", System());
    QSerialPort port;
    std::string found;
    ASSERT_TRUE(device.Open(port, true, found)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(cameraPort, found);
    EXPECT_TRUE(port.isOpen());
    // (A pseudo-terminal keeps no parity and has no modem lines to judge.)
    EXPECT_EQ(QSerialPort::Baud9600, port.baudRate());
    // v asks for the identity and o switches the camera on. The identity comes first, so the other
    // device is not sent an o.
    EXPECT_EQ("vo", camera.Requests());
    EXPECT_EQ("vv", other.Requests()) << "two identification attempts";
    EXPECT_TRUE(camera.On);
    EXPECT_TRUE(Errors().empty());

    // Already open: nothing is searched.
    std::string again;
    // False does not mean that no camera exists: with the port open no search is run, which the
    // request strings below confirm.
    EXPECT_FALSE(device.FindPort(port, again));

    device.Close(port);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(camera.On);
    EXPECT_EQ("vop", camera.Requests());

    // The port given is tried first.
    std::string given = cameraPort;
    ASSERT_TRUE(device.Open(port, false, given));
    // One more v and o here, while the other fake still has its two: starting with the given port
    // spares the rest of the search.
    EXPECT_EQ("vopvo", camera.Requests());
    EXPECT_EQ("vv", other.Requests());
}

// One port has no device file and one gives a foreign answer, yet the whole search logs a single
// error, not one per port.
TEST_F(VistaCamUsbDeviceTest, WithoutAnAnsweringCameraTheUserSeesOneNotDetectedBox)
{
    TFakeCamera other("SomethingElse-0000000");
    AddPort(20, "");
    AddPort(21, other.TerminalName());
    TVistaCamUsbDevice device("VistaCAM3HR", "", System());
    QSerialPort port;
    std::string found;
    EXPECT_FALSE(device.Open(port, false, found));
    EXPECT_EQ((std::vector<std::string>{"VistaCam usb not detected."}), Errors());
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(found.empty());
}

TEST_F(VistaCamUsbDeviceTest, ThePressureParametersTravelHighByteFirstAndAWrongAnswerIsReported)
{
    TFakeCamera camera(CameraIdentity);
    std::string portName = AddPort(30, camera.TerminalName());
    TVistaCamUsbDevice device("VistaCAM3HR", "", System());
    QSerialPort port;
    // FindPort leaves the port open, and the parameter calls below depend on that.
    ASSERT_TRUE(device.FindPort(port, portName));

    TVistaCamPressureParams params;
    ASSERT_TRUE(device.GetPressureParams(port, params));
    EXPECT_EQ((TVistaCamPressureParams{.Delay = 300, .Sensitivity = 100, .Threshold = 512, .ButtonEvents = true}),
              params);

    ASSERT_TRUE(device.SetPressureParams(
        port, TVistaCamPressureParams{.Delay = 1023, .Sensitivity = 7, .Threshold = 1024, .ButtonEvents = false}));
    // Two bytes each for delay, sensitivity and threshold, then one for the buttons: 1023 is 03
    // FF, 7 is 00 07, 1024 is 04 00, false is 00. The length 7 has to be given, as a plain literal
    // would end at its first zero byte.
    EXPECT_EQ(std::string("\x03\xFF\x00\x07\x04\x00\x00", 7), camera.Pressure());
    EXPECT_TRUE(Errors().empty());

    camera.WriteAnswer = 0x00;
    EXPECT_FALSE(device.SetPressureParams(port, params));
    camera.SwitchAnswer = 0x15;
    EXPECT_FALSE(device.SetCameraOn(port, true, false));
    EXPECT_EQ((std::vector<std::string>{"Unable to set VistaCam pressure sensitivity parameters.",
                                        "Unable to control VistaCam."}),
              Errors());

    // A closed port reports the same failures without a byte sent.
    port.close();
    // Taken after closing, so a byte sent by either call below would show as a difference.
    const std::string sent = camera.Requests();
    EXPECT_FALSE(device.GetPressureParams(port, params));
    EXPECT_FALSE(device.SetPressureParams(port, params));
    EXPECT_EQ(sent, camera.Requests());
    EXPECT_EQ("Unable to get VistaCam pressure sensitivity parameters.", Errors().at(2));
    EXPECT_EQ("Unable to set VistaCam pressure sensitivity parameters.", Errors().at(3));
}

TEST_F(VistaCamUsbDeviceTest, TheRegistrationWaitLooksForTheConfiguredNameAndGivesUpAfterItsTime)
{
    AddVideoDevice("VistaCam Digital");
    TVistaCamUsbDevice named("VistaCAM3HR", "Duerr VistaCam USB 3", System());
    named.RegistrationWaitMs = 1000;
    EXPECT_FALSE(named.WaitForRegistration()) << "a configured name is the only one looked for";
    EXPECT_EQ((std::vector<std::string>{"VistaCam usb not detected in 1.0s."}), Errors());

    // The device appears while the wait runs.
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        AddVideoDevice("Duerr VistaCam USB 3");
    });
    named.RegistrationWaitMs = 10000;
    EXPECT_TRUE(named.WaitForRegistration());
    later.join();
    EXPECT_EQ(1u, Errors().size());

    TVistaCamUsbDevice noList("VistaCAM3HR", "", TVistaCamUsbSystem{(folder_.Path() / "none").string(), "/dev"});
    // Even with no time to wait the list is looked at once, which is why the missing folder is
    // reported before the timeout.
    noList.RegistrationWaitMs = 0;
    EXPECT_FALSE(noList.WaitForRegistration());
    EXPECT_EQ((std::vector<std::string>{"VistaCam usb not detected in 1.0s.", "Error getting class devices.",
                                        "VistaCam usb not detected in 0.0s."}),
              Errors());
}

}  // namespace
}  // namespace orbenta
