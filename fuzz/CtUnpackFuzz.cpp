// Feeds arbitrary bytes as a packed CT recording to the unpacker. Every input must end without a
// crash, and whatever it does, nothing may appear outside the target folder nor stay in it when
// unpacking failed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/CtFolder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-ct-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const fs::path target = root / "target";
    fs::create_directories(target);
    const std::string zip = (root / "CtRecording.ct").string();
    std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    bool unpacked = true;
    try {
        orbenta::CtPlugin::UnpackFiles(zip, target.string());
    } catch (const orbenta::Exception&) {
        unpacked = false;
    }
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != target && entry.path() != zip) std::abort();
    if (!unpacked && !fs::is_empty(target)) std::abort();
    fs::remove_all(target);
    return 0;
}
