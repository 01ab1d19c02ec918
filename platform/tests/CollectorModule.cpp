// A plug-in with its own copy of the child collector, for the test that unloads it while a child
// it collects still runs.
#include "platform/win/HelperProcess.h"

extern "C" __attribute__((visibility("default"))) void ObCollectInModule(pid_t Child)
{
    orbenta::CollectChildWhenEnded(Child);
}
