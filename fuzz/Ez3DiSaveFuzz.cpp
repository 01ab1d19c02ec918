// Feeds arbitrary text as an Ez3D-i "save.xml". Every input must end without a crash, and a
// refused file names nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/ct_drivers/common/VatechEzLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    orbenta::CtPlugin::TEz3DiSave save;
    const bool read = orbenta::CtPlugin::ReadEz3DiSave(text, save);
    if (!read && (!save.ProjectGroup.empty() || !save.TemplateGroup.empty() || !save.Captures.empty())) std::abort();
    return 0;
}
