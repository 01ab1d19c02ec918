/*
 * Runs one service instance from name check to shutdown. Run rejects a bad instance name and turns
 * a standard exception from Serve into an event log line and exit code 1. Serve builds the core,
 * log, object registry, server and idle timer as locals, so their declaration order also fixes the
 * teardown order. Log lines from the core come back through LogLine, which hands errors to the
 * running server by way of an atomic pointer that is set only while Serve has a server to offer.
 */
#include "replication/ObReplicationServer/ObService.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "replication/ObReplicationServer/ReplicationServer.h"
#include "replication/ObReplicationServer/ReplicationServerAppCore.h"
#include "replication/ObReplicationServer/ServiceTimer.h"
#include "replication/server/PatientLockList.h"

namespace orbenta {

namespace {

constexpr const char* ComponentName = "HvxObService";
constexpr const char* BaseDisplayName = "Orbenta Service";

std::string MessageOf(const std::exception& e)
{
    // The cast also matches types derived from Exception; other exceptions supply their text
    // through what().
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

// The core's log: every line of the shared code reaches the service.
class TServiceLog final : public THvxInterfacedObject, public virtual IApplicationLog {
public:
    // Only a reference is kept, so the service must outlive this log.
    explicit TServiceLog(THvxObService& service) : service_(service) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
    }
    void LogMessage(const std::string& text, int32_t category, int32_t level, bool) override
    {
        service_.LogLine(text, category, level);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}

private:
    THvxObService& service_;
};

// The core is the module's core, and no dialog can be shown, while the instance runs.
class TInstalledCore {
public:
    TInstalledCore(TApplicationBaseCore& core, THvxObService& service)
    {
        ApplicationBaseCore = &core;
        // Code that asks a question gets mrCancel at once instead of blocking, and the question is
        // logged as an error. The hook holds the service by reference, hence its removal in the
        // destructor.
        MessageDlgHook = [&service](const std::string& text, TMsgDlgType, TMsgDlgButtons, int32_t) {
            service.LogLine("No message dialogs allowed in replication service: message=\"" + text + "\"", lcMessage,
                            llError);
            return mrCancel;
        };
    }
    ~TInstalledCore()
    {
        MessageDlgHook = nullptr;
        ApplicationBaseCore = nullptr;
    }
    TInstalledCore(const TInstalledCore&) = delete;
    TInstalledCore& operator=(const TInstalledCore&) = delete;
};

void ApplyLogSettings(TLogManager& log, TReplicationSrvSettings& settings)
{
    log.SetMinLevel(settings.GetMinLogLevel());
    // Sets the category both ways, so a switch that is off disables it whatever its state was
    // before.
    const auto follow = [&log](int32_t category, bool enabled) {
        if (enabled)
            log.EnableCategory(category);
        else
            log.DisableCategory(category);
    };
    follow(lcReplication, settings.GetLogReplication());
    // Each switch has its own category: the storage layer's lines and the server's protocol trace.
    follow(lcDatabase, settings.GetLogDatabase());
    follow(lcServerTrace, settings.GetLogOrbentaServer());
}

// The 0 leaves the notification socket's variable in the environment, so that the later STOPPING
// message still finds it. Without a service manager the call does nothing.
void Notify(const std::string& state) { ::sd_notify(0, state.c_str()); }

}  // namespace

std::string ServiceNameOf(const std::string& instanceName)
{
    return instanceName.empty() ? ComponentName : Format("%s_%s", ComponentName, instanceName);
}

std::string ServiceDisplayNameOf(const std::string& instanceName)
{
    return instanceName.empty() ? BaseDisplayName : Format("%s (%s)", BaseDisplayName, instanceName);
}

std::string ServiceStateRoot()
{
    // An empty variable counts as unset. "/a/x:/a/y" gives "/a/x"; with no colon, find returns
    // npos and substr keeps the whole text.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state != nullptr && *state != '\0') {
        const std::string folders = state;
        return folders.substr(0, folders.find(':'));
    }
    return SystemFolderPath(TSystemFolder::CommonData);
}

THvxObService::THvxObService(std::string instanceName, TServiceOptions options)
    : instanceName_(std::move(instanceName)), options_(std::move(options))
{
    // A bad name does not throw here. instanceName_ keeps it as given, so that Run can test it
    // again and quote it in the error.
    const bool valid = instanceName_.empty() || IsValidInstanceName(instanceName_);
    serviceName_ = ServiceNameOf(valid ? instanceName_ : std::string());
    displayName_ = ServiceDisplayNameOf(valid ? instanceName_ : std::string());
    eventLog_ = std::make_unique<TEventLog>(serviceName_);
    // Failures of the log itself need another way out. eventLog_ is declared before logManager_
    // and so is destroyed after it, which keeps this callback's target alive.
    logManager_.OnError = [this](const std::string& message) { eventLog_->WriteError(message); };
}

THvxObService::~THvxObService() = default;

void THvxObService::LogLine(const std::string& text, int32_t category, int32_t level)
{
    logManager_.Log(text, category, level);
    if (level != llError) return;
    // Null before Serve publishes the server and again once shutdown begins; the line then goes to
    // the log manager alone.
    if (TReplicationServer* server = server_.load()) server->ForwardErrorToCurrentCall(text);
}

int THvxObService::Run(const std::function<void()>& waitForStop)
{
    // Tested before Serve derives a settings folder from the name.
    if (!instanceName_.empty() && !IsValidInstanceName(instanceName_)) {
        eventLog_->WriteError(Format("Instancename '%s' is not valid", instanceName_));
        return 1;
    }
    try {
        return Serve(waitForStop);
    } catch (const std::exception& e) {
        // Serve's locals are already unwound here, so the server has been shut down before the
        // reason is written.
        eventLog_->WriteError(MessageOf(e));
        return 1;
    }
}

int THvxObService::Serve(const std::function<void()>& waitForStop)
{
    auto core = std::make_unique<TReplicationServerAppCore>(InstanceSettingsFolder(ServiceStateRoot(), instanceName_));
    // Declared after the core, so the global pointer and the dialog hook are cleared before the
    // core is destroyed.
    TInstalledCore installed(*core, *this);
    core->ApplicationLog = MakeIntf<TServiceLog>(*this);

    logManager_.SetDestination(
        std::make_unique<TLogFile>((std::filesystem::path(core->SettingsFolder()) / "Logs").string(), "ObService"));
    ApplyLogSettings(logManager_, core->Settings());

    TReplicationObjectRegistry objects;
    options_.Publish(objects);
    TPatientLastCmdInfoList locks;
    // The context holds plain pointers to the storage and the lock list; both are declared before
    // the server and so outlive it.
    TReplicationObjectContext context{&core->Storage(), &locks, SteadyTickCount};
    TReplicationServer server(core->Settings(), core->SettingsFolder(), objects, context);
    TDbConnection& storage = core->Storage();
    TServiceTimer closeDbTimer(options_.CloseDbInterval, [&server, &storage] {
        // The storage connection belongs to the service thread.
        server.Post([&storage] {
            // Checked when the posted work runs, since the connection may have been closed after
            // the timer fired.
            if (storage.IsConnected()) storage.SetConnected(false);
        });
    });
    server.OnFirstClient = [&closeDbTimer] { closeDbTimer.Stop(); };
    server.OnNoClients = [&closeDbTimer, &storage] {
        // With no open connection there is nothing to close, so the timer stays idle.
        if (storage.IsConnected()) closeDbTimer.Start();
    };
    // Goes first on every way out: the server's last notices (which start and stop the timer)
    // run while the timer is still there, and none comes after.
    struct TShutdown {
        TReplicationServer& server;
        TServiceTimer& timer;
        std::atomic<TReplicationServer*>& published;
        ~TShutdown()
        {
            // Cleared first, so that LogLine calls from here on no longer pick up the server.
            published = nullptr;
            server.Shutdown();
            server.OnFirstClient = nullptr;
            server.OnNoClients = nullptr;
            // Comes last because a notice during Shutdown may have started the timer again.
            timer.Stop();
        }
    } shutdown{server, closeDbTimer, server_};
    // Published before activation, so errors logged during the very first calls can reach the
    // server. If SetActive throws, the shutdown object above still cleans up.
    server_ = &server;
    server.SetActive(true);
    // Sent only after activation, when the port is bound and its actual number can be reported.
    Notify(Format("READY=1\nSTATUS=Listening on port %d", server.BoundPort()));
    waitForStop();
    Notify("STOPPING=1");
    closeDbTimer.Stop();
    server.SetActive(false);
    return 0;
}

}  // namespace orbenta
