// The USB intra-oral camera's virtual serial port: finding the port the camera answers on,
// switching the camera on and off (and waiting until its video device has appeared) and the
// pressure-sensor parameters of its trigger.
//
// Requests and replies (9600 baud, even parity, one stop bit, no flow control, DTR and RTS on):
// "v" identify (22 bytes; from the third byte on the configured camera reply), "o" on and "p" off
// (0x01), "9" read the pressure parameters (7 bytes), "0" and 7 bytes write them (0x01). Replies
// are polled on the calling thread, which blocks for the time-outs (at most a few seconds).
//
// Thread rules: main thread only.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>

#include "settings_ui/devices/PedalCommandDlgs.h"

class QSerialPort;

namespace orbenta {

class TCustomIniFile;

// Where the machine lists its serial ports and video devices, and where their device files are.
struct TVistaCamUsbSystem {
    std::string SysClassFolder = "/sys/class";
    std::string DeviceFolder = "/dev";
};

class TVistaCamUsbDevice {
public:
    // CameraReply: "VistaCamCameraReply" of section "FootPedal"; DeviceDescription:
    // "DvDeviceDescription" of section "Video" (the camera's video device name; empty: one of the
    // camera family's names).
    TVistaCamUsbDevice(std::string CameraReply, std::string DeviceDescription, TVistaCamUsbSystem System = {});

    // Finds the camera's port (PortName first when given; receives the port found) and switches
    // the camera on; with Wait, until its video device is there.
    bool Open(QSerialPort& Port, bool Wait, std::string& PortName);
    // Switches the camera off and closes the port, when it is open.
    void Close(QSerialPort& Port);
    bool SetCameraOn(QSerialPort& Port, bool On, bool Wait);
    bool GetPressureParams(QSerialPort& Port, TVistaCamPressureParams& Params);
    bool SetPressureParams(QSerialPort& Port, const TVistaCamPressureParams& Params);

    // The port given, else the machine's USB serial ports ttyUSB0 to ttyUSB99 in turn; false at
    // once when Port is already open; one "VistaCam usb not detected." box when none answers.
    bool FindPort(QSerialPort& Port, std::string& PortName);
    bool ProbePort(QSerialPort& Port, const std::string& PortName);
    // Up to RegistrationWaitMs for the camera's video device, looking every 400 ms.
    bool WaitForRegistration();

    int RegistrationWaitMs = 10000;

private:
    bool VideoDevicePresent(bool& EnumerationFailed) const;

    std::string cameraReply_;
    std::string deviceDescription_;
    TVistaCamUsbSystem system_;
};

// Opens Device on Port, trying first the port last found ("VistaCamLastComm" of section "Video"
// of the computer's settings ComputerIni), which is written back when the camera answers on
// another one.
bool OpenVistaCamUsbOnLastPort(TVistaCamUsbDevice& Device, QSerialPort& Port, TCustomIniFile& ComputerIni, bool Wait);

// Reads N bytes whenever N are waiting, for the whole of TimeoutMs, polling every 10 ms; Reply
// is the last N read. True when any read happened.
bool ReadSerialReply(QSerialPort& Port, int N, int TimeoutMs, QByteArray& Reply);

}  // namespace orbenta
