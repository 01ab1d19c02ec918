// Feeds arbitrary bytes to the readers of the files VistaScan Easy leaves for the Duerr package.
// The first byte chooses the reader: 0 an image description (".dat") and its raw image (".xyz"),
// the next two bytes giving the description's length; 1 "running.dat" (the running job and the
// registered devices); 2 a scan-mode list (a device's mode list, the scanner's configuration and
// the network scanners' defaults, each offered for every modality). Every input must end in
// values or a refusal, never in a crash, a read outside the input or an unbounded allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VsScanModes.h"
#include "acquisition/vistascan/VistaScanReader.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqDuerr;

namespace {

void NoLog(const std::string&) {}

void ReadImageFiles(const uint8_t* Data, size_t Size)
{
    if (Size < 2) return;
    const size_t datSize = std::min<size_t>(Size - 2, static_cast<size_t>(Data[0] | Data[1] << 8));
    const std::string dat(reinterpret_cast<const char*>(Data + 2), datSize);
    const uint8_t* xyz = Data + 2 + datSize;
    const size_t xyzSize = Size - 2 - datSize;
    const TMemIniFile ini("", dat);
    TVistaScanEasyImageData image;
    try {
        ReadPixelSize(ini, image.ResX, image.ResY, NoLog);
    } catch (const Exception&) {
    }
    ReadImageGeometry(ini, image, 0);
    std::string problem;
    const uint8_t* samples = XyzRawSamples(xyz, xyzSize, image.Width, image.Height, problem);
    if (samples == nullptr) return;
    // The samples the reader promises lie inside the file.
    uint32_t sum = 0;
    const size_t count = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 2;
    for (size_t i = 0; i < count; i += 997) sum += samples[i];
    sum += samples[count - 1];
    if (sum == 0xFFFFFFFF) __builtin_trap();
}

void ReadRunning(const std::string& Text)
{
    const TMemIniFile ini("", Text);
    std::string folder;
    RunningJobImageDir(ini, folder);
    TVsRegisteredDevicesV4 devices;
    devices.LoadFromRunning(ini);
    for (const TVsRegisteredDeviceV4& device : devices.Items) devices.IndexOf(device.DeviceUid);
}

void ReadModes(const std::string& Text)
{
    const TMemIniFile ini("", Text);
    TVsScanModesV4 modes;
    for (int reader = 0; reader < 3; ++reader) {
        if (reader == 0) modes.LoadFromModeListIni(ini);
        if (reader == 1) modes.LoadFromScannerIni(ini);
        if (reader == 2) modes.LoadFromNetDef(ini);
        for (const int32_t mask : {0, 2, 4, 8, 18}) {
            int32_t selected = -1;
            const std::vector<TVsScanModeV4> offered = modes.ForModality(mask, 1, selected);
            if (selected >= static_cast<int32_t>(offered.size())) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 3) {
        case 0: ReadImageFiles(data + 1, size - 1); break;
        case 1: ReadRunning(rest); break;
        default: ReadModes(rest); break;
        }
    } catch (const Exception&) {
        // A text the ini reader refuses.
    }
    return 0;
}
