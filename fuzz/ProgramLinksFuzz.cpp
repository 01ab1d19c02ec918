// Feeds arbitrary text to the readers of the outside-program links: Sidexis's station files
// (SlidaConfiguration.xml, OrderProductionConfiguration.xml, SiFileDb.ini), which Sidexis writes,
// and the extensions list of the link settings, which any workstation of the practice may have
// written. Every input must read (missing or damaged parts read as empty), never crash, leak or
// hang; the list that loads must read back the same from what saving it writes.
//
// The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "links/programs/Extensions.h"
#include "links/programs/SidexisLink.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: (void)MailboxOfSlidaConfiguration(text); break;
    case 1: (void)OwnMailboxOfOrderProductionConfiguration(text); break;
    case 2:
        (void)MailboxOfSiFileDb(text);
        (void)OwnMailboxOfSiFileDb(text);
        break;
    default: {
        const TMemIniFile settings(std::string(), text);
        TExtensionsList list;
        TExternalLinkSwitches switches;
        LoadExtensions(settings, list, switches);
        TMemIniFile written{std::string(), std::string_view()};
        try {
            SaveExtensions(written, list, switches);
        } catch (const Exception&) {
            return 0;  // a value the file form cannot hold is refused, not written
        }
        TExtensionsList again;
        TExternalLinkSwitches switchesAgain;
        LoadExtensions(written, again, switchesAgain);
        if (again.Count() != list.Count() || switchesAgain.EnableSidexisLink != switches.EnableSidexisLink)
            __builtin_trap();
        for (int i = 0; i < list.Count(); ++i) {
            const TExtension& a = list.Extension(i);
            const TExtension& b = again.Extension(i);
            if (a.Name != b.Name || a.CmdLine != b.CmdLine || a.Parameters != b.Parameters ||
                a.StartupMonitor != b.StartupMonitor || a.Placement != b.Placement || a.ShortCut != b.ShortCut)
                __builtin_trap();
        }
    }
    }
    return 0;
}
