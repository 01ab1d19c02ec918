// Feeds arbitrary bytes as a multi-frame DICOM file to the split into single frames (at most the
// first and the last of many). Every input must end without a crash; failures are exceptions.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-ct-split-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const std::string out = (root / "frame.dcm").string();
    try {
        orbenta::TDicomReader reader(new orbenta::TStringStream(std::string(reinterpret_cast<const char*>(Data), Size)),
                                     1, true, "fuzz.dcm");
        const orbenta::TDicomDataElements& data = *reader.DataElements;
        const int frames = data.FindElement(orbenta::DicomTag::NumberOfFrames)
                               ? data.GetIS(orbenta::DicomTag::NumberOfFrames)
                               : 0;
        if (frames > 0) {
            orbenta::TPalodexNciSplitDicomFile::WriteFrame(reader, 0, out, frames);
            orbenta::TPalodexNciSplitDicomFile::WriteFrame(reader, frames - 1, out, frames);
        }
    } catch (const orbenta::Exception&) {
    }
    return 0;
}
