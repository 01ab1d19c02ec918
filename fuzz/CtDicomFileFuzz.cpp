// Feeds arbitrary bytes as the slices of a CT recording folder to the slice test and to the choice
// of the file a viewer is started on. The input is cut in two at its first "|" into two files.
// Every input must end without a crash, and the chosen file is always one of the folder's files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "plugins/ct_drivers/common/CtDicomFile.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-ct-dicom-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    const size_t cut = input.find('|');
    const std::string first = (root / "a.dcm").string();
    const std::string second = (root / "b.dcm").string();
    std::ofstream(first, std::ios::binary | std::ios::trunc) << input.substr(0, cut);
    std::ofstream(second, std::ios::binary | std::ios::trunc) << (cut == std::string_view::npos ? input : input.substr(cut + 1));
    orbenta::TDateTime when = 0;
    orbenta::CtPlugin::IsCtDicomFile(first, true, when);
    orbenta::CtPlugin::IsCtDicomFile(second, false, when);
    const std::string chosen = orbenta::CtPlugin::FindRepresentativeCtFile(root.string());
    if (!chosen.empty() && chosen != first && chosen != second) std::abort();
    return 0;
}
