// ObReplicationServer: one instance of the replication service, run in the foreground by the
// service manager (or by hand) until SIGTERM or SIGINT.
#include <csignal>
#include <pthread.h>

#include <string>
#include <vector>

#include "replication/common/EventLog.h"
#include "replication/ObReplicationServer/ObService.h"
#include "replication/ObReplicationServer/ServiceCommandLine.h"

using namespace orbenta;

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that every thread inherits it and only the wait below
    // takes the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TServiceCommandLine commandLine;
    try {
        commandLine = ParseServiceCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EServiceCommandLine& e) {
        TEventLog(ServiceNameOf({})).WriteError(e.Message);
        return 2;
    }
    THvxObService service(commandLine.InstanceName);
    return service.Run([&stopSignals] {
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
    });
}
