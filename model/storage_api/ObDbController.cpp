/*
 * Stands between the program and the one storage backend it owns: opens and closes it, caches the
 * interfaces it offers and passes storage calls on to them. Calls on the data run inside
 * Reconnecting, which reopens a lost connection and repeats the operation; InsertOnce, DeleteOnce
 * and TInsertImage2D keep the repetition from storing a row twice or failing on one already gone.
 * CheckDbProperties must hand over the backend before SetActive(true) can fill the cache. The flag
 * open_ says that the cache is ready, lost_ that the next call has to reconnect first.
 */
#include "model/storage_api/ObDbController.h"

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLangIntf.h"
#include "foundation/log/LogFile.h"
#include "foundation/log/UserFileLog.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Tells ClearOut whether a type is an IntfPtr. It must be given the bare type: a const or a
// reference around it would match only this general case and give false.
template <class T>
struct IsIntfPtr : std::false_type {};
template <class T>
struct IsIntfPtr<IntfPtr<T>> : std::true_type {};

// Clears Arg when the method's parameter P is an out argument (a non-const reference to a text,
// a number or a dataset); records passed by reference are the caller's and stay untouched.
template <class P, class A>
void ClearOut(A& Arg)
{
    // P comes from the method's signature and not from the argument, as a caller's variable looks
    // the same whether the method reads or fills it. In ImageVersionExists the int32_t VNumber is
    // left alone while the std::string& ImageID is emptied. An out parameter of a type not listed
    // here, such as bool&, would pass through with its old value and needs a branch of its own.
    if constexpr (std::is_same_v<P, std::string&>)
        Arg.clear();
    else if constexpr (std::is_same_v<P, int32_t&>)
        Arg = 0;
    else if constexpr (std::is_lvalue_reference_v<P> && IsIntfPtr<std::remove_cvref_t<P>>::value &&
                       !std::is_const_v<std::remove_reference_t<P>>)
        Arg.reset();
}

// The forwarding rule: out arguments are cleared; without the backend's interface the answer is
// empty (false, 0, an empty text, no dataset) and a procedure does nothing.
template <class T, class I, class R, class... P, class... A>
R ForwardTo(const IntfPtr<T>& Target, R (I::*Method)(P...), A&... Args)
{
    (ClearOut<P>(Args), ...);
    // R() is valid for void too, so functions and procedures share this line. The out arguments
    // are empty by now; one variable must therefore never serve as both input and out argument of
    // a call, or the backend gets the input emptied.
    if (!Target) return R();
    return (static_cast<I&>(*Target).*Method)(Args...);
}

// An Exception keeps its text in Message, so that is preferred; other errors give what(). The
// pointer form of dynamic_cast yields null for them and throws nothing.
std::string MessageOf(const std::exception& Error)
{
    if (const auto* e = dynamic_cast<const Exception*>(&Error)) return e->Message;
    return Error.what();
}

}  // namespace

// ---- update calls ----

TDbUpdateMethodCall::TDbUpdateMethodCall(TDbConnection& Connection)
    : TDbMethodCall(Connection), update_(Connection.GetInterface<IO3DbUpdateConnection>())
{
}

TUpdatePatient::TUpdatePatient(TDbConnection& Connection, TDbPatient& Patient, uint8_t Flag, bool Touch)
    : TDbUpdateMethodCall(Connection), patient_(Patient), flag_(Flag), touch_(Touch)
{
}

// AskRetry uses this text twice: in the log as "... failed: ..." and in the question to the user
// as "Failed to ...".
std::string TUpdatePatient::GetDescription()
{
    const TPatientData& data = patient_.Data();
    return Format("Update patient %d-%s", data.DentistID, UnpadIdKey(data.PatientID));
}

void TUpdatePatient::Execute()
{
    // Without the update interface this does nothing, and the retry loop ends as if the update had
    // run.
    if (update_) update_->UpdatePatient(patient_, flag_, touch_);
}

TUpdateImage2D::TUpdateImage2D(TDbConnection& Connection, TDbImage2D& Image, bool RecordOnly, bool Touch,
                               bool Recompute)
    : TDbUpdateMethodCall(Connection), image_(Image), recordOnly_(RecordOnly), touch_(Touch), recompute_(Recompute)
{
}

std::string TUpdateImage2D::GetDescription()
{
    const TDbImageKeys keys = DbImageRecordHooks().Keys(image_);
    return Format("Update image %d-%s-%s", keys.ClinicID, UnpadIdKey(keys.PatientID), IdKeyToStr(keys.ImageID));
}

void TUpdateImage2D::Execute()
{
    if (update_) update_->UpdateImage2D(image_, recordOnly_, touch_, recompute_);
}

// imageID_, imageGuid_ and vNumber_ refer to the caller's variables, which must outlive the call.
// What a broken run wrote into them is still there in the next run, and StoredByEarlierRun depends
// on that. The interfaces come from the connection given here; InsertImage2D passes the backend
// and not the controller, so Execute does not start a second reconnect loop inside the first.
TInsertImage2D::TInsertImage2D(TDbConnection& Connection, TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                               std::string& ImageID, std::string& ImageGuid, int32_t& VNumber)
    : TDbMethodCall(Connection),
      insert_(Connection.GetInterface<IO3DbInsertConnection>()),
      readAdvanced_(Connection.GetInterface<IO3DbReadAdvancedConnection>()),
      image_(Image),
      keepNumber_(KeepNumber),
      flags_(Flags),
      imageID_(ImageID),
      imageGuid_(ImageGuid),
      vNumber_(VNumber)
{
}

// The image ID is left out, because the insert is what produces it.
std::string TInsertImage2D::GetDescription()
{
    const TDbImageKeys keys = DbImageRecordHooks().Keys(image_);
    return Format("Insert image %d-%s", keys.ClinicID, UnpadIdKey(keys.PatientID));
}

void TInsertImage2D::Execute()
{
    if (!insert_) return;
    // A repeated run first asks whether the earlier one was committed and only its answer got
    // lost. If so, nothing is inserted, and the caller keeps the ID, GUID and number that run had
    // written.
    if (ran_ && StoredByEarlierRun()) {
        recovered_ = true;
        return;
    }
    // Set before the insert: a run that throws may still have stored its row, and the next run
    // must know to look for it.
    ran_ = true;
    insert_->InsertImage2D(image_, keepNumber_, flags_, imageID_, imageGuid_, vNumber_);
}

// Looks the image up by the GUID in its record and compares the ID found with the one the earlier
// run reported. Both have to agree, since an image with this GUID under another ID does not come
// from that run. With no lookup interface, no reported ID or no GUID the answer is false, and
// Execute inserts again.
bool TInsertImage2D::StoredByEarlierRun()
{
    if (!readAdvanced_ || imageID_.empty()) return false;
    const TDbImageKeys keys = DbImageRecordHooks().Keys(image_);
    if (keys.ImageGuid.empty()) return false;
    std::string found;
    return readAdvanced_->PatientImageGuidExists(keys.ClinicID, keys.PatientID, keys.ImageGuid, found) &&
           IdKeyToStr(found) == IdKeyToStr(imageID_);
}

// ---- TObDbController: the connection ----

TObDbController::TObDbController(TSettingsObjectDependencies* Dependencies)
    : TDbConnection(Dependencies), Wait([](std::chrono::milliseconds Time) { std::this_thread::sleep_for(Time); })
{
}

// An exception that leaves a destructor ends the program, so a failed close is only logged.
TObDbController::~TObDbController()
{
    try {
        SetActive(false);
    } catch (const std::exception& e) {
        LogDatabase(std::string("Closing the database failed: ") + e.what(), llInfo);
    }
    // properties_ was obtained from connection_ and is let go before it.
    properties_.reset();
    connection_.reset();
}

HRESULT TObDbController::QueryInterface(const TGUID& iid, void** obj)
{
    // Answers for the interfaces this class implements, whether or not the backend has them;
    // GetInterface is the call that takes the backend into account.
    return QueryStorageApi(this, iid, obj);
}

// Replaces the backend. The old one is closed first, while its interfaces are still held, and its
// properties are released before the object itself goes. A null Connection just removes the old
// backend. The new one is not opened here: its properties can be asked at once, the other
// interfaces only after SetActive(true).
void TObDbController::CheckDbProperties(std::unique_ptr<TDbConnection> Connection)
{
    SetActive(false);
    properties_.reset();
    connection_ = std::move(Connection);
    if (!connection_) return;
    properties_ = connection_->GetInterface<IObDbProperties>();
    if (!properties_)
        throw Exception(
            Format("Database '%s' does not support the DbProperties interface", connection_->GetSettingsName()));
}

bool TObDbController::IsConnected()
{
    return connection_ && connection_->IsConnected();
}

// Opens in the order connection, interfaces, user log, because each step uses the one before;
// closing runs the other way round. Calling it again with the same value is harmless: a second
// SetActive(true) stops at open_, and a second SetActive(false) finds empty members and a closed
// connection.
void TObDbController::SetActive(bool Active)
{
    if (Active && !connection_) throw Exception("No database selected");
    if (!Active) {
        // The log sink may write through log_, so it is taken out before the interfaces are
        // released and the connection closes.
        if (LogStorage) LogStorage->ClearUserLog();
        ClearInterfaces();
        // A wanted close also ends the wait for a reconnect. With lost_ still set, the next call
        // would open the database again.
        lost_ = false;
    }
    if (connection_ && Active != IsConnected()) connection_->SetConnected(Active);
    // The test is on open_ and not on IsConnected, because a backend that was already connected
    // when it was handed over still needs its interfaces cached and its log installed.
    if (!Active || open_) return;
    try {
        CacheInterfaces();
        InstallUserLog();
        open_ = true;
        lost_ = false;
        CheckUnknownInserts();
    } catch (...) {
        // A half-finished opening is undone, so after a failure the controller is closed with an
        // empty cache, and the original error goes on to the caller.
        SetActive(false);
        throw;
    }
}

// Marks the connection as lost and closes it. The cached interfaces stay set on purpose of the
// next call: guards such as the one on insert_ in InsertPatient then let it through to
// Reconnecting, which opens the connection again. With ClearInterfaces here, such calls would
// return quietly instead.
void TObDbController::DropLostConnection(const std::exception& Error)
{
    LogDatabase("Database connection lost: " + MessageOf(Error), llInfo);
    if (LogStorage) LogStorage->ClearUserLog();
    open_ = false;
    lost_ = true;
    // Closing a dead connection can fail as well. That second error is logged, so that it does not
    // take the place of the one the caller is still handling.
    try {
        connection_->SetConnected(false);
    } catch (const std::exception& e) {
        LogDatabase(std::string("Closing the lost connection failed: ") + e.what(), llInfo);
    }
}

// lost_ is cleared only near the end, so a failure on the way leaves the connection marked as lost
// and a later call tries again. The cache is filled anew before the log is installed, since
// InstallUserLog reads log_, and before the interrupted operation is repeated with the new
// references.
void TObDbController::Reconnect()
{
    LogDatabase("Reconnecting to the database", llInfo);
    connection_->SetConnected(true);
    CacheInterfaces();
    try {
        InstallUserLog();
    } catch (const std::exception& e) {
        // The connection is up at this point although lost_ is still set; closing it again brings
        // the two back in line.
        DropLostConnection(e);
        throw;
    }
    open_ = true;
    lost_ = false;
    CheckUnknownInserts();
}

// Finds out, after the connection broke around an insert, whether the row is there: true or false
// as the database says, no value if it could not be reached. Three attempts are made with a second
// of waiting before the second and the third, so the pauses add up to two seconds at most, plus
// the time the connection attempts take. An error that is not an EObDbException goes to the caller
// at once.
std::optional<bool> TObDbController::StoredAfterLostAnswer(TInsertImage2D& Call)
{
    constexpr int kReconnects = 3;
    for (int attempt = 0; attempt < kReconnects; ++attempt) {
        if (attempt > 0) Wait(std::chrono::seconds(1));
        try {
            if (lost_ || !IsConnected()) Reconnect();
            return Call.StoredByEarlierRun();
        } catch (const EObDbException& e) {
            // A server that is gone refuses the connection as such, not as a lost one.
            if (!lost_) DropLostConnection(e);
        }
    }
    return std::nullopt;
}

// Asks again about the inserts InsertImage2D had to leave open, whenever the database has been
// reached. The result is only logged: an insert that got an answer leaves the list, one whose
// check raised an error stays for the next time. The backend is called directly, since
// Reconnecting could call Reconnect, which leads back here.
void TObDbController::CheckUnknownInserts() noexcept
{
    if (unknownInserts_.empty()) return;
    std::vector<TUnknownInsert> left;
    for (const TUnknownInsert& insert : unknownInserts_) {
        try {
            std::string found;
            const TDbImageKeys& keys = insert.Keys;
            const bool stored = readAdvanced_ &&
                                readAdvanced_->PatientImageGuidExists(keys.ClinicID, keys.PatientID, keys.ImageGuid,
                                                                      found) &&
                                IdKeyToStr(found) == IdKeyToStr(insert.ImageID);
            LogDatabase(Format(stored ? "The image %s (GUID %s) whose insert had no answer is stored"
                                      : "The image %s (GUID %s) whose insert had no answer is not stored",
                               IdKeyToStr(insert.ImageID), insert.Keys.ImageGuid),
                        llInfo);
        } catch (const std::exception& e) {
            LogDatabase(Format("Whether the image %s (GUID %s) is stored cannot be checked yet: %s",
                               IdKeyToStr(insert.ImageID), insert.Keys.ImageGuid, MessageOf(e)),
                        llInfo);
            left.push_back(insert);
        }
    }
    unknownInserts_ = std::move(left);
}

// Runs Operation at most twice. A connection lost in the first run is dropped, reopened and
// Operation repeated; a loss in the second run goes to the caller. If lost_ was set on entry, the
// reconnect comes first and Operation gets one run only. Operation must bear repetition, and it
// must read the cached interfaces from the members at each run, because Reconnect replaces them.
// Errors other than EDbConnectionError pass straight through.
template <class F>
decltype(auto) TObDbController::Reconnecting(F&& Operation)
{
    bool reconnected = false;
    for (;;) {
        try {
            if (lost_) {
                // Set before the attempt, so that a reconnect that fails ends the loop instead of
                // being tried for ever.
                reconnected = true;
                Reconnect();
            }
            return Operation();
        } catch (const EDbConnectionError& e) {
            // If the reconnect itself failed, lost_ is still set and there is nothing left to
            // drop.
            if (!lost_) DropLostConnection(e);
            if (reconnected) throw;
        }
    }
}

// Runs Insert again only when Stored finds no row of the first run. The flag is set ahead of
// Insert, because a run that breaks off may have been committed. Stored is not asked in the first
// round, when there is no earlier run it could find.
template <class W, class S>
void TObDbController::InsertOnce(W&& Insert, S&& Stored)
{
    bool ran = false;
    Reconnecting([&] {
        if (ran && Stored()) return;
        ran = true;
        Insert();
    });
}

// In the second run a missing record counts as success: the first run may have deleted it before
// its answer was lost. In the first run a missing record is a real error, and the caller gets it.
template <class D>
void TObDbController::DeleteOnce(D&& Delete)
{
    bool ran = false;
    Reconnecting([&] {
        const bool again = ran;
        ran = true;
        try {
            Delete();
        } catch (const EDbRecordDoesNotExistError&) {
            if (!again) throw;
        }
    });
}

// Decides for InsertClinic whether a broken run left its row. The ID that run reported must exist
// and carry the same name and description; the ID alone could belong to another clinic. ID 0 means
// that no run got as far as reporting one.
bool TObDbController::ClinicStored(TDbClinic& Clinic, int32_t ClinicID)
{
    if (!read_ || ClinicID == 0 || !read_->ClinicExists(ClinicID)) return false;
    TDbClinic stored;
    read_->ClinicLoad(ClinicID, stored);
    return stored.Data()->ClinicName == Clinic.Data()->ClinicName &&
           stored.Data()->Description == Clinic.Data()->Description;
}

// With a link, the patient is looked up by it and must have the ID the broken run reported.
// Without a link, or if the backend has no link interface, it is enough that the ID exists. An
// empty ID means the run reported none, so the answer is false and the insert is repeated.
bool TObDbController::PatientStored(int32_t ClinicID, const std::string& Link, const std::string& PatientID)
{
    if (PatientID.empty()) return false;
    if (patientLink_ && !Link.empty()) {
        std::string found;
        return patientLink_->GetPatientIDByLink(ClinicID, Link, found) && UnpadIdKey(found) == UnpadIdKey(PatientID);
    }
    return read_ && read_->PatientExists(ClinicID, PatientID);
}

// Adds the reconnect to ForwardTo. The arguments are passed on as lvalues and never moved, since a
// second round needs them again; a parameter that can only be moved does not fit, and FindPatients
// has its own loop for that reason. ForwardTo clears the out arguments in each round, so nothing a
// broken round wrote is left over.
template <class T, class I, class R, class... P, class... A>
R TObDbController::Forward(const IntfPtr<T>& Target, R (I::*Method)(P...), A&&... Args)
{
    // Target is the cached member itself, so a round after a reconnect sees the new reference.
    return Reconnecting([&]() -> R { return ForwardTo(Target, Method, Args...); });
}

// The change in the database is finished when this runs. An error from the log must not reach the
// caller, who would take the finished insert or delete for a failed one and might repeat it.
template <class F>
void TObDbController::LogCommittedWrite(F&& Write)
{
    try {
        Write();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Writing the user log failed: ") + MessageOf(e), llInfo);
    }
}

// An interface the backend lacks leaves its member empty, which is how Forward and the guards in
// the methods below recognise it. A new interface needs a line here and one in ClearInterfaces;
// without the first its calls always give the empty answer.
void TObDbController::CacheInterfaces()
{
    TDbConnection& c = *connection_;
    read_ = c.GetInterface<IO3DbReadConnection>();
    replication_ = c.GetInterface<IO3DbReplicationConnection>();
    replicationV1_ = c.GetInterface<IO3DbReplicationV1Connection>();
    replicationV2_ = c.GetInterface<IO3DbReplicationV2Connection>();
    readAdvanced_ = c.GetInterface<IO3DbReadAdvancedConnection>();
    insert_ = c.GetInterface<IO3DbInsertConnection>();
    updatePatientId_ = c.GetInterface<IO3DbUpdatePatientIdConnection>();
    moveImage_ = c.GetInterface<IO3DbMoveImageConnection>();
    update_ = c.GetInterface<IO3DbUpdateConnection>();
    advancedUpdate_ = c.GetInterface<IO3DbAdvancedUpdateConnection>();
    delete_ = c.GetInterface<IO3DbDeleteConnection>();
    findImages_ = c.GetInterface<IO3DbFindImages>();
    workstations_ = c.GetInterface<IO3DbWorkstationsConnection>();
    printerProfiles_ = c.GetInterface<IO3DbPrinterProfilesConnection>();
    debug_ = c.GetInterface<IO3DbDebugConnection>();
    settings_ = c.GetInterface<IO3DbSettingsConnection>();
    mxSettings_ = c.GetInterface<IO3DbMxSettingsConnection>();
    log_ = c.GetInterface<IO3DbLogConnection>();
    addressBook_ = c.GetInterface<IO3DbAddressBookConnection>();
    statistics_ = c.GetInterface<IO3DbStatisticsConnection>();
    patientLink_ = c.GetInterface<IO3DbPatientLinkConnection>();
    selectPatientList_ = c.GetInterface<IO3DbSelectPatientListConnection>();
    updateExternalPatientId_ = c.GetInterface<IO3DbUpdateExternalPatientIDConnection>();
    deletedImages_ = c.GetInterface<IO3DbDeletedImages>();
    savedDate_ = c.GetInterface<IO3DbSavedDateConnection>();
    imageDataCheck_ = c.GetInterface<IO3DbImageDataCheck>();
}

// From here on forwarded calls find no target and give empty answers. A member forgotten here
// would keep sending calls to a closed backend.
void TObDbController::ClearInterfaces()
{
    open_ = false;
    read_.reset();
    replication_.reset();
    replicationV1_.reset();
    replicationV2_.reset();
    readAdvanced_.reset();
    insert_.reset();
    updatePatientId_.reset();
    moveImage_.reset();
    update_.reset();
    advancedUpdate_.reset();
    delete_.reset();
    findImages_.reset();
    workstations_.reset();
    printerProfiles_.reset();
    debug_.reset();
    settings_.reset();
    mxSettings_.reset();
    log_.reset();
    addressBook_.reset();
    statistics_.reset();
    patientLink_.reset();
    selectPatientList_.reset();
    updateExternalPatientId_.reset();
    deletedImages_.reset();
    savedDate_.reset();
    imageDataCheck_.reset();
}

// Chooses where the user log goes: into the database when the backend has a log interface,
// otherwise into files under the backend's files root. It has to run after CacheInterfaces, as it
// reads log_, and again after each reconnect, as DropLostConnection has taken the sink out.
void TObDbController::InstallUserLog()
{
    if (!LogStorage) return;
    // Without the global data the log still works, with an empty caption and version.
    const std::string caption = Gd ? Gd->LogCaption : std::string();
    const std::string version = Gd ? Gd->VersionText : std::string();
    IntfPtr<IObUserLog> sink;
    if (log_)
        sink = MakeIntf<TObUserDbLog>(log_);
    else
        sink = TObUserFileLogBase::CreateOnServer(properties_ ? properties_->GetFilesRoot() : std::string(),
                                                  LogFileNamePattern, caption);
    LogStorage->SetUserLog(sink, version);
}

bool TObDbController::SupportsTransactions()
{
    return connection_ && connection_->SupportsTransactions();
}

void TObDbController::CheckDbVersion(std::string& Version)
{
    Version.clear();
}

std::string TObDbController::GetDescription()
{
    return connection_ ? connection_->GetDescription() : Lang().GetStr(277);
}

// Tells what the backend supports but hands out the controller's own interface, so that calls made
// through it keep the reconnect and the empty answers. An interface that only the backend or only
// the controller has is refused. A null Intf just asks whether it is there.
bool TObDbController::GetInterface(const TGUID& IID, void** Intf)
{
    if (Intf) *Intf = nullptr;
    if (!connection_ || !connection_->GetInterface(IID, nullptr)) return false;
    void* own = nullptr;
    // On success QueryInterface has taken a reference. It goes to the caller together with the
    // pointer, or is given back by _Release when the caller only asked.
    if (QueryInterface(IID, &own) != S_OK) return false;
    if (Intf)
        *Intf = own;
    else
        _Release();
    return true;
}

// ---- the retry loop ----

void TObDbController::ExecuteWithRetry(IDbMethodCall& Call)
{
    RunWithRetry(Call, true);
}

// Repeats Call until it succeeds or an error is given up. Lock errors are retried three times
// without a word, 500 ms apart, which is 1.5 seconds of waiting; the fourth goes to AskRetry, or
// to the caller if AskUser is false. Handlers are tried in the order written, so the special
// errors must stay ahead of EObDbException. Errors of other types are not caught here.
void TObDbController::RunWithRetry(IDbMethodCall& Call, bool AskUser)
{
    int32_t lockErrors = 0;
    for (;;) {
        try {
            // Reconnecting may execute the call twice within one round. A call that must not take
            // effect twice has to check that itself, as TInsertImage2D does.
            Reconnecting([&] { Call.Execute(); });
            return;
        } catch (const EDbConnectionError& e) {
            // Closed and marked lost by now: Yes reconnects in the next round.
            if (!AskUser || !AskRetry(Call, e)) throw;
        } catch (const EObDbLockError& e) {
            if (++lockErrors <= 3) {
                LogDatabase(Format("Lock error==>retry (%s)", e.Message), llInfo);
                Wait(std::chrono::milliseconds(500));
                continue;
            }
            if (!AskUser || !AskRetry(Call, e)) throw;
            // A Yes starts the count anew: three more silent retries come before the next
            // question.
            lockErrors = 0;
        } catch (const EObDbException& e) {
            if (!AskUser || !AskRetry(Call, e)) throw;
        }
    }
}

// Logs the failure before asking, so it is on record whatever the answer. Only an explicit Yes
// means another round; closing the dialog counts as No.
bool TObDbController::AskRetry(IDbMethodCall& Call, const std::exception& Error)
{
    const std::string description = Call.GetDescription();
    const std::string message = MessageOf(Error);
    LogDatabase(Format("%s failed: %s", description, message), llInfo);
    // No is the default button: a program without a dialog provider gives up instead of
    // retrying for ever.
    return AppMessageDlgEx(Format("Failed to %s\r\n\r\n%s", description, message) + "\r\n\r\n" + "Retry?",
                           TMsgDlgType::mtError, mbYesNo, 0, TMsgDlgBtn::mbNo) == mrYes;
}

// ---- IObDbProperties ----

bool TObDbController::HasExtPatID() { return ForwardTo(properties_, &IObDbProperties::HasExtPatID); }
// The property calls use ForwardTo without Reconnecting. properties_ is set by CheckDbProperties,
// so they can be asked while the controller is closed, and a connection error in them goes
// straight to the caller without marking the connection as lost.
bool TObDbController::SupportsMultiClinics() { return ForwardTo(properties_, &IObDbProperties::SupportsMultiClinics); }
bool TObDbController::CanChangePatientID() { return ForwardTo(properties_, &IObDbProperties::CanChangePatientID); }
std::string TObDbController::GetFilesRoot() { return ForwardTo(properties_, &IObDbProperties::GetFilesRoot); }
void TObDbController::SetFilesRoot(const std::string& Folder)
{
    ForwardTo(properties_, &IObDbProperties::SetFilesRoot, Folder);
}
bool TObDbController::GetVetDB() { return ForwardTo(properties_, &IObDbProperties::GetVetDB); }
void TObDbController::SetVetDB(bool Value) { ForwardTo(properties_, &IObDbProperties::SetVetDB, Value); }
std::string TObDbController::GetDataVersion() { return ForwardTo(properties_, &IObDbProperties::GetDataVersion); }
void TObDbController::SetDataVersion(const std::string& Version)
{
    ForwardTo(properties_, &IObDbProperties::SetDataVersion, Version);
}

// ---- IO3DbReadConnection ----

std::string TObDbController::GetDbVersion() { return Forward(read_, &IO3DbReadConnection::GetDbVersion); }
// The reference is empty while the controller is closed, so callers must test it before they read
// rows.
IntfPtr<IObDbDataSet> TObDbController::ClinicsLoad() { return Forward(read_, &IO3DbReadConnection::ClinicsLoad); }
void TObDbController::ClinicLoad(int32_t ClinicID, TDbClinic& Clinic)
{
    // Clinic is a record and therefore not cleared: without the read interface it comes back
    // exactly as the caller passed it.
    Forward(read_, &IO3DbReadConnection::ClinicLoad, ClinicID, Clinic);
}
// 0 stands for a closed controller as well as for a database without clinics.
int32_t TObDbController::GetClinicCount() { return Forward(read_, &IO3DbReadConnection::GetClinicCount); }
IntfPtr<IObDbDataSet> TObDbController::SelectPatientList(int32_t ClinicID)
{
    return Forward(read_, &IO3DbReadConnection::SelectPatientList, ClinicID);
}
bool TObDbController::SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                                    bool ListFieldsOnly)
{
    return Forward(read_, &IO3DbReadConnection::SelectPatient, ClinicID, PatientID, Patient, ListFieldsOnly);
}
bool TObDbController::PatientExists(int32_t ClinicID, const std::string& PatientID)
{
    // False may also mean that nobody was asked, because the controller is closed.
    return Forward(read_, &IO3DbReadConnection::PatientExists, ClinicID, PatientID);
}
bool TObDbController::ClinicExists(int32_t ClinicID)
{
    return Forward(read_, &IO3DbReadConnection::ClinicExists, ClinicID);
}
bool TObDbController::ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    return Forward(read_, &IO3DbReadConnection::ImageExists, ClinicID, PatientID, ImageID);
}
bool TObDbController::ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                                         std::string& ImageID)
{
    return Forward(read_, &IO3DbReadConnection::ImageVersionExists, ClinicID, PatientID, VNumber, ImageID);
}
IntfPtr<IObDbDataSet> TObDbController::SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                             uint8_t ReadMask)
{
    return Forward(read_, &IO3DbReadConnection::SelectPatientImages2D, ClinicID, PatientID, ReadMask);
}
void TObDbController::SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                    TDbImage2D& Image, uint8_t ReadMask)
{
    Forward(read_, &IO3DbReadConnection::SelectImage2D, ClinicID, PatientID, ImageID, Image, ReadMask);
}

// ---- IO3DbReadAdvancedConnection ----

bool TObDbController::PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID,
                                             const std::string& ImageGuid, std::string& ImageID)
{
    return Forward(readAdvanced_, &IO3DbReadAdvancedConnection::PatientImageGuidExists, ClinicID, PatientID,
                   ImageGuid, ImageID);
}
int32_t TObDbController::ClinicPatientCount(int32_t ClinicID)
{
    return Forward(readAdvanced_, &IO3DbReadAdvancedConnection::ClinicPatientCount, ClinicID);
}
int32_t TObDbController::PatientImageCount(int32_t ClinicID, const std::string& PatientID)
{
    return Forward(readAdvanced_, &IO3DbReadAdvancedConnection::PatientImageCount, ClinicID, PatientID);
}
bool TObDbController::LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic)
{
    return Forward(readAdvanced_, &IO3DbReadAdvancedConnection::LocateClinic, ClinicName, Description, Clinic);
}
bool TObDbController::LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic)
{
    return Forward(readAdvanced_, &IO3DbReadAdvancedConnection::LocateClinicByLocID, ClinicLocID, Clinic);
}

// ---- IO3DbSelectPatientListConnection ----

IntfPtr<IObDbDataSet> TObDbController::SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending)
{
    // The sorted list belongs to an interface of its own. A backend can serve SelectPatientList
    // and still give no dataset here; the controller does not fall back from one to the other.
    return Forward(selectPatientList_, &IO3DbSelectPatientListConnection::SelectPatientListEx, ClinicID, SortBy,
                   Ascending);
}

IntfPtr<IObDbDataSet> TObDbController::SelectPatientListFrom(int32_t ClinicID, int32_t SortBy,
                                                             const TPatientListKey& Key, bool Below)
{
    return Forward(selectPatientList_, &IO3DbSelectPatientListConnection::SelectPatientListFrom, ClinicID, SortBy,
                   Key, Below);
}

// ---- IO3DbFindImages ----

void TObDbController::FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                                   IntfPtr<IObDbDataSet>& Images)
{
    // Filters is passed on as a plain pointer and used again in a second round, so it must stay
    // valid until the call returns.
    Forward(findImages_, &IO3DbFindImages::FindImages2D, ReadMask, ClinicID, Filters, Images);
}
void TObDbController::FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                                   IntfPtr<IObDbDataSet>& Patients)
{
    // Done by hand, as this call does not go through ForwardTo; a caller must not find the dataset
    // of an earlier search.
    Patients.reset();
    if (!findImages_) return;
    // The backend takes its filter over: each round gets a copy, so a lost round can be repeated.
    Reconnecting([&] {
        auto round = Filter ? std::make_unique<TPatientsSelectFilter>(*Filter) : nullptr;
        findImages_->FindPatients(ClinicID, std::move(round), Patients);
    });
}

// ---- IO3DbInsertConnection ----

void TObDbController::InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID)
{
    // 0 also marks that no run has reported an ID yet, which ClinicStored relies on.
    ClinicID = 0;
    if (!insert_) return;
    // Preparation happens once, ahead of InsertOnce, so that a repeated run starts from a record
    // that is not prepared a second time.
    Clinic.PrepareForInsert(!NewID);
    // A broken run leaves the ID it inserted under.
    InsertOnce([&] { insert_->InsertClinic(Clinic, NewID, ClinicID); },
               [&] { return ClinicStored(Clinic, ClinicID); });
}

void TObDbController::InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb)
{
    PatientID.clear();
    PhotoDb = 0;
    if (!insert_) return;
    // A backend with external patient IDs makes its own patient number.
    const bool requireID = (Options & ipoBackendSuppliesID) == 0 && properties_ && !properties_->HasExtPatID();
    // The patient must bring an ID only if the backend is known not to make one. With
    // ipoBackendSuppliesID set, with HasExtPatID true or with no properties at all, requireID is
    // false.
    Patient.PrepareForInsert(true, requireID);
    // A broken run that reached the database leaves the new ID and the link it was stored under.
    InsertOnce([&] { insert_->InsertPatient(Patient, Options, PatientID, PhotoDb); },
               [&] { return PatientStored(Patient.Data().DentistID, Patient.Data().PatientSrcID, PatientID); });
    // The data is read after the insert, so the log entry has the link as the insert left it in
    // the record.
    const TPatientData& data = Patient.Data();
    LogCommittedWrite([&] { LogPatientAdded(data.DentistID, {PatientID, data.PatientSrcID}); });
}

// Inserts without asking the user anything. A lost answer has three outcomes: the row is there,
// which counts as success and sets insertRecovered_; it is not there, and the original error goes
// on; or nobody can tell, in which case the insert is noted in unknownInserts_ and an error
// raised. Errors raised after the guard on insert_ leave as EDbImageException with the keys of the
// image, as far as they can be read.
void TObDbController::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                                    std::string& ImageGuid, int32_t& VNumber)
{
    ImageID.clear();
    ImageGuid.clear();
    VNumber = 0;
    // Reset at the start, so that after a failure it does not still speak of an earlier insert.
    insertRecovered_ = false;
    if (!insert_) return;
    try {
        const TDbImageRecordHooks& hooks = DbImageRecordHooks();
        // Stands outside the retry loop: a repeated run inserts the record as it was prepared the
        // first time.
        hooks.PrepareInsert(Image, (Flags & ifTouchPatient) != 0, (Flags & ifSetCreatedTime) != 0, true, true);
        auto call = MakeIntf<TInsertImage2D>(*connection_, Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber);
        try {
            // false means no dialog: lock errors still get their three silent retries, after which
            // the error comes back here.
            RunWithRetry(*call, false);
        } catch (const EObDbException&) {
            // Lost, and not reached again (or lost once more): the run that got its row may have
            // been committed.
            if (!lost_ || !call->MayBeStored()) throw;
            const std::optional<bool> stored = StoredAfterLostAnswer(*call);
            // stored is optional, so this comparison holds only for a definite no. Without a value
            // it is false, and the next test deals with that case.
            if (stored == false) throw;
            if (!stored) {
                // The list keeps the keys and the ID that CheckUnknownInserts needs later, when
                // the caller's record may be gone.
                unknownInserts_.push_back({hooks.Keys(Image), ImageID});
                // The handler at the end of the method catches this and puts its text into the
                // EDbImageException.
                throw EDbConnectionError(
                    "The database did not answer whether the image was stored, and it cannot be reached now. This "
                    "is checked when it is reached again.");
            }
            call->SetRecovered();
        }
        // Set either by Execute, when a second run found the row, or by the lookup above.
        insertRecovered_ = call->Recovered();
        if (insertRecovered_)
            LogDatabase(Format("The image %s (GUID %s) was stored, although the answer to its insert was lost",
                               IdKeyToStr(ImageID), ImageGuid),
                        llInfo);
        const TDbImageKeys keys = hooks.Keys(Image);
        LogCommittedWrite(
            [&] { LogImageInsert(keys.ClinicID, {keys.PatientID, UnpadIdKey(keys.PatientID)}, {ImageID, VNumber}); });
    } catch (const std::exception& e) {
        TDbImageKeys keys;
        try {
            keys = DbImageRecordHooks().Keys(Image);
        } catch (const std::exception&) {
            // Without the record's operations the image cannot be named; the message says why.
        }
        throw EDbImageException("Error inserting image. \r\n\r\n" + MessageOf(e), keys.ClinicID, keys.PatientID,
                                keys.ImageID);
    }
}

// ---- IO3DbUpdateConnection ----

void TObDbController::UpdateClinic(TDbClinic& Clinic)
{
    if (!update_) return;
    // Unlike UpdatePatient, this has no lock retries and no question to the user: one reconnect is
    // all, and then the error goes to the caller.
    Clinic.PrepareForUpdate();
    Reconnecting([&] { update_->UpdateClinic(Clinic); });
}

// Returns normally only once the update has gone through, or at once when the backend has no
// update interface. If the user declines a retry, the last error is thrown. The dialog can keep
// the call waiting for as long as the user takes.
void TObDbController::UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch)
{
    if (!update_) return;
    Patient.PrepareForUpdate(Touch);
    auto call = MakeIntf<TUpdatePatient>(*connection_, Patient, Flag, Touch);
    ExecuteWithRetry(*call);
}

void TObDbController::UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID)
{
    Forward(update_, &IO3DbUpdateConnection::UpdatePatientChangedDate, ClinicID, PatientID);
}

void TObDbController::UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute)
{
    if (!update_) return;
    const TDbImageRecordHooks& hooks = DbImageRecordHooks();
    hooks.PrepareUpdate(Image, Touch, RecordOnly);
    auto call = MakeIntf<TUpdateImage2D>(*connection_, Image, RecordOnly, Touch, Recompute);
    try {
        // A database error comes out of this only after the user has not agreed to another try. It
        // is then wrapped, so the caller learns which image it was about.
        ExecuteWithRetry(*call);
    } catch (const std::exception& e) {
        const TDbImageKeys keys = hooks.Keys(Image);
        throw EDbImageException("Error updating image\r\n\r\n" + MessageOf(e), keys.ClinicID, keys.PatientID,
                                keys.ImageID);
    }
}

// ---- IO3DbAdvancedUpdateConnection ----

void TObDbController::UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID)
{
    Forward(advancedUpdate_, &IO3DbAdvancedUpdateConnection::UpdateClinicID, OrgClinicID, NewClinicID);
}
void TObDbController::UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask,
                                             bool SetBits)
{
    Forward(advancedUpdate_, &IO3DbAdvancedUpdateConnection::UpdateImages2DFlagsBit, ClinicID, PatientID, Mask,
            SetBits);
}

// ---- IO3DbDeleteConnection ----

void TObDbController::DeleteClinic(int32_t ClinicID)
{
    Forward(delete_, &IO3DbDeleteConnection::DeleteClinic, ClinicID);
}

void TObDbController::DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink)
{
    if (!delete_) return;
    DeleteOnce([&] { delete_->DeletePatient(ClinicID, PatientID, PatientLink); });
    // Also reached when the second run found the patient already gone, as DeleteOnce takes that
    // for success. The deletion is logged once either way.
    LogCommittedWrite([&] { LogPatientDeleted(ClinicID, {PatientID, PatientLink}); });
}

void TObDbController::DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                    uint8_t Flags)
{
    // Without the delete interface the call returns without an error, so a normal return does not
    // prove that the image is gone.
    if (!delete_) return;
    try {
        DeleteOnce([&] { delete_->DeleteImage2D(ClinicID, PatientID, ImageID, Flags); });
    } catch (const std::exception& e) {
        LogDatabase(Format("Delete image %d-%s-%s failed: %s", ClinicID, UnpadIdKey(PatientID), IdKeyToStr(ImageID),
                           MessageOf(e)),
                    llInfo);
        // The cause is found in the log only: this exception has a fixed text and the keys,
        // whereas those for insert and update include the message of the cause.
        throw EDbImageException("Error deleting image", ClinicID, PatientID, ImageID);
    }
}

// ---- IO3DbMoveImageConnection ----

void TObDbController::MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID,
                                         const std::string& ImageID, int32_t VNumber, int32_t NewClinicID,
                                         const std::string& NewPatientID, bool Touch, bool Recompute,
                                         std::string& NewImageID, int32_t& NewVNumber)
{
    // NewImageID and NewVNumber are emptied before the backend runs, while ImageID and VNumber
    // stay as they are. ImageID and NewImageID must be two different strings, or the ID of the
    // image to move is lost.
    Forward(moveImage_, &IO3DbMoveImageConnection::MoveImageToPatient, OrgClinicID, OrgPatientID, ImageID, VNumber,
            NewClinicID, NewPatientID, Touch, Recompute, NewImageID, NewVNumber);
}

// ---- IO3DbDeletedImages ----

void TObDbController::DeleteAllDeletedImages()
{
    Forward(deletedImages_, &IO3DbDeletedImages::DeleteAllDeletedImages);
}
void TObDbController::DeleteOldDeletedImages(int32_t Days)
{
    Forward(deletedImages_, &IO3DbDeletedImages::DeleteOldDeletedImages, Days);
}
IntfPtr<IObDbDataSet> TObDbController::SelectDeletedPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                                    uint8_t ReadMask)
{
    return Forward(deletedImages_, &IO3DbDeletedImages::SelectDeletedPatientImages2D, ClinicID, PatientID, ReadMask);
}
void TObDbController::RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                          bool Touch, uint8_t Flags, std::string& NewImageID)
{
    // If the backend lacks the interface for deleted images, no error is raised; an empty
    // NewImageID is then the sign that nothing was restored. As above, it must not be the string
    // passed as ImageID.
    Forward(deletedImages_, &IO3DbDeletedImages::RestoreDeletedImage, ClinicID, PatientID, ImageID, Touch, Flags,
            NewImageID);
}

// ---- IO3DbImageDataCheck ----

std::vector<TDbImageKeys> TObDbController::FindImagesWithDamagedData()
{
    // An empty list means that no damage was found or that the backend cannot check. GetInterface
    // with the IID of IO3DbImageDataCheck tells the two apart.
    return Forward(imageDataCheck_, &IO3DbImageDataCheck::FindImagesWithDamagedData);
}

// ---- IO3DbSavedDateConnection ----

int32_t TObDbController::GetCountOfImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt)
{
    // 0 is also the answer of a backend without this interface, so it does not prove that the
    // range is empty.
    return Forward(savedDate_, &IO3DbSavedDateConnection::GetCountOfImagesBySavedDateRange, FromDt, ToDt);
}
void TObDbController::DeleteImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt)
{
    Forward(savedDate_, &IO3DbSavedDateConnection::DeleteImagesBySavedDateRange, FromDt, ToDt);
}

// ---- IO3DbUpdatePatientIdConnection ----

void TObDbController::UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID,
                                      const std::string& NewPatientID)
{
    if (!updatePatientId_) return;
    Reconnecting([&] { updatePatientId_->UpdatePatientID(ClinicID, OrgPatientID, NewPatientID); });
    // Reached only if the backend raised no error, so a change that failed leaves no entry in the
    // log.
    LogCommittedWrite([&] { LogPatientIdChange(ClinicID, OrgPatientID, NewPatientID); });
}

// ---- IO3DbUpdateExternalPatientIDConnection ----

void TObDbController::UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                              const std::string& PatientLink)
{
    // Unlike UpdatePatientID, this writes no user log entry of its own.
    Forward(updateExternalPatientId_, &IO3DbUpdateExternalPatientIDConnection::UpdateExternalPatientID, ClinicID,
            PatientID, PatientLink);
}

// ---- IO3DbPatientLinkConnection ----

bool TObDbController::SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                                          bool ListFieldsOnly)
{
    // Patient is not cleared, so on false it may still hold what the caller had in it; the result
    // decides whether it can be used.
    return Forward(patientLink_, &IO3DbPatientLinkConnection::SelectPatientByLink, ClinicID, PatientLink, Patient,
                   ListFieldsOnly);
}
void TObDbController::SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool ListFieldsOnly,
                                           IntfPtr<IObDbDataSet>& Patients)
{
    Forward(patientLink_, &IO3DbPatientLinkConnection::SelectPatientsByLink, ClinicID, PatientLink, ListFieldsOnly,
            Patients);
}
bool TObDbController::GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink, std::string& PatientID)
{
    return Forward(patientLink_, &IO3DbPatientLinkConnection::GetPatientIDByLink, ClinicID, PatientLink, PatientID);
}
bool TObDbController::LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber,
                                        std::string& PatientID, std::string& ImageID)
{
    return Forward(patientLink_, &IO3DbPatientLinkConnection::LocateImageByLink, ClinicID, PatientLink, VNumber,
                   PatientID, ImageID);
}

// ---- IO3DbSettingsConnection ----

bool TObDbController::GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask)
{
    // Value is emptied before the backend is asked. A default put into it beforehand is lost, so
    // callers must apply theirs after a false result.
    return Forward(settings_, &IO3DbSettingsConnection::GetSetting, Name, GroupID, Value, DefaultScopeMask);
}
bool TObDbController::GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value, int32_t GroupID)
{
    return Forward(settings_, &IO3DbSettingsConnection::GetSettingOfScope, Name, Scope, Value, GroupID);
}
void TObDbController::SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value, int32_t DefaultScopeMask)
{
    // Value is a const reference here and so no out argument: ClearOut leaves it alone, unlike the
    // Value of GetSetting.
    Forward(settings_, &IO3DbSettingsConnection::SetSetting, Name, GroupID, Value, DefaultScopeMask);
}
void TObDbController::SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value, int32_t GroupID)
{
    Forward(settings_, &IO3DbSettingsConnection::SetSettingOfScope, Name, Scope, Value, GroupID);
}
void TObDbController::DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope)
{
    Forward(settings_, &IO3DbSettingsConnection::DeleteSettingOfScope, Name, GroupID, Scope);
}
bool TObDbController::GetGlobalSetting(const std::string& Name, std::string& Value)
{
    return Forward(settings_, &IO3DbSettingsConnection::GetGlobalSetting, Name, Value);
}
void TObDbController::SetGlobalSetting(const std::string& Name, const std::string& Value)
{
    Forward(settings_, &IO3DbSettingsConnection::SetGlobalSetting, Name, Value);
}
void TObDbController::DeleteGlobalSetting(const std::string& Name)
{
    Forward(settings_, &IO3DbSettingsConnection::DeleteGlobalSetting, Name);
}
void TObDbController::GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>& Values)
{
    Forward(settings_, &IO3DbSettingsConnection::GetSettingInAllScopes, Name, GroupID, Values);
}
void TObDbController::DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID)
{
    Forward(settings_, &IO3DbSettingsConnection::DeleteSettingInAllScopes, Name, GroupID);
}
void TObDbController::GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID, uint8_t ComputerMode, const std::string& ComputerName, uint8_t UserMode, const std::string& UserName, uint8_t ClientMode, const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes)
{
    // The pairs of mode and text come in the order location, computer, user, client. Modes share
    // one type and texts another, so the compiler does not notice two pairs that have changed
    // places.
    Forward(settings_, &IO3DbSettingsConnection::GetSettingsScopes, LocationMode, LocationID, ComputerMode, ComputerName, UserMode, UserName, ClientMode, ClientName, Scopes);
}
void TObDbController::GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups)
{
    Forward(settings_, &IO3DbSettingsConnection::GetAllSettings, NameGroups);
}
void TObDbController::GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups)
{
    Forward(settings_, &IO3DbSettingsConnection::GetSettingsGroups, Groups);
}
bool TObDbController::LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group)
{
    return Forward(settings_, &IO3DbSettingsConnection::LoadSettingsGroup, GroupID, Group);
}
void TObDbController::SetSettingsGroup(TDbSettingsGroup& Group)
{
    Forward(settings_, &IO3DbSettingsConnection::SetSettingsGroup, Group);
}
void TObDbController::DeleteSettingsGroup(int32_t GroupID)
{
    Forward(settings_, &IO3DbSettingsConnection::DeleteSettingsGroup, GroupID);
}

// ---- IO3DbMxSettingsConnection ----

void TObDbController::GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::GetDeviceConnections, Connections);
}
bool TObDbController::LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection, uint8_t Parts)
{
    return Forward(mxSettings_, &IO3DbMxSettingsConnection::LoadDeviceConnection, ConnectionID, Connection, Parts);
}
void TObDbController::InsertDeviceConnection(TDbDeviceConnection& Connection)
{
    if (!mxSettings_) return;
    // Runs once, ahead of the part a reconnect may repeat, and only if there is an interface to
    // take the record; otherwise Connection stays untouched.
    Connection.BeforeInsert();
    Reconnecting([&] { mxSettings_->InsertDeviceConnection(Connection); });
}
void TObDbController::DeleteDeviceConnection(int32_t ConnectionID)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::DeleteDeviceConnection, ConnectionID);
}
void TObDbController::UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::UpdateDeviceConnection, Connection, Parts);
}
void TObDbController::GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::GetDeviceCombinations, Combinations);
}
bool TObDbController::LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination, uint8_t Parts)
{
    return Forward(mxSettings_, &IO3DbMxSettingsConnection::LoadDeviceCombination, CombinationID, Combination, Parts);
}
void TObDbController::InsertDeviceCombination(TDbDeviceCombination& Combination)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::InsertDeviceCombination, Combination);
}
void TObDbController::DeleteDeviceCombination(int32_t CombinationID)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::DeleteDeviceCombination, CombinationID);
}
void TObDbController::UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::UpdateDeviceCombination, Combination, Parts);
}
int32_t TObDbController::GetButtonSets(TDbButtonSets& ButtonSets)
{
    // A list of button sets is not cleared by the forwarding rule. If the interface is missing,
    // the result is 0 and ButtonSets keeps what it held before.
    return Forward(mxSettings_, &IO3DbMxSettingsConnection::GetButtonSets, ButtonSets);
}
bool TObDbController::LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet)
{
    const bool found = Forward(mxSettings_, &IO3DbMxSettingsConnection::LoadButtonSet, ButtonSetID, ButtonSet);
    // The requested ID is written into the record, so it is right whatever the backend filled in.
    // When nothing was found, the caller's ID stays.
    if (found) ButtonSet.ButtonSetID = ButtonSetID;
    return found;
}
void TObDbController::InsertButtonSet(TDbButtonSet& ButtonSet)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::InsertButtonSet, ButtonSet);
}
void TObDbController::UpdateButtonSet(TDbButtonSet& ButtonSet)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::UpdateButtonSet, ButtonSet);
}
void TObDbController::DeleteButtonSet(int32_t ButtonSetID)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::DeleteButtonSet, ButtonSetID);
}
void TObDbController::GetAssignments(IntfPtr<IObDbDataSet>& Assignments)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::GetAssignments, Assignments);
}
void TObDbController::LoadAssignments(const std::string& LocationID, const std::string& ComputerID,
                                      const std::string& ClientID, const std::string& UserID,
                                      IntfPtr<IObDbDataSet>& Assignments)
{
    // The order here is location, computer, client, user, with client ahead of user, while
    // GetSettingsScopes has them the other way round. All four are strings, so a mix-up compiles.
    Forward(mxSettings_, &IO3DbMxSettingsConnection::LoadAssignments, LocationID, ComputerID, ClientID, UserID,
            Assignments);
}
void TObDbController::InsertAssignment(TDbAssignment& Assignment)
{
    if (!mxSettings_) return;
    Assignment.BeforeInsert();
    Reconnecting([&] { mxSettings_->InsertAssignment(Assignment); });
}
void TObDbController::UpdateAssignment(TDbAssignment& Assignment)
{
    if (!mxSettings_) return;
    // As with the inserts, preparation stays outside the repeated part and is skipped when no
    // interface would take the record.
    Assignment.BeforeUpdate();
    Reconnecting([&] { mxSettings_->UpdateAssignment(Assignment); });
}
void TObDbController::DeleteAssignment(int32_t AssignmentID)
{
    Forward(mxSettings_, &IO3DbMxSettingsConnection::DeleteAssignment, AssignmentID);
}

// ---- IO3DbPrinterProfilesConnection ----

void TObDbController::SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles)
{
    Forward(printerProfiles_, &IO3DbPrinterProfilesConnection::SelectPrinterProfiles, Profiles);
}
void TObDbController::LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile)
{
    // There is no result to test: without the interface Profile simply stays as it was passed in.
    Forward(printerProfiles_, &IO3DbPrinterProfilesConnection::LoadPrinterProfile, ProfileID, WithItems, Profile);
}
void TObDbController::InsertPrinterProfile(TDbPrinterProfile& Profile)
{
    if (!printerProfiles_) return;
    Profile.BeforeInsert();
    Reconnecting([&] { printerProfiles_->InsertPrinterProfile(Profile); });
}
void TObDbController::UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems)
{
    if (!printerProfiles_) return;
    Profile.BeforeUpdate();
    Reconnecting([&] { printerProfiles_->UpdatePrinterProfile(Profile, WithItems); });
}
void TObDbController::DeletePrinterProfile(int32_t ProfileID)
{
    Forward(printerProfiles_, &IO3DbPrinterProfilesConnection::DeletePrinterProfile, ProfileID);
}

// ---- IO3DbWorkstationsConnection ----

void TObDbController::SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations)
{
    Forward(workstations_, &IO3DbWorkstationsConnection::SelectWorkstations, Workstations);
}
void TObDbController::SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation)
{
    Forward(workstations_, &IO3DbWorkstationsConnection::SelectWorkstation, WorkstationID, Workstation);
}
void TObDbController::InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID)
{
    // This path bypasses ForwardTo, so the ID is cleared by hand. It stays 0 when the backend has
    // no workstations interface.
    WorkstationID = 0;
    if (!workstations_) return;
    Workstation.BeforeInsert();
    Reconnecting([&] { workstations_->InsertWorkstation(Workstation, WorkstationID); });
}
void TObDbController::UpdateWorkstation(TDbWorkstation& Workstation)
{
    if (!workstations_) return;
    Workstation.BeforeUpdate();
    Reconnecting([&] { workstations_->UpdateWorkstation(Workstation); });
}
void TObDbController::DeleteWorkstation(int32_t WorkstationID)
{
    Forward(workstations_, &IO3DbWorkstationsConnection::DeleteWorkstation, WorkstationID);
}
bool TObDbController::SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry,
                                               TDateTime TimeStamp)
{
    return Forward(workstations_, &IO3DbWorkstationsConnection::SelectWorkstationPatient, WorkstationID, Entry,
                   TimeStamp);
}
// The workstation is given by name here, while the calls that read its entries take its ID.
void TObDbController::SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID,
                                            const std::string& PatientID, const std::string& PatientDesc,
                                            int32_t MaxEntries)
{
    Forward(workstations_, &IO3DbWorkstationsConnection::SetWorkstationPatient, WorkstationName, ClinicID, PatientID,
            PatientDesc, MaxEntries);
}
void TObDbController::SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries)
{
    Forward(workstations_, &IO3DbWorkstationsConnection::SelectWorkstationPatients, WorkstationID, Entries);
}

// ---- IO3DbLogConnection ----

void TObDbController::InsertLogMessage(TDbLogMessage& Message)
{
    // The database sink of the user log was given log_ directly in InstallUserLog. Its entries do
    // not come through this method and get no reconnect from it.
    Forward(log_, &IO3DbLogConnection::InsertLogMessage, Message);
}
void TObDbController::SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                                        IntfPtr<IObDbDataSet>& Messages)
{
    Forward(log_, &IO3DbLogConnection::SelectLogMessages, Filters, MaxCount, Messages);
}
void TObDbController::DeleteLogMessages(TDateTime StartTm, TDateTime EndTm)
{
    Forward(log_, &IO3DbLogConnection::DeleteLogMessages, StartTm, EndTm);
}

// ---- IO3DbStatisticsConnection ----

int32_t TObDbController::ClinicImageCount(int32_t ClinicID)
{
    return Forward(statistics_, &IO3DbStatisticsConnection::ClinicImageCount, ClinicID);
}
void TObDbController::ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex,
                                                   int32_t& PatientCount, int32_t& ImageCount)
{
    // The index range is passed by value and reaches the backend as given, while both counts are
    // set to 0 first. Asked for indexes 1 to 5, a backend without statistics thus reports 0
    // patients and 0 images.
    Forward(statistics_, &IO3DbStatisticsConnection::ClinicPocketIndexRangeCounts, ClinicID, FirstIndex, LastIndex,
            PatientCount, ImageCount);
}

// ---- replication ----

void TObDbController::Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                               const TStringList& ImageGuids)
{
    // Uses the replication interface that carries no version, whereas the calls below each need
    // version 1 or version 2.
    Forward(replication_, &IO3DbReplicationConnection::Replication_DeleteImages, ClinicID, PatientKey, ImageGuids);
}
void TObDbController::Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List)
{
    // Only a backend with version 1 fills List; with any other it stays as passed in, without an
    // error.
    Forward(replicationV1_, &IO3DbReplicationV1Connection::Replication_GetPatientList, ClinicID, List);
}
void TObDbController::Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                                 TReplicationV1PatientInfo& Info)
{
    Forward(replicationV1_, &IO3DbReplicationV1Connection::Replication_GetPatientInfo, ClinicID, PatientKey, Info);
}
void TObDbController::Replication_UpdatePatient(TDbPatient& Patient, bool Touch)
{
    // The record goes to the backend as it is: no PrepareForUpdate, no lock retries and no
    // question to the user, unlike UpdatePatient.
    Forward(replicationV1_, &IO3DbReplicationV1Connection::Replication_UpdatePatient, Patient, Touch);
}
void TObDbController::Replication_GetPatients(int32_t ClinicID, IntfPtr<IObDbDataSet>& Patients)
{
    Forward(replicationV2_, &IO3DbReplicationV2Connection::Replication_GetPatients, ClinicID, Patients);
}
void TObDbController::Replication_GetImages(int32_t ClinicID, IntfPtr<IObDbDataSet>& Images)
{
    Forward(replicationV2_, &IO3DbReplicationV2Connection::Replication_GetImages, ClinicID, Images);
}
void TObDbController::Replication_Reserved1(int32_t Arg1, int32_t Arg2, uint8_t Flag, std::string& Text, int32_t Arg5)
{
    // Text is a std::string& and counts as an out argument, so the backend gets it empty whatever
    // the caller put in. The numbers are passed by value and stay.
    Forward(replicationV2_, &IO3DbReplicationV2Connection::Replication_Reserved1, Arg1, Arg2, Flag, Text, Arg5);
}
void TObDbController::Replication_Reserved2(int32_t Arg1, int32_t Arg2, uint8_t Flag1, uint8_t Flag2,
                                            std::string& Text1, std::string& Text2)
{
    Forward(replicationV2_, &IO3DbReplicationV2Connection::Replication_Reserved2, Arg1, Arg2, Flag1, Flag2, Text1,
            Text2);
}

// ---- IO3DbAddressBookConnection ----

void TObDbController::SelectAddressBook(IntfPtr<IObDbDataSet>& Entries)
{
    Forward(addressBook_, &IO3DbAddressBookConnection::SelectAddressBook, Entries);
}
void TObDbController::AddressBookReserved1(int32_t Arg1, int32_t Arg2)
{
    Forward(addressBook_, &IO3DbAddressBookConnection::AddressBookReserved1, Arg1, Arg2);
}
int32_t TObDbController::AddressBookReserved2(int32_t Arg, int32_t& Value)
{
    // Value is set to 0 before the backend sees it, while Arg goes through unchanged.
    return Forward(addressBook_, &IO3DbAddressBookConnection::AddressBookReserved2, Arg, Value);
}
void TObDbController::InsertAddressBookEntry(TEmailEntry& Entry)
{
    // Entry is passed by reference in each round, so whatever a broken first run changed in it is
    // still there when the second run starts.
    Forward(addressBook_, &IO3DbAddressBookConnection::InsertAddressBookEntry, Entry);
}
void TObDbController::UpdateAddressBookEntry(TEmailEntry& Entry)
{
    Forward(addressBook_, &IO3DbAddressBookConnection::UpdateAddressBookEntry, Entry);
}
void TObDbController::DeleteAddressBookEntry(TEmailEntry& Entry)
{
    // Takes the whole entry and not just an ID, unlike the other deletes of this class.
    Forward(addressBook_, &IO3DbAddressBookConnection::DeleteAddressBookEntry, Entry);
}

// ---- IO3DbDebugConnection ----

void TObDbController::SwapPatientNames(int32_t ClinicID)
{
    // Does nothing, and raises no error, unless the backend has the debug interface.
    Forward(debug_, &IO3DbDebugConnection::SwapPatientNames, ClinicID);
}

}  // namespace orbenta
