// Feeds arbitrary bytes as a TIFF stack to the conversion into a multi-frame CT file, and splits
// what it writes into single frames. Every input must end without a crash; a conversion either
// raises or leaves a file the DICOM reader takes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-tiff-stack-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const std::string tiff = (root / "stack.tif").string(), dcm = (root / "stack.dcm").string();
    std::ofstream(tiff, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data), Size);
    fs::remove(dcm);
    bool converted = false;
    try {
        orbenta::TPdxTiffToDcmOrbenta converter;
        converter.Convert(tiff, dcm);
        converted = fs::exists(dcm);
    } catch (const orbenta::Exception&) {
    }
    if (converted) {
        // What the conversion completed must read and split.
        orbenta::TDicomReader reader(new orbenta::TFileStream(dcm, orbenta::fmOpenRead), 1, true, dcm);
        orbenta::TPalodexNciSplitDicomFile::SplitFile(reader, root.string(), "frame_");
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename().string().rfind("frame_", 0) == 0) fs::remove(entry.path());
    }
    return 0;
}
