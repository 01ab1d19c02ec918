// The serial port of the foot pedal: the line settings parsed from the stored mode string
// ("com1:1200,E,7,1"), and the port itself behind a small interface so that the pedal layer can
// be driven by a fake one where a real line cannot be made (modem lines of a pseudo terminal).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orbenta {

enum class TPedalParity { None, Odd, Even, Mark, Space };
enum class TPedalStopBits { One, OneAndHalf, Two };

struct TPedalPortSettings {
    std::string DeviceName;  // as written before the first ":", e.g. "com2"
    std::string DevicePath;  // the Linux device it names, e.g. "/dev/ttyS1"
    int32_t BaudRate = 9600;
    TPedalParity Parity = TPedalParity::None;
    int32_t DataBits = 8;
    TPedalStopBits StopBits = TPedalStopBits::One;

    bool operator==(const TPedalPortSettings&) const = default;
};

// Parses a mode string: the device name up to the first ":" (or blank), then either the
// positional form "baud,parity,data,stop" (commas or blanks between) or the keyword form
// "baud=b parity=p data=d stop=s" (further keywords of that form such as "dtr=on" are accepted
// and left to the pedal). The old two-digit baud abbreviations (11, 15, 30, 60, 12, 24, 48, 96,
// 19) stand for 110 ... 19200. A baud rate outside the supported list becomes 9600; data bits
// outside 5 to 8 become 8. Empty when the text is not a mode string.
std::optional<TPedalPortSettings> ParseCommParameters(const std::string& Text);

// The Linux serial device of a device name: "comN" (any case) is /dev/ttyS(N-1); a name that is
// a path (starts with "/") stands as it is; any other name is looked up in /dev.
std::string SerialDevicePath(const std::string& DeviceName);

// Modem-status lines as the pedal reads them.
struct TModemLines {
    bool Cts = false;
    bool Dsr = false;
    bool Rlsd = false;  // carrier detect
    bool Ring = false;
};

class IPedalPort {
public:
    virtual ~IPedalPort() = default;
    // Opens the port with Settings and sets DTR and RTS; false when it cannot be opened.
    virtual bool Open(const TPedalPortSettings& Settings, bool Dtr, bool Rts) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Up to MaxBytes bytes received so far, without waiting.
    virtual std::string Read(int32_t MaxBytes) = 0;
    virtual TModemLines ModemLines() = 0;
};

// The real port, on QSerialPort.
std::unique_ptr<IPedalPort> CreateSerialPedalPort();

}  // namespace orbenta
