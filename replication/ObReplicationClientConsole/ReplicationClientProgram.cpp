/*
 * Carries one run of the console client from its arguments to its exit code. RunReplicationClient
 * takes the lock, reads the command line, and then either writes or removes the timer units or
 * hands over to TReplicationClientRun. That class loads the settings, fills a replication manager
 * from them and replicates. The console core's counts of errors and warnings decide the wording of
 * the summary, which is built after the run. The signal handler and the run share nothing but the
 * atomic abort flag.
 */
#include "replication/ObReplicationClientConsole/ReplicationClientProgram.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/system/LockFiles.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/values/PersistentValuesClass.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"
#include "remoting/replication/ReplicationClientApi.h"
#include "replication/ObReplicationClientConsole/ClientCommandLine.h"
#include "replication/ObReplicationClientConsole/ConsoleAppCore.h"
#include "replication/ObReplicationClientConsole/ObReplicationSettings.h"
#include "replication/ObReplicationClientConsole/SystemdTimerUnits.h"
#include "replication/client/ReplicationClientMgr.h"
#include "replication/common/EventLog.h"
#include "replication/common/LogManager.h"
#include "replication/common/SiteSecretFile.h"

namespace orbenta {

namespace {

constexpr const char* EventSource = "HvxObReplicationClient";
constexpr const char* LockFileName = "obreplicationclient.lck";
constexpr const char* StoredSettingsName = "ReplicationClient";
// Category numbers that SetUp switches on or off in the log by the settings. Fatal logs under the
// replication one.
constexpr int32_t ReplicationCategory = 7;
constexpr int32_t DatabaseCategory = 1;

// Set by the signal handler, read by the run at its check points.
std::atomic<uint8_t> g_abortFlag{0};
// A store that needed a lock could deadlock when the signal interrupts the thread that holds it.
static_assert(std::atomic<uint8_t>::is_always_lock_free, "the abort flag is written by a signal handler");

// Does nothing but the one store, since very little is permitted inside a signal handler. The
// signal number is ignored: the three signals ask for the same orderly end.
extern "C" void SetAbortFlag(int) { g_abortFlag = 1; }

// Called just before the replication starts. Until then the signals keep the effect the process
// was started with, by default an immediate end.
void InstallAbortHandlers()
{
    // The word struct is needed, because a function of the same name hides the type.
    struct sigaction action{};
    action.sa_handler = SetAbortFlag;
    sigemptyset(&action.sa_mask);
    // Waits in progress go on; the run looks at the flag between its steps.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Holds the lock file from the start to the end of the program.
class TRunLock {
public:
    // The record is initialised here because the destructor releases it in every case, also when
    // Take failed or was not reached.
    TRunLock() { InitLockFileRec(rec_); }
    ~TRunLock() { ReleaseLockFile(rec_); }
    // A copy would release the same lock record a second time.
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;
    bool Take()
    {
        // Set before the open, because LockFileName is a bare name without a folder. False from
        // Take means that another run holds the lock; an exception means that the lock could not
        // be tried. The caller reports the two separately. The owner is not used in the message.
        SetLockFolder(PrivateRuntimeFolder());
        std::string owner;
        return OpenLockFile(LockFileName, SystemComputerName(), rec_, false, false, owner);
    }

private:
    TFileLockHandle rec_;
};

// The arguments a scheduled run is started with: the profile and the configuration file given
// before /Install.
std::vector<std::string> ScheduledArguments(const TClientCommandLine& commandLine)
{
    // With /Profile=Night /CfgFn=/a/repl.ini /Install the result is /Profile=Night and
    // /CfgFn=/a/repl.ini; /Install itself is left out, so the scheduled start replicates.
    std::vector<std::string> arguments;
    // Compared with a freshly made command line, so the default name is left out even when it was
    // typed. The name is the one the reader has already adjusted, for example a_b for a:b.
    if (commandLine.ProfileName != TClientCommandLine().ProfileName)
        arguments.push_back("/Profile=" + commandLine.ProfileName);
    if (!commandLine.ConfigFile.empty()) arguments.push_back("/CfgFn=" + commandLine.ConfigFile);
    return arguments;
}

// The connection of one server of the settings.
std::unique_ptr<TReplicationTcpClient> NewConnection(const TObReplicationSettings& settings,
                                                     const TObReplicationServerEntry& server,
                                                     const std::string& siteSecret)
{
    auto connection = std::make_unique<TReplicationTcpClient>(
        "Replication server", settings.GetWaitForDataTimeout(), settings.GetReadTimeout(), settings.GetWriteTimeout(),
        settings.GetMaxReconnectAttempts(), static_cast<uint32_t>(settings.GetWaitForReconnectTime()));
    connection->Name = server.Description;
    connection->SetPort(server.Port);
    connection->SetHost(server.Host);
    connection->TcpClient().UseMessageLoop = false;
    // The CA file is for checking the server, the site secret is the client's own proof. The
    // secret is empty when the settings name no secret file.
    TTlsSettings tls;
    tls.CaFile = settings.GetCaFile();
    tls.SiteSecret = siteSecret;
    connection->TcpClient().Tls = tls;
    return connection;
}

// Used for one run: SetUp builds the members in the order they depend on each other, then
// Replicate uses them. The objects passed to the constructor are kept as references and must
// outlive this one.
class TReplicationClientRun {
public:
    TReplicationClientRun(const TClientCommandLine& commandLine, TConsoleAppCore& console, TEventLog& events)
        : commandLine_(commandLine), console_(console), events_(events)
    {
    }
    ~TReplicationClientRun()
    {
        // The connections go before the log they write to.
        manager_.reset();
        // The console outlives this object, while logManager_ is destroyed right after this body;
        // without the reset the console would keep a dangling pointer.
        console_.SetLogManager(nullptr);
    }

    // 0, or 1 after a fatal error.
    int Run()
    {
        // Handlers are tried in order, so the one that knows the class name stands first. A run
        // stopped by a signal or by the maximum error count comes back normally and also gives 0.
        try {
            SetUp();
            Replicate();
            return 0;
        } catch (const Exception& e) {
            Fatal(e.ClassName(), e.Message);
        } catch (const std::exception& e) {
            Fatal("Exception", e.what());
        }
        return 1;
    }

    // Empty when the run failed before SetUp reached the log file.
    std::string LogFileName() const { return logFile_ != nullptr ? logFile_->FileName() : std::string(); }

private:
    void SetUp()
    {
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        // Made first, so that Fatal can log whatever fails later. Its file is attached at the end
        // of SetUp, because the folder comes from the settings.
        logManager_ = std::make_unique<TLogManager>();
        // Trouble of the log itself goes to the event log, as it cannot be reported through the
        // log.
        logManager_->OnError = [this](const std::string& message) { events_.WriteError(message); };
        console_.SetLogManager(logManager_.get());
        manager_ = std::make_unique<TReplicationClientMgr>();
        localSettings_ = std::make_unique<TLocalSettingsMgr>(commandLine_.ProfileName);
        localSettings_->SetActive(true);
        events_.WriteInfo("Replication starting");
        // Fills settings_, which everything below reads.
        LoadSettings();

        console_.Print(Format("Max error count: %d", settings_->GetMaxErrorCount()));
        console_.Print(Format("MaxReconnectAttempts: %d", settings_->GetMaxReconnectAttempts()));
        console_.Print(Format("WaitForReconnectTime: %d", settings_->GetWaitForReconnectTime()));
        manager_->MaxErrorCount = settings_->GetMaxErrorCount();
        manager_->MaxReconnectAttempts = settings_->GetMaxReconnectAttempts();
        manager_->WaitForReconnectTime = static_cast<uint32_t>(settings_->GetWaitForReconnectTime());

        const std::string secretFile = settings_->GetSiteSecretFile();
        // Read once for all servers. When it raises, the run ends as fatal before a connection has
        // been made.
        const std::string siteSecret = secretFile.empty() ? std::string() : ReadSiteSecretFile(secretFile);
        // Disabled entries stay in the settings but get no connection. The manager takes ownership
        // of each one and refuses to replicate with a single server.
        for (const TObReplicationServerEntry& server : settings_->GetServerList())
            if (server.Enabled) manager_->AddServer(NewConnection(*settings_, server, siteSecret), server.OneWayReplication);
        // The filters act on changed patients and have no effect when all patients are scanned. A
        // patient in both lists is excluded; a clinic with included patients replicates just
        // those.
        for (const TClinicPatients& clinic : settings_->GetExcludedPatients())
            for (const std::string& patient : clinic.PatientIds) {
                console_.Print(Format("Excluded patient: %s:%s", clinic.DentistId, patient));
                manager_->AddExcludedPatient(clinic.DentistId, patient);
            }
        for (const TClinicPatients& clinic : settings_->GetIncludedPatients())
            for (const std::string& patient : clinic.PatientIds) {
                console_.Print(Format("Included patient: %s:%s", clinic.DentistId, patient));
                manager_->AddIncludedPatient(clinic.DentistId, patient);
            }

        logManager_->SetMinLevel(settings_->GetMinLogLevel());
        // Both branches are spelled out, so the outcome does not depend on how the log manager
        // starts.
        if (settings_->GetLogReplication())
            logManager_->EnableCategory(ReplicationCategory);
        else
            logManager_->DisableCategory(ReplicationCategory);
        if (settings_->GetLogDatabase())
            logManager_->EnableCategory(DatabaseCategory);
        else
            logManager_->DisableCategory(DatabaseCategory);
        std::string logDir = settings_->GetLogDir();
        // Without a configured folder the log goes below the profile's user folder.
        if (logDir.empty()) logDir = localSettings_->GetUserDir() + "/Logs";
        auto file = std::make_unique<TLogFile>(logDir, "ObReplicationClientConsole");
        // The plain pointer is taken before the move; from then on the log manager owns the file,
        // and logFile_ serves only to ask for its name.
        logFile_ = file.get();
        logManager_->SetDestination(std::move(file));
    }

    // The configuration file, when one is given, decides; it is then stored as the profile's
    // settings, so that a later run without a file and the replication servers (which hand the
    // server list to the main programs) find the same servers.
    void LoadSettings()
    {
        TLocalPersistentValuesMgr values(localSettings_.get(), false);
        // Without a file the profile's stored settings are used and nothing is written back.
        if (commandLine_.ConfigFile.empty()) {
            IntfPtr<IPersistentValues> stored;
            values.LoadCommon(StoredSettingsName, stored);
            settings_ = TObReplicationSettings::CreateFrom<TObReplicationSettings>(stored.get(), false, false);
            return;
        }
        settings_ = TObReplicationSettings::Create();
        // An exception here skips the save below, so a file that is refused leaves the stored
        // settings as they were.
        LoadSettingsFromIni(commandLine_.ConfigFile, *settings_);
        try {
            values.SaveCommon(StoredSettingsName, settings_->Values().get());
        } catch (const std::exception& e) {
            // Not fatal: this run has its settings in memory. A later run without a file would
            // still find the earlier ones.
            ShowWarningMsg(Format("The settings could not be stored in the profile %s: %s", commandLine_.ProfileName,
                                  e.what()));
        }
    }

    void Replicate()
    {
        const std::vector<std::string> dentistIds = settings_->GetDentistIds();
        // Checked after SetUp, so the message reaches the log as well as the console.
        if (dentistIds.empty()) throw Exception("No dentist(s) selected for replication");
        InstallAbortHandlers();
        // The setting is negated: OnlyScanImagesOfChangedPatients=0 passes true, which scans the
        // unchanged patients too.
        manager_->Replicate(dentistIds, !settings_->GetOnlyScanImagesOfChangedPatients(), g_abortFlag,
                            settings_->GetIgnoreMsecOfChangedDates());
    }

    void Fatal(const std::string& className, const std::string& message)
    {
        // The class name is shown on the console only; both logs get the bare message.
        console_.Print(className + ": " + message);
        // Logged without being counted: the summary says "fatal" anyway.
        if (logManager_) logManager_->Log(message, ReplicationCategory, TLogManager::Error);
        events_.WriteError(message);
    }

    const TClientCommandLine& commandLine_;
    TConsoleAppCore& console_;
    TEventLog& events_;
    // Members are destroyed from the last to the first, so the log manager outlasts the settings
    // and the manager.
    std::unique_ptr<TLogManager> logManager_;
    TLogFile* logFile_ = nullptr;
    std::unique_ptr<TLocalSettingsMgr> localSettings_;
    std::unique_ptr<TObReplicationSettings> settings_;
    std::unique_ptr<TReplicationClientMgr> manager_;
};

// Failures are printed and give 1, but are not written to the event log.
int InstallOrUnInstall(const TClientCommandLine& commandLine, TConsoleAppCore& console)
{
    try {
        const std::string folder = ReplicationClientUnitFolder();
        if (commandLine.Action == TClientCommandLine::TAction::Install)
            InstallReplicationClientUnits(folder, ExecutablePath(), ScheduledArguments(commandLine),
                                          ReplicationClientUnitUser());
        else
            UnInstallReplicationClientUnits(folder);
        return 0;
    } catch (const std::exception& e) {
        console.Print(e.what());
        return 1;
    }
}

}  // namespace

int RunReplicationClient(const std::vector<std::string>& arguments)
{
    TEventLog events(EventSource, false);
    TConsoleAppCore console(stdout);
    // Declared before the run object and so destroyed after it: the connections and the log are
    // closed before another run can take the lock. Installing and uninstalling need the lock too,
    // and are refused during a replication.
    TRunLock lock;
    try {
        if (!lock.Take()) {
            console.Print("Orbenta replication client already running");
            events.WriteError("Orbenta replication client already running");
            return 1;
        }
    } catch (const std::exception& e) {
        console.Print(e.what());
        events.WriteError(e.what());
        return 1;
    }

    const TClientCommandLine commandLine = ReadClientCommandLine(arguments);
    for (const std::string& line : commandLine.Lines) console.Print(line);
    switch (commandLine.Action) {
        case TClientCommandLine::TAction::Fail:
            // Relies on the reader leaving the reason as its last line; the list must not be empty
            // here.
            events.WriteError(commandLine.Lines.back());
            return 1;
        case TClientCommandLine::TAction::Install:
        case TClientCommandLine::TAction::UnInstall:
            return InstallOrUnInstall(commandLine, console);
        case TClientCommandLine::TAction::Run:
            break;
    }

    TReplicationClientRun run(commandLine, console, events);
    const int exitCode = run.Run();
    // Errors that were only counted do not change the exit code: 0 errors and 2 warnings give the
    // long summary and still 0.
    std::string summary;
    if (exitCode != 0)
        summary = "Replication finished with fatal errors";
    else if (console.Errors() > 0 || console.Warnings() > 0)
        summary = Format("Replication finished with %d errors and %d warnings\r\nCheck \"%s\" for more information",
                         console.Errors(), console.Warnings(), run.LogFileName());
    else
        summary = "Replication finished without errors";
    events.WriteInfo(summary);
    // The console shows it too: a run started by hand ends with its verdict.
    console.Print(StringReplace(summary, "\r\n", "\n", rfReplaceAll));
    return exitCode;
}

}  // namespace orbenta
