// Feeds arbitrary bytes to the foot pedal as its serial device would send them, and as the stored
// mode string of its port: every input must end in pedal bits or a refused mode string, never in
// a crash, a leak or an overrun of the line buffer.
//
// The first byte picks the device; the rest is cut at 0x0A 0x00 pairs into what arrives before
// each poll.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/window/FootPedal.h"

using namespace orbenta;

namespace {

class TFuzzPort final : public IPedalPort {
public:
    std::string Data;
    bool Open(const TPedalPortSettings&, bool, bool) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::string Read(int32_t MaxBytes) override {
        std::string Part = Data.substr(0, static_cast<size_t>(MaxBytes));
        Data.erase(0, Part.size());
        return Part;
    }
    TModemLines ModemLines() override { return {}; }
};

constexpr std::array<int32_t, 6> SerialModes{1, 9, 12, 14, 15, 18};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    if (const auto Parsed = ParseCommParameters(Input)) {
        if (Parsed->DevicePath.empty() || Parsed->DataBits < 5 || Parsed->DataBits > 8) __builtin_trap();
    }
    if (Size == 0) return 0;

    TFootPedalSettings Settings;
    Settings.PedalMode = SerialModes[Data[0] % SerialModes.size()];
    Settings.PedalSaveDelayMs = 0;  // no timer: the target runs without an event loop
    Settings.PedalSwitchSaveFreeze = Data[0] / SerialModes.size() % 3;
    auto Port = std::make_unique<TFuzzPort>();
    TFuzzPort* Device = Port.get();
    TFootPedal::TDevices Devices;
    Devices.Port = std::move(Port);
    Devices.TickCount = [] { return int64_t{0}; };
    TFootPedal Pedal(Settings, std::move(Devices));

    const std::string Stream = Input.substr(1);
    size_t Start = 0;
    while (Start <= Stream.size()) {
        size_t End = Stream.find(std::string("\n\0", 2), Start);
        if (End == std::string::npos) End = Stream.size();
        Device->Data += Stream.substr(Start, End - Start);
        // Drain what arrived, as the system timer would over the following polls.
        for (int Poll = 0; Poll < 4 && !Device->Data.empty(); ++Poll) {
            const uint32_t Bits = Pedal.ReadRawPedals();
            if (Bits & ~uint32_t{0x0307}) __builtin_trap();
        }
        Start = End + 2;
    }
    return 0;
}
