/*
 * Turns a stored mode string into line settings and runs a serial port with them through
 * QSerialPort. ParseCommParameters cuts off the device name, lets SerialDevicePath map it to a
 * Linux path, and hands the rest, split by Fields, to either the keyword or the positional parser.
 * Both parsers fill the same settings through the same four setters, so a value means the same in
 * either form. A setter returns false for text it cannot read, and that rejects the whole string.
 * The resulting settings go to Open, which has to succeed before Read or ModemLines give anything
 * but empty results.
 */
#include "viewer/window/PedalPort.h"

#include <QSerialPort>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace orbenta {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string Text) {
    for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// The whole text has to be one number: "12x" stops before End, "" and a leading blank or "+" are
// errors, and a value too big for int32_t is reported by from_chars instead of wrapping. Negative
// values are refused too.
std::optional<int32_t> ParseNumber(const std::string& Text) {
    int32_t Value = 0;
    const char* End = Text.data() + Text.size();
    const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
    if (Error != std::errc() || Ptr != End || Value < 0) return std::nullopt;
    return Value;
}

// Splits at commas and blanks; an empty field between two commas stays (it keeps the default).
std::vector<std::string> Fields(const std::string& Text) {
    std::vector<std::string> Result;
    std::string Current;
    bool HaveField = false;
    for (const char c : Text) {
        if (c == ',') {
            Result.push_back(Current);
            Current.clear();
            HaveField = false;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // A blank ends a field only when one has begun, so runs of blanks add no empty fields:
            // "1200, E" gives "1200" and "E", while "1200,,7" gives "1200", "" and "7".
            if (!Current.empty()) {
                Result.push_back(Current);
                Current.clear();
                HaveField = false;
            }
        } else {
            Current += c;
            HaveField = true;
        }
    }
    // The last field has no separator after it and is added here. A closing comma adds an empty
    // one: "1200," gives "1200" and "".
    if (HaveField || (!Text.empty() && Text.back() == ',')) Result.push_back(Current);
    return Result;
}

// False only when the text is no number. "12" is first widened to 1200 and then found in the list;
// 12345 is in neither table and leaves 9600.
bool SetBaud(TPedalPortSettings& S, const std::string& Text) {
    const auto Value = ParseNumber(Text);
    if (!Value) return false;
    static constexpr std::array<std::pair<int32_t, int32_t>, 9> Abbreviations{{
        {11, 110}, {15, 150}, {30, 300}, {60, 600}, {12, 1200}, {24, 2400}, {48, 4800}, {96, 9600}, {19, 19200}}};
    int32_t Baud = *Value;
    // No full rate equals a short form, so a value is replaced at most once even though the loop
    // runs on.
    for (const auto& [Short, Full] : Abbreviations)
        if (Baud == Short) Baud = Full;
    static constexpr std::array<int32_t, 15> Supported{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
    S.BaudRate = 9600;
    for (const int32_t Rate : Supported)
        if (Baud == Rate) S.BaudRate = Rate;
    return true;
}

// Takes single letters in either case; a word such as "even" is refused and leaves S.Parity as it
// was.
bool SetParity(TPedalPortSettings& S, const std::string& Text) {
    const std::string P = Lower(Text);
    if (P == "n") S.Parity = TPedalParity::None;
    else if (P == "o") S.Parity = TPedalParity::Odd;
    else if (P == "e") S.Parity = TPedalParity::Even;
    else if (P == "m") S.Parity = TPedalParity::Mark;
    else if (P == "s") S.Parity = TPedalParity::Space;
    else return false;
    return true;
}

// A number out of range is not an error: "9" gives 8 and true, whereas "x" gives false.
bool SetDataBits(TPedalPortSettings& S, const std::string& Text) {
    const auto Value = ParseNumber(Text);
    if (!Value) return false;
    S.DataBits = (*Value >= 5 && *Value <= 8) ? *Value : 8;
    return true;
}

// Compared as text, so "1.5" needs no fractional parsing, and "1.0" is refused.
bool SetStopBits(TPedalPortSettings& S, const std::string& Text) {
    if (Text == "1") S.StopBits = TPedalStopBits::One;
    else if (Text == "1.5") S.StopBits = TPedalStopBits::OneAndHalf;
    else if (Text == "2") S.StopBits = TPedalStopBits::Two;
    else return false;
    return true;
}

// Each item must be key=value with a key before the "="; a key given twice takes its last value.
// Settings already made stay in S when a later item fails, so the caller has to drop S on false.
bool ParseKeywords(TPedalPortSettings& S, const std::vector<std::string>& Items) {
    static const std::array<std::string, 9> Ignored{"to", "xon", "odsr", "octs", "dtr", "rts", "idsr", "retry", "flow"};
    for (const std::string& Item : Items) {
        const size_t Eq = Item.find('=');
        if (Eq == std::string::npos || Eq == 0) return false;
        const std::string Key = Lower(Item.substr(0, Eq));
        const std::string Value = Item.substr(Eq + 1);
        bool Ok = true;
        if (Key == "baud") Ok = SetBaud(S, Value);
        else if (Key == "parity") Ok = SetParity(S, Value);
        else if (Key == "data") Ok = SetDataBits(S, Value);
        else if (Key == "stop") Ok = SetStopBits(S, Value);
        else Ok = std::find(Ignored.begin(), Ignored.end(), Key) != Ignored.end() && !Value.empty();
        if (!Ok) return false;
    }
    return true;
}

// The place of a field decides its meaning, so an empty field is skipped but still counted: in
// "1200,,7" the 7 is the data bits and the parity keeps its default.
bool ParsePositional(TPedalPortSettings& S, const std::vector<std::string>& Items) {
    // baud, parity, data, stop and an optional handshake letter ("x" or "p").
    if (Items.size() > 5) return false;
    using TSetter = bool (*)(TPedalPortSettings&, const std::string&);
    // The order here is the order of the fields. The fifth field has no setter and must be handled
    // before this array is indexed.
    static constexpr std::array<TSetter, 4> Setters{SetBaud, SetParity, SetDataBits, SetStopBits};
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].empty()) continue;
        if (i == 4) {
            const std::string Flow = Lower(Items[i]);
            if (Flow != "x" && Flow != "p") return false;
            continue;
        }
        if (!Setters[i](S, Items[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<TPedalPortSettings> ParseCommParameters(const std::string& Text) {
    size_t Start = 0;
    while (Start < Text.size() && std::isspace(static_cast<unsigned char>(Text[Start]))) ++Start;
    // The name ends at the first colon or blank: for "com2:1200,E,7,1" Start is 0, End is 4, and
    // the fields begin at position 5.
    size_t End = Start;
    while (End < Text.size() && Text[End] != ':' && !std::isspace(static_cast<unsigned char>(Text[End]))) ++End;
    TPedalPortSettings S;
    S.DeviceName = Text.substr(Start, End - Start);
    // An "=" here means the text began with a keyword, as "baud=1200" does, and names no device.
    if (S.DeviceName.empty() || S.DeviceName.find('=') != std::string::npos) return std::nullopt;
    S.DevicePath = SerialDevicePath(S.DeviceName);
    if (S.DevicePath.empty()) return std::nullopt;
    const std::vector<std::string> Items = Fields(End < Text.size() ? Text.substr(End + 1) : std::string());
    if (Items.empty()) return S;
    // The first item settles the form for all of them. "1200 parity=e" is read as positional and
    // fails, because "parity=e" is no parity letter.
    const bool Keywords = Items.front().find('=') != std::string::npos;
    if (!(Keywords ? ParseKeywords(S, Items) : ParsePositional(S, Items))) return std::nullopt;
    return S;
}

std::string SerialDevicePath(const std::string& DeviceName) {
    if (DeviceName.empty()) return {};
    if (DeviceName.front() == '/') return DeviceName;
    // With no inner slash and no dot names, the result is an entry directly in /dev.
    if (DeviceName.find('/') != std::string::npos || DeviceName == "." || DeviceName == "..") return {};
    const std::string Name = Lower(DeviceName);
    // "com2" gives /dev/ttyS1; "com0" and "comx" give an empty path. A bare "com" is too short for
    // this branch and becomes /dev/com.
    if (Name.size() > 3 && Name.starts_with("com")) {
        const auto Number = ParseNumber(Name.substr(3));
        if (Number && *Number >= 1) return "/dev/ttyS" + std::to_string(*Number - 1);
        return {};
    }
    // Uses the name as written, not the lowered copy, since Linux file names are case sensitive.
    return "/dev/" + DeviceName;
}

namespace {

class TSerialPedalPort final : public IPedalPort {
public:
    // An open port is closed first, so a second call switches to the new settings. Once a line
    // setting fails, the later ones are skipped and the port is closed again, so false always
    // leaves it closed.
    bool Open(const TPedalPortSettings& Settings, bool Dtr, bool Rts) override {
        Close();
        port_.setPortName(QString::fromStdString(Settings.DevicePath));
        if (!port_.open(QIODevice::ReadWrite)) return false;
        bool Ok = port_.setBaudRate(Settings.BaudRate);
        // The enumerators of QSerialPort::DataBits equal their bit counts, so the cast holds for 5
        // to 8, the range SetDataBits keeps to.
        Ok = Ok && port_.setDataBits(static_cast<QSerialPort::DataBits>(Settings.DataBits));
        Ok = Ok && port_.setParity(ParityOf(Settings.Parity));
        // Linux lines know one or two stop bits; one and a half is sent as two.
        Ok = Ok && port_.setStopBits(Settings.StopBits == TPedalStopBits::One ? QSerialPort::OneStop
                                                                               : QSerialPort::TwoStop);
        // RTS can be set by hand below only while hardware flow control is off.
        Ok = Ok && port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!Ok) {
            port_.close();
            return false;
        }
        // A pseudo terminal has no modem lines to set; the port stays usable for data.
        port_.setDataTerminalReady(Dtr);
        port_.setRequestToSend(Rts);
        return true;
    }
    void Close() override {
        if (port_.isOpen()) port_.close();
    }
    bool IsOpen() const override { return port_.isOpen(); }
    std::string Read(int32_t MaxBytes) override {
        if (!port_.isOpen() || MaxBytes <= 0) return {};
        // A wait of 0 ms lets QSerialPort fetch bytes that have arrived into its buffer, even when
        // no event loop has run in between.
        if (port_.bytesAvailable() == 0) port_.waitForReadyRead(0);
        const QByteArray Data = port_.read(MaxBytes);
        return std::string(Data.constData(), static_cast<size_t>(Data.size()));
    }
    TModemLines ModemLines() override {
        TModemLines Lines;
        // A closed port reports all lines as off.
        if (!port_.isOpen()) return Lines;
        const QSerialPort::PinoutSignals Pins = port_.pinoutSignals();
        Lines.Cts = Pins.testFlag(QSerialPort::ClearToSendSignal);
        Lines.Dsr = Pins.testFlag(QSerialPort::DataSetReadySignal);
        Lines.Rlsd = Pins.testFlag(QSerialPort::DataCarrierDetectSignal);
        Lines.Ring = Pins.testFlag(QSerialPort::RingIndicatorSignal);
        return Lines;
    }

private:
    static QSerialPort::Parity ParityOf(TPedalParity P) {
        switch (P) {
        case TPedalParity::Odd: return QSerialPort::OddParity;
        case TPedalParity::Even: return QSerialPort::EvenParity;
        case TPedalParity::Mark: return QSerialPort::MarkParity;
        case TPedalParity::Space: return QSerialPort::SpaceParity;
        case TPedalParity::None: break;
        }
        // Reached for None and for a value outside the enumeration.
        return QSerialPort::NoParity;
    }

    QSerialPort port_;
};

}  // namespace

std::unique_ptr<IPedalPort> CreateSerialPedalPort() { return std::make_unique<TSerialPedalPort>(); }

}  // namespace orbenta
