// Feeds arbitrary bytes to what the scanner library hands over about a scan: the information
// record (104 bytes), the features record (52 bytes) and then the image's 16-bit pixels. Every
// input must end in a DIB or a refusal, never in an allocation the record's size was not checked
// for, a read past the pixels, a crash or a leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/vistascan/VistaScanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    if (size < VistaScanInfoSize + VistaScanFeaturesSize) return 0;
    TVistaScanInfo info;
    std::memcpy(info.Bytes.data(), data, VistaScanInfoSize);
    TVistaScanFeatures features;
    std::memcpy(features.Bytes.data(), data + VistaScanInfoSize, VistaScanFeaturesSize);
    (void)features.Model();
    (void)features.AutoEraseSupported();
    (void)VistaScanSlot(info.SlotMask());
    TDateTime time = 0;
    (void)info.ScanTime(time);
    // Only a plate of a sane size is converted; a small one keeps the run fast.
    if (!info.SizeAccepted() || int64_t{info.Width()} * info.Height() > 4096) return 0;
    const size_t count = size_t(info.Width()) * size_t(info.Height());
    std::vector<uint16_t> pixels(count, 0);
    const size_t offered = (size - VistaScanInfoSize - VistaScanFeaturesSize) / 2;
    std::memcpy(pixels.data(), data + VistaScanInfoSize + VistaScanFeaturesSize, std::min(count, offered) * 2);
    InvertAndMirrorScan(pixels, info.Width(), info.Height());
    if (HGLOBAL dib = ScanToGrayDib(pixels, info.Width(), info.Height(), info.ResX(), info.ResY())) {
        // The radius as a stored text could give it: any double, the "no number" value included.
        double radius = 0;
        std::memcpy(&radius, info.Bytes.data() + 40, sizeof radius);
        FilterScanNoise(dib, radius);
        GlobalFree(dib);
    }
    return 0;
}
