// Feeds arbitrary bytes to the readers of what the RSV HD box SDK hands over: the box and the
// sensor records (as blocks of every length up to the input's) and their texts. Every input must
// end without a crash or a read outside the bytes; a whole record reads the same from a longer
// block, and the texts name only what the record holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/xray_modules/MxSensRsv/RsvHdGlb.h"

using namespace orbenta::MxSensRsv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // A copy of exactly Size bytes, so that a read past them is seen.
    const std::vector<uint8_t> bytes(Data, Data + Size);
    if (bytes.empty()) return 0;
    const TRsvHdBoxInfo box = DecodeBoxInfo(bytes.data(), Size);
    // "Revision = " and four digits, CR LF, "Serial = " and six bytes of two digits each.
    if (BoxInfoText(box).size() != 15 + 2 + 9 + 17) std::abort();
    const TRsvHdSensorInfo sensor = DecodeSensorInfo(bytes.data(), Size);
    if (sensor.Reseller.size() > 128 || sensor.EndUser.size() > 128) std::abort();
    (void)SensorInfoText(sensor);
    if (Size >= RsvHdSensorInfoSize) {
        const TRsvHdSensorInfo whole = DecodeSensorInfo(bytes.data(), RsvHdSensorInfoSize);
        if (SensorInfoText(whole) != SensorInfoText(sensor)) std::abort();
    }
    // The status word's bytes as the poll reads them.
    (void)RsvHdModuleStatusText(bytes[0]);
    int32_t code = 0;
    for (size_t i = 0; i < Size && i < 4; ++i) code |= static_cast<int32_t>(bytes[i]) << (8 * i);
    (void)RsvHdErrorText(code);
    (void)RsvUsbErrorText(code);
    (void)RsvHdDriverStateText(code);
    (void)RsvUsbStateText(code);
    return 0;
}
