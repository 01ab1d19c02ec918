// Linked only into the administration's test programs: the privilege tool's stand-in and the
// helper's root prefix, taken from the test's environment.
#include <cstdlib>
#include <cstring>

#include "replication/admin/TestBuildPaths.h"

extern "C" const char* ObAdminTestPath(const char* Name)
{
    if (std::strcmp(Name, "pkexec") == 0) return OB_PKEXEC_STAND_IN;
    if (std::strcmp(Name, "root") == 0) return std::getenv("OB_ADMIN_TEST_ROOT");
    return nullptr;
}
