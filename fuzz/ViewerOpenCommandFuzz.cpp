// Feeds arbitrary text as a viewer's registered open command and as the name of a 3D Slicer
// installation key. Every input must end without a crash; the program named is never longer than
// the command, and a version has four parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    size_t total = 0;
    for (const std::string& item : orbenta::CtPlugin::SplitOpenCommand(text)) {
        if (item.empty()) std::abort();
        total += item.size();
    }
    if (total > text.size() || orbenta::CtPlugin::OpenCommandProgram(text).size() > text.size()) std::abort();
    if (orbenta::CtPlugin::SlicerKeyVersion(text).size() != 4) std::abort();
    return 0;
}
