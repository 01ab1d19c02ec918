#include "storage/firebird/client/FbMaster.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <firebird/Interface.h>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta::fb {

Firebird::IMaster* Master() {
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

void UsePrivateLockFolder()
{
    const char* configured = std::getenv("FIREBIRD_LOCK");
    if (configured != nullptr && *configured != 0) return;
    try {
        const std::string folder = PrivateRuntimeFolder() + "/firebird";
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
        ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    } catch (const Exception&) {
        // The start reports the missing run-time folder itself.
    }
}

}  // namespace orbenta::fb
