// One instance of the replication service: opens the instance's settings and storage, logs to the
// monthly files in the instance's "Logs" folder, serves the replication objects on the instance's
// port until told to stop, and closes the database a while after the last client left. Failures
// that end it go to the event log (syslog).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "replication/common/EventLog.h"
#include "replication/common/LogManager.h"
#include "replication/server/ReplicationObjects.h"

namespace orbenta {

class TReplicationServer;

struct TServiceOptions {
    // After the last client left, the database is closed after this time (and again every time
    // it passes while no client comes).
    std::chrono::milliseconds CloseDbInterval{180000};
    // Fills the registry of the objects the service publishes.
    std::function<void(TReplicationObjectRegistry&)> Publish = PublishReplicationObjects;
};

// "HvxObService", or "HvxObService_<instance>".
std::string ServiceNameOf(const std::string& instanceName);
// "Orbenta Service", or "Orbenta Service (<instance>)".
std::string ServiceDisplayNameOf(const std::string& instanceName);
// The folder that holds every instance's settings folder: the service's state folder that the
// service manager names in $STATE_DIRECTORY (the first, when it names several), else the
// machine-wide folder of the computer's common settings.
std::string ServiceStateRoot();

class THvxObService {
public:
    // An instance name that is not valid is reported by Run; until then the service carries the
    // default instance's names.
    explicit THvxObService(std::string instanceName, TServiceOptions options = {});
    ~THvxObService();
    THvxObService(const THvxObService&) = delete;
    THvxObService& operator=(const THvxObService&) = delete;

    // Runs the instance until waitForStop returns (it is called once the server listens and the
    // service manager was told so). 0 after a clean stop; 1 when the instance could not start,
    // with the reason in the event log.
    int Run(const std::function<void()>& waitForStop);

    const std::string& ServiceName() const { return serviceName_; }
    const std::string& DisplayName() const { return displayName_; }

    // The service's log (IApplicationLog of its core), any thread: the line goes to the log
    // files; an Error line written during a delegated call also becomes that call's reply.
    void LogLine(const std::string& text, int32_t category, int32_t level);

private:
    int Serve(const std::function<void()>& waitForStop);

    std::string instanceName_;
    TServiceOptions options_;
    std::string serviceName_;
    std::string displayName_;
    std::unique_ptr<TEventLog> eventLog_;
    TLogManager logManager_;
    std::atomic<TReplicationServer*> server_{nullptr};
};

}  // namespace orbenta
