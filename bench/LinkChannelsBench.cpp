// A practice program's Execute of getxrayinfo on the command link of the session bus (the link
// object, the link command dispatcher and the Result change signal) beside a no-op call on the
// same bus name (org.freedesktop.DBus.Peer.Ping, which the bus library answers by itself): the
// same client connection, the same dbus-daemon of this run, one call at a time, so the ratio is
// what the link adds to a bus round trip. The ping is a budget, not a peer: it does no command
// work at all, only the round trip every call pays. Counter: OursOverPingBudget (InTurns.h).
//
// Measured 2026-12-28 on the shared machine (other builds running), 500 turns, in the default
// build tree: 1.77x (both calls together with the turns' pauses 7.4 ms a turn). 2026-12-30,
// `taskset -c 8,9`, load average 4-6, bench tree, main c1b15a06: 1.55x the ping budget.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>

#include <array>
#include <stdexcept>
#include <string>

#include "bench/InTurns.h"
#include "links/channels/DdeLink.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatients.h"
#include "links/command/LinkCommandDispatcher.h"

namespace orbenta {
namespace {

// A main window with no patient and no configured X-ray inputs.
class TBenchLinkHost : public ILinkCommandHost {
public:
    TLinkSettings LinkSettings() const override { return {}; }
    bool IsDatabaseConnected() const override { return true; }
    bool IsDatabaseClosed() const override { return false; }
    void ReconnectDatabase() override {}
    bool IsMainWindowBlocked() const override { return false; }
    bool IsSending() const override { return false; }
    bool IsPatientInUse() const override { return false; }
    void ReportPatientInUse(const std::string&) override {}
    bool IsLinkTraceOn() const override { return false; }
    void AddLinkTrace(const std::string&) override {}
    void IndentLinkTrace(int32_t) override {}
    void ApplyLinkRoles(const std::string&) override {}
    bool HasReturnWindow() const override { return true; }
    void TakeForegroundAsReturnWindow() override {}
    void SetReturnWindow(uint64_t) override {}
    void PostQuit() override {}
    void StartXrayAcquisition(int32_t) override {}
    void StartVideoCapture() override {}
    std::array<std::string, 4> XrayInformNames() const override { return {}; }
    void SetAdminLinkCfgFile(const std::string&) override {}
    int32_t DefaultClinicId() const override { return 1; }
    int32_t CurrentClinicId() const override { return 1; }
    bool GotoDentist(int32_t) override { return true; }
    const TPatientData* OpenPatientRecord() const override { return nullptr; }
    int32_t ViewMode() const override { return 0; }
    void WakeUp(int32_t, bool, bool) override {}
    bool UsesPatientLinks() const override { return true; }
    std::optional<TDateTime> StoredPatientChangedDate(int32_t, const std::string&) override { return std::nullopt; }
    bool OpenLinkedPatient(const std::string&, const TLinkOpenFlags&) override { return false; }
    bool AddLinkedPatient(TPatientData&) override { return false; }
    void ClosePatient(bool) override {}
    void SetLinkFullAccess(bool, const std::string&) override {}
    void RecordWorkstationPatient() override {}
    void WritePatientSyncFile() override {}
    bool OpenImageNumber(int32_t) override { return false; }
    bool ConfirmPatientUpdate(const TPatientData&, TPatientData&) override { return true; }
    bool ConfirmTextUpdate(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&) override
    {
        return true;
    }
    bool UpdateOpenPatient(const std::function<void(TPatientData&)>&) override { return true; }
    void ShowError(const std::string&) override {}
    std::unique_ptr<TMergePatients> CreatePatientsMerge() override
    {
        throw EMergePatientsException("File database path not set", mpeFdbPathNotSet);
    }
    void CenterOverMainWindow(QWidget&) override {}
    bool UpdateStoredPatient(int32_t, const std::string&, const std::function<void(TPatientData&)>&) override
    {
        return false;
    }
    std::vector<const TPhotoData*> ListedImages() const override { return {}; }
    void ClearComparisonView() override {}
    int32_t ComparisonLayout() const override { return 6; }
    void SetComparisonLayout(int32_t) override {}
    int32_t ComparisonWindowCount() const override { return 4; }
    int32_t FilledComparisonWindows() const override { return 0; }
    void ShowComparisonView() override {}
    void PlaceInComparisonWindow(int32_t, const TPhotoData&) override {}
    void SelectFirstComparisonWindow() override {}
    void StoreComparisonLayout() override {}
    void WakeUpSmall(int32_t, bool) override {}
    std::optional<std::string> StoredPatientId(int32_t, const std::string&) override { return std::nullopt; }
    std::vector<std::pair<std::string, int32_t>> StoredImageClasses(int32_t, const std::string&) override { return {}; }
    std::string PatientFilesFolder(int32_t, const std::string&) const override { return {}; }
    std::string LinkImageData(const TPhotoData&, bool, bool, bool) override { return {}; }
    void ShowImageSelection(int32_t, const std::string&) override {}
};

class TBenchDdeHost : public IDdeLinkHost {
public:
    explicit TBenchDdeHost(TLinkCommandDispatcher& Dispatcher) : dispatcher_(Dispatcher) {}
    bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer) override
    {
        bool wanted = false;
        return dispatcher_.ExecuteLinkCommand(Text, Result, Answer, true, wanted);
    }
    void PostQuit() override {}
    bool PostToXrayInputForm(const std::string&) override { return false; }
    void PostLinkText(const std::string&) override {}
    void TakeForegroundAsReturnWindow() override {}
    bool IsLinkTraceOn() const override { return false; }
    void AddLinkTrace(const std::string&) override {}

private:
    TLinkCommandDispatcher& dispatcher_;
};

// One call from Client to the program's bus name, answered while this thread's events run.
void CallAndWait(QDBusConnection& Client, const QString& Path, const QString& Interface, const QString& Member,
                 const QList<QVariant>& Args)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.orbenta.Orbenta", Path, Interface, Member);
    call.setArguments(Args);
    QDBusPendingCall pending = Client.asyncCall(call);
    while (!pending.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (pending.isError()) throw std::runtime_error(pending.error().message().toStdString());
}

void BM_ExecuteGetXrayInfoBesidePingBudget(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_link_channels";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    {
        QDBusConnection program = QDBusConnection::connectToBus(address, "program");
        QDBusConnection client = QDBusConnection::connectToBus(address, "client");
        program.registerService("org.orbenta.Orbenta");
        TBenchLinkHost linkHost;
        TLinkCommandDispatcher dispatcher(linkHost);
        TBenchDdeHost ddeHost(dispatcher);
        TDdeLink link(ddeHost, {});
        if (!link.DdeInit(program)) {
            state.SkipWithError("the command link did not start");
            return;
        }
        RunInTurns(
            state, "OursOverPingBudget",
            [&] { CallAndWait(client, DdeCommandPath, DdeCommandInterface, "Execute", {"%OBCMD%=getxrayinfo"}); },
            [&] { CallAndWait(client, "/", "org.freedesktop.DBus.Peer", "Ping", {}); });
        state.SetLabel("budget, not a peer: a bare bus round trip");
    }
    QDBusConnection::disconnectFromBus("program");
    QDBusConnection::disconnectFromBus("client");
    bus.kill();
    bus.waitForFinished();
}
BENCHMARK(BM_ExecuteGetXrayInfoBesidePingBudget)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
