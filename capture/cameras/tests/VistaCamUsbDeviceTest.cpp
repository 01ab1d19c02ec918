#include "capture/cameras/VistaCamUsbDevice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QSerialPort>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// A camera at the far end of a pseudo-terminal, answering the camera's requests.
class TFakeCamera {
public:
    explicit TFakeCamera(std::string Identity) : identity_(std::move(Identity))
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(0, ::grantpt(master_));
        EXPECT_EQ(0, ::unlockpt(master_));
        thread_ = std::thread([this] { Serve(); });
    }
    ~TFakeCamera()
    {
        stop_ = true;
        thread_.join();
        ::close(master_);
    }
    std::string TerminalName() const { return ::ptsname(master_); }

    std::atomic<char> SwitchAnswer{0x01};
    std::atomic<char> WriteAnswer{0x01};
    std::atomic<bool> On{false};
    std::string Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Delay, Sens, Thres (high byte first) and Enable as the camera holds them.
    std::string Pressure() const
    {
        std::lock_guard lock(mutex_);
        return pressure_;
    }

private:
    void Serve()
    {
        std::string pending;
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0 || !(fd.revents & POLLIN)) continue;
            char buffer[64];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.append(buffer, static_cast<size_t>(n));
            while (!pending.empty()) {
                const char request = pending[0];
                if (request == '0' && pending.size() < 8) break;
                std::string reply;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                    if (request == 'v') reply = "\x02\x10" + identity_;
                    if (request == 'o' || request == 'p') {
                        reply = std::string(1, SwitchAnswer.load());
                        On = request == 'o';
                    }
                    if (request == '9') reply = pressure_;
                    if (request == '0') {
                        pressure_ = pending.substr(1, 7);
                        reply = std::string(1, WriteAnswer.load());
                        pending.erase(0, 7);
                    }
                }
                pending.erase(0, 1);
                if (!reply.empty()) {
                    EXPECT_EQ(static_cast<ssize_t>(reply.size()), ::write(master_, reply.data(), reply.size()));
                }
            }
        }
    }

    std::string identity_;
    int master_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string requests_;
    std::string pressure_{"\x01\x2C\x00\x64\x02\x00\x01", 7};
};

// Twenty identification characters: the configured reply and what the camera adds after it.
constexpr const char* CameraIdentity = "VistaCAM3HR-Rev2.07x";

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
    AddVideoDevice("VistaCam Digital");

    TVistaCamUsbDevice device("VistaCAM3HR", "", System());
    QSerialPort port;
    std::string found;
    ASSERT_TRUE(device.Open(port, true, found)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(cameraPort, found);
    EXPECT_TRUE(port.isOpen());
    // (A pseudo-terminal keeps no parity and has no modem lines to judge.)
    EXPECT_EQ(QSerialPort::Baud9600, port.baudRate());
    EXPECT_EQ("vo", camera.Requests());
    EXPECT_EQ("vv", other.Requests()) << "two identification attempts";
    EXPECT_TRUE(camera.On);
    EXPECT_TRUE(Errors().empty());

    // Already open: nothing is searched.
    std::string again;
    EXPECT_FALSE(device.FindPort(port, again));

    device.Close(port);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(camera.On);
    EXPECT_EQ("vop", camera.Requests());

    // The port given is tried first.
    std::string given = cameraPort;
    ASSERT_TRUE(device.Open(port, false, given));
    EXPECT_EQ("vopvo", camera.Requests());
    EXPECT_EQ("vv", other.Requests());
}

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
    ASSERT_TRUE(device.FindPort(port, portName));

    TVistaCamPressureParams params;
    ASSERT_TRUE(device.GetPressureParams(port, params));
    EXPECT_EQ((TVistaCamPressureParams{.Delay = 300, .Sensitivity = 100, .Threshold = 512, .ButtonEvents = true}),
              params);

    ASSERT_TRUE(device.SetPressureParams(
        port, TVistaCamPressureParams{.Delay = 1023, .Sensitivity = 7, .Threshold = 1024, .ButtonEvents = false}));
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
    noList.RegistrationWaitMs = 0;
    EXPECT_FALSE(noList.WaitForRegistration());
    EXPECT_EQ((std::vector<std::string>{"VistaCam usb not detected in 1.0s.", "Error getting class devices.",
                                        "VistaCam usb not detected in 0.0s."}),
              Errors());
}

}  // namespace
}  // namespace orbenta
