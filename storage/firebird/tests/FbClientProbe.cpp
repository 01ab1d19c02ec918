// A client library for the tests of the client-library setting: it hands out the master interface
// of the client library the test program links and counts how often it was asked, so a test sees
// that a connection attached through the library its settings name.
#include <dlfcn.h>

namespace Firebird {
class IMaster;
}

extern "C" {

__attribute__((visibility("default"))) int ObProbeMasterRequests = 0;

__attribute__((visibility("default"))) Firebird::IMaster* fb_get_master_interface()
{
    ++ObProbeMasterRequests;
    // This library is loaded locally: the global search finds the test program's own library.
    using TGetMaster = Firebird::IMaster* (*)();
    static const auto linked = reinterpret_cast<TGetMaster>(dlsym(RTLD_DEFAULT, "fb_get_master_interface"));
    return linked != nullptr ? linked() : nullptr;
}
}
