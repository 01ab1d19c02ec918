/*
 * Drives the camera through one-letter requests on a serial port that the caller owns and passes
 * to each call; the device object keeps only its settings. Opening runs from the remembered port
 * through FindPort and ProbePort to SetCameraOn and, when asked, WaitForRegistration. FindPort
 * needs a closed port, while the methods that send requests need the open one it leaves behind.
 * Replies are gathered by polling, without a return to the event loop.
 */
#include "capture/cameras/VistaCamUsbDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr char Success = 0x01;
constexpr int SwitchReplyMs = 200;
constexpr int PressureReadMs = 1000;
constexpr int IdentifyReplyBytes = 22;
constexpr int IdentifyReplyMs = 2000;
constexpr int ProbeAttempts = 2;
constexpr int RegistrationPollMs = 400;
constexpr int UsbSerialPorts = 100;

// The video device names the camera family registers under when no name is configured.
constexpr const char* FamilyNames[] = {"Duerr VistaCam Vozeduz", "VistaCam Digital", "SiroCam Digital"};

// Waits for the bytes to go out, because QSerialPort otherwise sends its buffer from the event
// loop, which does not run while this code polls. A failed write shows up only as a missing reply.
void Send(QSerialPort& Port, const QByteArray& Bytes)
{
    Port.write(Bytes);
    Port.waitForBytesWritten(SwitchReplyMs);
}

// Keeps the low 16 bits: 300 is 0x012C and goes out as 0x01, 0x2C, while 65536 would go out as 0.
void PutHighFirst(QByteArray& Out, int32_t Value)
{
    Out.append(static_cast<char>((Value >> 8) & 0xFF));
    Out.append(static_cast<char>(Value & 0xFF));
}

// The reverse of PutHighFirst: 0x01, 0x2C gives 256 + 44 = 300. The unsigned casts keep bytes from
// 0x80 up from turning negative, so the result is 0 to 65535.
int32_t HighFirst(const QByteArray& In, int At)
{
    return (static_cast<uint8_t>(In[At]) << 8) | static_cast<uint8_t>(In[At + 1]);
}

std::string FirstLine(const std::filesystem::path& File)
{
    std::ifstream in(File);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool OpenVistaCamUsbOnLastPort(TVistaCamUsbDevice& Device, QSerialPort& Port, TCustomIniFile& ComputerIni, bool Wait)
{
    const std::string last = ComputerIni.ReadString("Video", "VistaCamLastComm", "");
    // Open replaces this name only when another port answered, so the settings are written just on
    // a change; a failed Open leaves them as they were.
    std::string found = last;
    if (!Device.Open(Port, Wait, found)) return false;
    if (found != last) {
        ComputerIni.WriteString("Video", "VistaCamLastComm", found);
        ComputerIni.UpdateFile();
    }
    return true;
}

// Lasts the whole of TimeoutMs even after a successful read. With N = 1, a 0x00 followed in time
// by a 0x01 leaves 0x01 in Reply. Fewer than N bytes stay in the port and give false with an empty
// Reply.
bool ReadSerialReply(QSerialPort& Port, int N, int TimeoutMs, QByteArray& Reply)
{
    Reply.clear();
    bool read = false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < TimeoutMs) {
        if (Port.bytesAvailable() >= N) {
            Reply = Port.read(N);
            read = true;
        } else if (!Port.waitForReadyRead(10)) {
            // A failed wait can return at once; this pause then keeps the loop from spinning.
            QThread::msleep(1);
        }
    }
    return read;
}

TVistaCamUsbDevice::TVistaCamUsbDevice(std::string CameraReply, std::string DeviceDescription, TVistaCamUsbSystem System)
    : cameraReply_(std::move(CameraReply)), deviceDescription_(std::move(DeviceDescription)), system_(std::move(System))
{
}

bool TVistaCamUsbDevice::Open(QSerialPort& Port, bool Wait, std::string& PortName)
{
    LogVideo("VistaCamUsbOpen", llInfo);
    if (!FindPort(Port, PortName)) return false;
    // The port is open from here on and stays open when switching on fails; closing it is left to
    // the caller.
    return SetCameraOn(Port, true, Wait);
}

void TVistaCamUsbDevice::Close(QSerialPort& Port)
{
    if (!Port.isOpen()) return;
    LogVideo("VistaCamUsbClose", llInfo);
    LogVideo("Turning camera off.", llInfo);
    Send(Port, "p");
    QByteArray reply;
    // The answer is not examined, so the port closes whether or not the camera confirms.
    ReadSerialReply(Port, 1, SwitchReplyMs, reply);
    Port.clear(QSerialPort::AllDirections);
    // Handlers of pending events may run inside this call, while the port is still open.
    QCoreApplication::processEvents();
    Port.close();
}

bool TVistaCamUsbDevice::SetCameraOn(QSerialPort& Port, bool On, bool Wait)
{
    if (!Port.isOpen()) return false;
    LogVideo(On ? "Turning camera on." : "Turning camera off.", llInfo);
    Send(Port, On ? "o" : "p");
    QByteArray reply;
    if (ReadSerialReply(Port, 1, SwitchReplyMs, reply) && reply[0] == Success) return Wait ? WaitForRegistration() : true;
    ShowErrorMsg("Unable to control VistaCam.");
    return false;
}

bool TVistaCamUsbDevice::GetPressureParams(QSerialPort& Port, TVistaCamPressureParams& Params)
{
    LogVideo("Getting pressure sensitivity parameters", llInfo);
    QByteArray reply;
    if (Port.isOpen()) {
        Send(Port, "9");
        // Params is filled only from a complete reply, so it keeps its earlier values after a
        // failure.
        if (ReadSerialReply(Port, 7, PressureReadMs, reply)) {
            Params.Delay = HighFirst(reply, 0);
            Params.Sensitivity = HighFirst(reply, 2);
            Params.Threshold = HighFirst(reply, 4);
            Params.ButtonEvents = reply[6] != 0;
            return true;
        }
    }
    ShowErrorMsg("Unable to get VistaCam pressure sensitivity parameters.");
    return false;
}

bool TVistaCamUsbDevice::SetPressureParams(QSerialPort& Port, const TVistaCamPressureParams& Params)
{
    LogVideo(Format("Setting pressure sensitivity parameters: Delay=%d, Sens=%d, Thres=%d, Enable=%d", Params.Delay,
                    Params.Sensitivity, Params.Threshold, Params.ButtonEvents ? 1 : 0),
             llInfo);
    QByteArray reply;
    if (Port.isOpen()) {
        // The character 0, not a zero byte. With three 16-bit values and the flag the request is 1
        // + 6 + 1 = 8 bytes.
        QByteArray request("0");
        PutHighFirst(request, Params.Delay);
        PutHighFirst(request, Params.Sensitivity);
        PutHighFirst(request, Params.Threshold);
        request.append(static_cast<char>(Params.ButtonEvents ? 1 : 0));
        Send(Port, request);
        if (ReadSerialReply(Port, 1, SwitchReplyMs, reply) && reply[0] == Success) return true;
    }
    ShowErrorMsg("Unable to set VistaCam pressure sensitivity parameters.");
    return false;
}

bool TVistaCamUsbDevice::ProbePort(QSerialPort& Port, const std::string& PortName)
{
    LogVideo("Configuring VistaCam video on " + PortName, llInfo);
    // An earlier probe may have left the port open, and the new name is for the next open.
    Port.close();
    Port.setPortName(QString::fromStdString(PortName));
    if (!Port.open(QIODevice::ReadWrite)) {
        LogVideo(PortName + ": " + Port.errorString().toStdString(), llInfo);
        return false;
    }
    Port.setBaudRate(QSerialPort::Baud9600);
    Port.setDataBits(QSerialPort::Data8);
    Port.setParity(QSerialPort::EvenParity);
    Port.setStopBits(QSerialPort::OneStop);
    Port.setFlowControl(QSerialPort::NoFlowControl);
    Port.setDataTerminalReady(true);
    Port.setRequestToSend(true);
    LogVideo("Connecting VistaCam video...", llInfo);
    const QByteArray expected = QByteArray::fromStdString(cameraReply_);
    // A port that opens but stays silent costs about 2 * (1000 + 2000) = 6000 ms.
    for (int attempt = 0; attempt < ProbeAttempts; ++attempt) {
        QThread::msleep(1000);
        // Leftover bytes would shift the reply, and the comparison below counts from its start.
        Port.clear(QSerialPort::Input);
        Send(Port, "v");
        QByteArray reply;
        // Skipping two of the 22 bytes leaves 20, so a longer configured reply can never match.
        if (ReadSerialReply(Port, IdentifyReplyBytes, IdentifyReplyMs, reply) && reply.mid(2).startsWith(expected))
            return true;
    }
    // The port is still open here; the next probe or the end of FindPort closes it.
    return false;
}

bool TVistaCamUsbDevice::FindPort(QSerialPort& Port, std::string& PortName)
{
    if (Port.isOpen()) return false;
    if (!PortName.empty() && ProbePort(Port, PortName)) return true;
    for (int n = 0; n < UsbSerialPorts; ++n) {
        const std::string name = "ttyUSB" + std::to_string(n);
        std::error_code error;
        // With the error code given, a folder that cannot be looked at counts as absent instead of
        // raising.
        if (!std::filesystem::exists(std::filesystem::path(system_.SysClassFolder) / "tty" / name, error)) continue;
        const std::string candidate = (std::filesystem::path(system_.DeviceFolder) / name).string();
        // Already tried above. Names found here are remembered in this same form, for example
        // /dev/ttyUSB3, so the comparison catches them.
        if (candidate == PortName) continue;
        if (ProbePort(Port, candidate)) {
            PortName = candidate;
            return true;
        }
    }
    Port.close();
    ShowErrorMsg("VistaCam usb not detected.");
    return false;
}

// EnumerationFailed is raised here but never lowered, so over several looks it tells whether any
// of them failed. A device whose name cannot be read has an empty one and matches nothing.
bool TVistaCamUsbDevice::VideoDevicePresent(bool& EnumerationFailed) const
{
    const std::filesystem::path devices = std::filesystem::path(system_.SysClassFolder) / "video4linux";
    std::error_code error;
    std::filesystem::directory_iterator entries(devices, error);
    if (error) {
        EnumerationFailed = true;
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = FirstLine(entry.path() / "name");
        if (!deviceDescription_.empty()) {
            if (name == deviceDescription_) return true;
            continue;
        }
        for (const char* family : FamilyNames)
            if (name == family) return true;
    }
    return false;
}

bool TVistaCamUsbDevice::WaitForRegistration()
{
    LogVideo(Format("Waiting for VistaCam registration %s...", deviceDescription_), llInfo);
    bool enumerationFailed = false;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (VideoDevicePresent(enumerationFailed)) {
            LogVideo("VistaCam registration detected", llInfo);
            return true;
        }
        // Tested after the look, so even a wait of 0 gets one look. By default the looks come at
        // about 0, 400, 800 ms and so on up to 10000 ms.
        if (elapsed.elapsed() >= RegistrationWaitMs) break;
        QThread::msleep(RegistrationPollMs);
    }
    // Once per wait, not at every look.
    if (enumerationFailed) ShowErrorMsg("Error getting class devices.");
    ShowErrorMsg(Format("VistaCam usb not detected in %0.1fs.", RegistrationWaitMs / 1000.0));
    return false;
}

}  // namespace orbenta
