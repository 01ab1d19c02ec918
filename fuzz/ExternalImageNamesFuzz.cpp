// Feeds arbitrary patient values and image GUIDs, as a foreign or damaged database holds them, to
// the names of externally stored image files: a value is refused or gives a path whose parts below
// the root are the clinic, one plain folder name and one plain file name, never a crash.
// Input: the patient value, a NUL byte, the GUID (no NUL byte: all of it is the patient value).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/common/ExternalImageNames.h"

namespace {

bool IsPlainName(const std::filesystem::path& Part)
{
    const std::string name = Part.string();
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const size_t split = input.find('\0');
    const std::string patient = input.substr(0, split);
    const std::string guid = split == std::string::npos ? "G" : input.substr(split + 1);
    orbenta::TExternalImageNames names;
    names.SetRoot("/srv/Images");
    for (const auto kind : {orbenta::TExternalImageKind::Image, orbenta::TExternalImageKind::LargeThumbnail}) {
        std::string file;
        try {
            file = names.ImageFile(7, patient, 3, guid, kind);
        } catch (const orbenta::EUnsafeImageFileName&) {
            continue;
        }
        const std::filesystem::path relative = std::filesystem::path(file).lexically_relative("/srv/Images");
        auto part = relative.begin();
        if (part == relative.end() || part->string() != "7") abort();
        if (++part == relative.end() || !IsPlainName(*part)) abort();
        if (++part == relative.end() || !IsPlainName(*part)) abort();
        if (++part != relative.end()) abort();
        if (std::filesystem::path(file).lexically_normal().string() != file) abort();
    }
    return 0;
}
