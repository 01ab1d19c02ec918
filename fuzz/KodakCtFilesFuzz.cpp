// Feeds arbitrary bytes to what the Kodak CT driver reads from outside: as the folder list the
// reconstruction service answers, and as a packed recording whose first entry decides the viewer.
// No folder may come back empty, with a ";" or with blanks at its ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/ct_drivers/CtPlugKodak/KodakCtFiles.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-kodak-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    for (const std::string& folder : orbenta::CtPlugin::SplitResultFolders(text))
        if (folder.empty() || folder.find(';') != std::string::npos || folder.front() == ' ' || folder.back() == ' ')
            std::abort();
    const std::string zip = (root / "CtRecording.ct").string();
    std::ofstream(zip, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    orbenta::CtPlugin::IsSurfaceModelFile(orbenta::CtPlugin::FirstArchiveEntryName(zip));
    return 0;
}
