#include "viewer/window/FootPedal.h"

#include <QCoreApplication>
#include <array>
#include <cctype>
#include <chrono>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

struct TPedalDevice {
    int32_t TextId;
    const char* PortName;  // empty: no serial port
    bool Dtr;
    bool Rts;
};

// By mode 0 to 18.
constexpr std::array<TPedalDevice, 19> Devices{{
    {277, "", false, false},
    {673, "FlexiView", true, true},
    {674, "", false, false},
    {749, "", false, false},
    {975, "", false, false},
    {976, "DentalEye", true, false},
    {877, "CommDsr", true, true},
    {978, "CommRlsd", true, true},
    {977, "CommRing", true, true},
    {1262, "Sirona", true, true},
    {1263, "VistaCam", true, true},
    {1264, "VistaCamUsb", false, false},
    {1265, "Planmeca", true, true},
    {1266, "VistaCamPS", true, true},
    {1275, "XO Care 4-1", true, true},
    {1276, "XO Care 4-5", true, true},
    {1277, "VistaCamPS Wireless", false, false},
    {1278, "", false, false},
    {1281, "Kavo ERGOcom", true, true},
}};

const TPedalDevice* DeviceOf(int32_t Mode) {
    if (Mode < 0 || Mode >= static_cast<int32_t>(Devices.size())) return nullptr;
    return &Devices[static_cast<size_t>(Mode)];
}

std::string Hex4(uint32_t Value) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "%.4X", Value);
    return Text;
}

bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& Text) {
    size_t Start = 0;
    size_t End = Text.size();
    while (Start < End && IsSpaceOrControl(Text[Start])) ++Start;
    while (End > Start && IsSpaceOrControl(Text[End - 1])) --End;
    return Text.substr(Start, End - Start);
}

bool SameText(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

bool Matches(const std::string& Line, const std::string& Command) {
    return !Command.empty() && SameText(Line, Command);
}

int64_t SteadyTicks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr size_t LineBufferLimit = 99;

}  // namespace

TFootPedalSettings FootPedalSettingsOf(const TProgramSettings& S) {
    TFootPedalSettings P;
    P.PedalMode = S.PedalMode;
    P.PedalSaveTime = S.PedalSaveTime;
    P.PedalInvert = S.PedalInvert;
    P.PedalSaveDelayMs = S.PedalSaveDelayMs;
    P.PedalSwitchSaveFreeze = S.PedalSwitchSaveFreeze;
    P.PedalJoyDevIndex = S.PedalJoyDevIndex;
    P.PedalJoyFreezeBit = S.PedalJoyFreezeBit;
    P.PedalJoySaveBit = S.PedalJoySaveBit;
    P.CommParameters = S.CommParameters;
    P.SironaCameraOnCmd = S.SironaCameraOnCmd;
    P.SironaCameraOffCmd = S.SironaCameraOffCmd;
    P.SironaLargePedalDownCmd = S.SironaLargePedalDownCmd;
    P.SironaLargePedalUpCmd = S.SironaLargePedalUpCmd;
    P.SironaTopPedalDownCmd = S.SironaTopPedalDownCmd;
    P.ErgoComSaveCmd = S.ErgoComSaveCmd;
    P.ErgoComLiveCmd = S.ErgoComLiveCmd;
    P.ErgoComFreezeCmd = S.ErgoComFreezeCmd;
    P.ErgoComCameraOpenCmd = S.ErgoComCameraOpenCmd;
    P.ErgoComCameraCloseCmd = S.ErgoComCameraCloseCmd;
    return P;
}

int32_t PedalModeTextId(int32_t Mode) {
    const TPedalDevice* Device = DeviceOf(Mode);
    return Device ? Device->TextId : Devices[0].TextId;
}

std::string PedalPortName(int32_t Mode) {
    const TPedalDevice* Device = DeviceOf(Mode);
    return Device ? Device->PortName : "";
}

TFootPedal::TFootPedal(TFootPedalSettings Settings, TDevices Devices)
    : settings_(std::move(Settings)),
      port_(Devices.Port ? std::move(Devices.Port) : CreateSerialPedalPort()),
      joysticks_(Devices.Joysticks ? std::move(Devices.Joysticks) : CreateEvdevJoysticks()),
      tickCount_(Devices.TickCount ? std::move(Devices.TickCount) : SteadyTicks),
      createCameraDriver_(std::move(Devices.CreateCameraDriver)) {
    delayTimer_.setSingleShot(false);
    QObject::connect(&delayTimer_, &QTimer::timeout, this, [this] { DeliverDelayedSave(); });
}

TFootPedal::~TFootPedal() { port_->Close(); }

void TFootPedal::ReplaceDevices(std::unique_ptr<IPedalPort> Port, std::unique_ptr<IPedalJoysticks> Joysticks) {
    ClosePedal();
    if (Port) port_ = std::move(Port);
    if (Joysticks) joysticks_ = std::move(Joysticks);
}

bool TFootPedal::InitPedal() {
    ClosePedal();
    const int32_t Mode = settings_.PedalMode;
    LogVideo("InitPedal: " + GetLangStr(PedalModeTextId(Mode)), llInfo);
    if (Mode == 17) {
        if (!cameraDriver_ && createCameraDriver_) cameraDriver_ = createCameraDriver_();
        if (!cameraDriver_) return false;
        cameraDriver_->SetLive(true);
        return cameraDriver_->IsConnected();
    }
    const TPedalDevice* Device = DeviceOf(Mode);
    if (!Device || *Device->PortName == '\0') return true;
    return InitCommPort(Device->PortName, Device->Dtr, Device->Rts);
}

void TFootPedal::ClosePedal() {
    LogVideo("ClosePedal", llInfo);
    if (port_->IsOpen()) {
        port_->Close();
        // Closing a tty releases it at once; only let the messages queued meanwhile run.
        QCoreApplication::processEvents();
    }
    delayTimer_.stop();
    if (OnCloseVistaCamUsb) OnCloseVistaCamUsb();
    if (cameraDriver_) {
        cameraDriver_->SetLive(false);
        QCoreApplication::processEvents();
    }
    alternateSave_ = false;
}

bool TFootPedal::InitCommPort(const std::string& PortName, bool Dtr, bool Rts) {
    LogVideo("InitCommPort", llInfo);
    lineBuffer_.clear();
    port_->Close();
    if (const auto Parsed = ParseCommParameters(settings_.CommParameters)) {
        if (port_->Open(*Parsed, Dtr, Rts)) {
            dtr_ = Dtr;
            rts_ = Rts;
        } else {
            dtr_ = false;
            rts_ = false;
        }
    }
    if (!port_->IsOpen())
        ShowErrorMsg("Footpedal error opening serial port for " + PortName + ":\r\n\r\nParameters: " +
                     settings_.CommParameters);
    return port_->IsOpen();
}

void TFootPedal::SetPendingPedalBit(uint32_t Bits) {
    LogVideo("SetPendingPedalBit", llInfo);
    pendingBits_ = Bits;
    pending_ = true;
}

void TFootPedal::MapFootPedalBits(uint32_t& Bits) {
    switch (settings_.PedalSwitchSaveFreeze) {
    case 1: {
        const uint32_t Freeze = Bits & pbFreeze;
        const uint32_t Save = Bits & pbSave;
        Bits = (Bits & ~(pbFreeze | pbSave)) | (Freeze ? pbSave : 0) | (Save ? pbFreeze : 0);
        break;
    }
    case 2:
        if (Bits & pbFreeze) {
            if (alternateSave_) Bits |= pbSave;
            alternateSave_ = !alternateSave_;
        }
        break;
    default: break;
    }
}

uint32_t TFootPedal::ReadRawPedals() {
    uint32_t Bits = 0;
    if (pending_) {
        Bits = pendingBits_;
        pendingBits_ = 0;
        pending_ = false;
    } else {
        Bits = ReadDevice();
    }
    if (Bits & 0xFF) LogVideo("Raw pedals: " + Hex4(Bits), llInfo);
    MapFootPedalBits(Bits);
    if (Bits & 0xFF) LogVideo("Translated pedals: " + Hex4(Bits), llInfo);
    if ((Bits & pbSave) && settings_.PedalSaveDelayMs > 0) {
        LogVideo("DelayPedalEvent starting", llInfo);
        Bits = 0;
        delayTimer_.start(settings_.PedalSaveDelayMs);
    }
    return Bits;
}

void TFootPedal::DeliverDelayedSave() {
    if (!OnPedalSignal) return;
    delayTimer_.stop();
    LogVideo("DelayPedalEvent sending event", llInfo);
    OnPedalSignal(pbSave);
}

uint32_t TFootPedal::ReadDevice() {
    switch (settings_.PedalMode) {
    case 1: return ReadSerialBits();
    case 2: return PressLength(JoystickButton(settings_.PedalJoyFreezeBit));
    case 3: {
        const auto Buttons = JoystickButtons().value_or(0);
        auto Button = [Buttons](int32_t n) { return n >= 0 && n < 32 && (Buttons >> n) & 1u; };
        const uint32_t Now = (Button(settings_.PedalJoyFreezeBit) ? pbFreeze : 0) |
                             (Button(settings_.PedalJoySaveBit) ? pbSave : 0);
        const uint32_t Rising = Now & ~lastJoyBits_;
        lastJoyBits_ = Now;
        return Rising;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        if (!port_->IsOpen()) return 0;
        const TModemLines Lines = port_->ModemLines();
        const int32_t Mode = settings_.PedalMode;
        return PressLength(Mode == 5 ? Lines.Cts : Mode == 6 ? Lines.Dsr : Mode == 7 ? Lines.Rlsd : Lines.Ring);
    }
    case 9: return ReadSironaByte();
    case 10:
    case 11:
    case 13:
    case 16: return ReadModemEdges();
    case 12: return ReadPlanmeca();
    case 14: return ReadXoCare(false);
    case 15: return ReadXoCare(true);
    case 17: return cameraDriver_ ? cameraDriver_->TakePendingBits() : 0;
    case 18: return ReadErgoCom();
    default: return 0;
    }
}

uint32_t TFootPedal::PressLength(bool Level) {
    const bool Active = Level != settings_.PedalInvert;
    if (Active == pedalLevel_) return 0;
    pedalLevel_ = Active;
    if (Active) {
        pressStart_ = tickCount_();
        return 0;
    }
    return tickCount_() - pressStart_ > settings_.PedalSaveTime ? pbSave : pbFreeze;
}

uint32_t TFootPedal::ReadSerialBits() {
    if (!port_->IsOpen()) return 0;
    uint32_t Result = 0;
    for (const char c : port_->Read(30)) {
        const auto b = static_cast<uint8_t>(c);
        if (b == 0) continue;
        const uint32_t State = ((b & 0x01) ? 0 : pbFreeze) | ((b & 0x04) ? 0 : pbSave) | ((b & 0x02) ? 0 : pbCamera);
        Result = State & ~lastSerialBits_;
        lastSerialBits_ = State;
    }
    return Result;
}

uint32_t TFootPedal::ReadModemEdges() {
    if (!port_->IsOpen()) return 0;
    const TModemLines Lines = port_->ModemLines();
    const bool CtsRose = Lines.Cts && !lastCts_;
    const bool RlsdRose = Lines.Rlsd && !lastRlsd_;
    lastCts_ = Lines.Cts;
    lastRlsd_ = Lines.Rlsd;
    return CtsRose ? pbSave : RlsdRose ? pbFreeze : 0;
}

uint32_t TFootPedal::ReadSironaByte() {
    if (!port_->IsOpen()) return 0;
    const std::string Data = port_->Read(1);
    if (Data.empty()) return 0;
    const int32_t b = static_cast<uint8_t>(Data[0]);
    auto Is = [b](int32_t Command) { return Command != 0 && b == Command; };
    if (Is(settings_.SironaCameraOnCmd)) return sironaCameraOn_ ? 0 : pbCamera;
    if (Is(settings_.SironaCameraOffCmd)) {
        sironaCameraOn_ = false;
        return pbCamera;
    }
    if (Is(settings_.SironaLargePedalDownCmd)) {
        sironaCameraOn_ = true;
        return pbFreeze;
    }
    if (Is(settings_.SironaLargePedalUpCmd)) return 0;
    if (Is(settings_.SironaTopPedalDownCmd)) return pbSave;
    return 0;
}

uint32_t TFootPedal::ReadPlanmeca() {
    if (!port_->IsOpen()) return 0;
    const std::string Data = port_->Read(100);
    if (Data.empty()) return 0;
    for (const char c : Data) {
        if (c == '*') lineBuffer_.clear();
        else if (lineBuffer_.size() < LineBufferLimit) lineBuffer_ += c;
    }
    if (lineBuffer_.starts_with("AFq")) return pbFreeze;
    if (lineBuffer_.starts_with("AS~")) return pbSave;
    if (lineBuffer_.starts_with("AT\x7F") || lineBuffer_.starts_with("AR}")) return pbCamera;
    return 0;
}

uint32_t TFootPedal::ReadXoCare(bool FourFive) {
    if (!port_->IsOpen()) return 0;
    const std::string Data = port_->Read(1);
    if (Data.empty()) return 0;
    const auto b = static_cast<uint8_t>(Data[0]);
    if (!FourFive) return b == 'P' ? pbSave : 0;
    if (b == 'F' || b == 0xFF) return pbFreeze;
    if (b == 'P' || b == 'S' || b == 0xFD || b == 0xFE) return pbSave;
    return 0;
}

uint32_t TFootPedal::ReadErgoCom() {
    if (!port_->IsOpen()) return 0;
    uint32_t Result = 0;
    for (const char c : port_->Read(100)) {
        if (c != '\r') {
            if (lineBuffer_.size() >= LineBufferLimit) lineBuffer_.clear();
            else lineBuffer_ += c;
            continue;
        }
        const std::string Line = Trim(lineBuffer_);
        lineBuffer_.clear();
        LogDevice("Kavo footpedal message: " + Line, llInfo);
        if (Matches(Line, settings_.ErgoComFreezeCmd) || Matches(Line, settings_.ErgoComLiveCmd)) Result = pbFreeze;
        else if (Matches(Line, settings_.ErgoComSaveCmd)) Result = pbSave;
        else if (Matches(Line, settings_.ErgoComCameraOpenCmd)) Result = pbCameraOpen;
        else if (Matches(Line, settings_.ErgoComCameraCloseCmd)) Result = pbCameraClose;
    }
    return Result;
}

std::optional<uint32_t> TFootPedal::JoystickButtons() {
    // Below 1 the old game port was read, which no current system has: no buttons.
    if (settings_.PedalJoyDevIndex < 1) return std::nullopt;
    return joysticks_->ReadButtons(settings_.PedalJoyDevIndex - 1);
}

bool TFootPedal::JoystickButton(int32_t Number) {
    const uint32_t Buttons = JoystickButtons().value_or(0);
    return Number >= 0 && Number < 32 && ((Buttons >> Number) & 1u) != 0;
}

uint32_t TFootPedal::ReadJoystickButtons() { return JoystickButtons().value_or(0); }

int32_t TFootPedal::FindJoystickByVidPid(uint16_t VendorId, uint16_t ProductId) {
    return joysticks_->FindByVidPid(VendorId, ProductId);
}

std::string TFootPedal::GetJoystickOemName(int32_t Index) { return joysticks_->Name(Index); }

}  // namespace orbenta
