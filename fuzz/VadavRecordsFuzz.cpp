// Feeds arbitrary bytes to the readers of what the VADAV sensor libraries hand over (the sensor
// records in both forms and the callback records of each kind), of the sensor ini file's
// "Capture application" values, to the check of the interface library a sensor reports, and to
// the sizes and samples of the image the library processed.
// Every input must end without a crash or a read outside the bytes; no more sensors than the
// limit are read, and texts never grow past their fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavCaptureSettings.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavDialogs.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSensorChoice.h"

using namespace orbenta::VatechVadav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 4) return 0;
    const int32_t count = int32_t(uint32_t(Data[0]) | uint32_t(Data[1]) << 8) - 100;
    const std::vector<uint8_t> bytes(Data + 4, Data + Size);
    for (const bool wide : {false, true}) {
        const std::vector<TVadavSensorInfo> sensors = DecodeVadavSensorRecords(bytes.data(), bytes.size(), count, wide);
        if (sensors.size() > size_t(VadavMaxSensors)) std::abort();
        for (const TVadavSensorInfo& sensor : sensors)
            if (sensor.SerialId.size() > 32 * 3 || sensor.CalibrationFolder.size() > 256 * 3) std::abort();
        for (const TVadavCallbackKind kind :
             {TVadavCallbackKind::Acquisition, TVadavCallbackKind::Calibration, TVadavCallbackKind::Processing}) {
            if (bytes.size() < VadavCallbackLayout(kind, wide).Size) continue;
            if (DecodeVadavCallbackRecord(bytes.data(), kind, wide).Message.size() > 256 * 3) std::abort();
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(Data + 4), Size - 4);
    const TVadavPixelSpacing spacing = ParseVadavPixelSpacing(text);
    if (spacing.HasPixelSize() && !(spacing.X < 1e300)) std::abort();
    std::vector<std::string> messages;
    ParseVadavIniInteger(text, "BMPCropLeft", messages);
    const TVadavProcessingMode mode = ChooseVadavProcessingMode(text, count);
    if (mode.Ok == !mode.Error.empty()) std::abort();
    // The interface library a sensor reports: what is loaded is always a bare name.
    const TVadavInterfaceLibrary library = VadavInterfaceLibrary(std::string(text), "/opt/lib/orbenta/vendor/vadav");
    if (library.Ok && (library.File.find_first_of("/\\") != std::string::npos || library.File == ".."))
        std::abort();
    // The image: its sizes as the library reports them (negative ones among them), a buffer only
    // when they fit, taken as the dialog takes it.
    const int32_t width = int32_t(int8_t(Data[2])), height = int32_t(int8_t(Data[3]));
    const size_t bufferBytes = VadavBufferBytes(width, height);
    if (bufferBytes != 0 && bufferBytes != size_t(width) * size_t(height) * 2) std::abort();
    if (bufferBytes != 0) {
        std::vector<uint16_t> samples(bufferBytes / 2, 0);
        if (!bytes.empty()) std::memcpy(samples.data(), bytes.data(), std::min(bufferBytes, bytes.size()));
        const std::unique_ptr<orbenta::TObImageData> image = VadavImageData(samples.data(), width, height, count, 0);
        if (count > 0 && image->GetCore().GetImageRes().X != count) std::abort();
    }
    return 0;
}
