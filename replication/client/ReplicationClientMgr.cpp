/*
 * Brings several servers into step, clinic by clinic and patient by patient. Replicate connects
 * them, checks their data versions, loads the clinic lists and runs ReplicateDentist per clinic;
 * that one builds a patient list and hands each patient to ReplicatePatient, which passes on
 * deletions, images and the newest record. The position in active_ is the common index: patient
 * infos and compare entries use it too, so a server must leave them together. current_ is the
 * server being talked to, and serves both message prefixes and error handling. Aborted() is polled
 * between the steps.
 */
#include "replication/client/ReplicationClientMgr.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "remoting/RemotingErrors.h"
#include "remoting/replication/CompareLists.h"
#include "replication/client/PatientCompareLists.h"

namespace orbenta {

namespace {

constexpr int32_t ReplicationCategory = 7;
constexpr int32_t LevelLow = 0, LevelNormal = 1, LevelWarning = 2, LevelError = 3;
// Attempts of the start-up calls of each server.
constexpr int32_t StartAttempts = 5;
// The data version this client handles.
constexpr int32_t ClientDataVersion = 2;
// TDateTime counts in days, and a day has 86400000 milliseconds.
constexpr TDateTime OneMillisecond = 1.0 / 86400000.0;

TDateTime WithoutMilliseconds(TDateTime value)
{
    uint16_t year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

// In these format strings "nn" stands for the minutes, because "mm" is the month.
std::string TransferDate(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

// A deleted image's GUID: the entry's name, or, in a list of plain texts, the text itself.
std::string DeletedGuid(IPersistentValues& list, int32_t index)
{
    IntfPtr<IPersistentValue> item = list.GetItem(index);
    // An entry that cannot be fetched gives an empty GUID, which ReplicateDeletedImages leaves
    // out.
    if (!item) return {};
    if (const std::string name = item->GetName(); !name.empty()) return name;
    return list.GetStringAt(index, "");
}

TDateTime InfoChangedDate(TReplicatePatientInfoExt& info) { return info.Values()->GetDateTime("ChangedDate", 0); }

// The image entries of an info.
IntfPtr<IPersistentValues> ImagesOf(TReplicatePatientInfoExt& info) { return info.Values()->GetValues("Images", false); }

}  // namespace

bool ImageDatesEqual(TDateTime a, TDateTime b)
{
    // The tolerance grows with the date. For a value near 45000 it is 4.5e-8 days, about 3.9 ms,
    // so two such dates 2 ms apart are equal here although CompareDates, with its limit of 1 ms,
    // tells them apart. For dates near 0 the fixed 1e-12 applies.
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

TReplicationClientMgr::TReplicationClientMgr()
{
    // The patient compare list matches keys without regard to case, so the filter lists must do
    // the same.
    for (TStringList* list : {&excluded_, &included_}) list->SetCaseSensitive(false);
}

TReplicationClientMgr::~TReplicationClientMgr() { DisconnectAll(); }

// Takes over the connection. active_ later holds plain pointers to these objects; as each one is
// allocated on its own, the pointers stay valid when registered_ grows.
void TReplicationClientMgr::AddServer(std::unique_ptr<TReplicationClientApi> connection, bool oneWay)
{
    auto server = std::make_unique<TServer>();
    server->Connection = std::move(connection);
    server->OneWay = oneWay;
    registered_.push_back(std::move(server));
}

void TReplicationClientMgr::AddExcludedPatient(const std::string& dentistId, const std::string& patientId)
{
    // PatientIsFiltered builds the same "clinic:patient" text for its lookup, so the two formats
    // must stay alike. The keys it looks up have passed through UnpadIdKey, so the patient ID is
    // expected in that form.
    excluded_.Add(Format("%s:%s", dentistId, patientId));
}

void TReplicationClientMgr::AddIncludedPatient(const std::string& dentistId, const std::string& patientId)
{
    included_.Add(Format("%s:%s", dentistId, patientId));
}

// --- the run ----------------------------------------------------------------------------------

void TReplicationClientMgr::Replicate(const std::vector<std::string>& dentistIds, bool scanAll,
                                      std::atomic<uint8_t>& abortFlag, bool ignoreMsec)
{
    for (const char* line : {"", "Start replicating process", ""}) LogMessage(line, LevelNormal);
    if (registered_.empty()) throw Exception("No Orbenta servers registered");
    if (registered_.size() < 2) throw Exception("Minumum 2 Orbenta servers should be registered");
    scanAll_ = scanAll;
    ignoreMsec_ = ignoreMsec;
    errorCount_ = 0;
    abortFlag_ = &abortFlag;
    // The caller's flag is cleared at the start, so an abort requested before this point has no
    // effect. The error count and the server list start anew as well, which lets one object do
    // several runs.
    abortFlag = 0;
    current_ = nullptr;
    active_.clear();
    allServers_ = true;
    try {
        Connect();
        CheckDataVersions();
        TClinicLists clinics;
        LoadClinicLists(clinics);
        if (!Aborted()) {
            LogMessage("All dentists loaded", LevelLow);
            ReplicateClinics(dentistIds, clinics);
        }
    } catch (const std::exception& e) {
        // A closed connection that gets this far ends the run like any other failure: the servers
        // were not brought into step.
        if (current_ != nullptr) {
            // With a current server the message carries its name and counts as an error. current_
            // is cleared only afterwards, because the prefix is taken from it.
            ReportError(e.what());
            current_ = nullptr;
        } else {
            ShowErrorMsg(e.what());
        }
        // All connections are closed before the exception goes on to the caller, so a failed run
        // leaves as few open as a finished one.
        DisconnectAll();
        throw;
    }
    DisconnectAll();
}

void TReplicationClientMgr::Connect()
{
    for (const std::unique_ptr<TServer>& server : registered_) {
        current_ = server.get();
        try {
            ShowStatus("Connecting...");
            server->Connection->Connect();
            // active_ keeps the order of registration, without the servers that failed. From here
            // on a server index means a position in active_, not in registered_.
            active_.push_back(server.get());
        } catch (const std::exception& e) {
            // One server that cannot be reached does not end the run. The cleared flag later keeps
            // ReplicatePatient from emptying the patients' lists of deleted images.
            allServers_ = false;
            ReportWarning(e.what());
        }
    }
    current_ = nullptr;
    // Too few servers to compare: the run cannot do what it was started for.
    if (ActiveCount() < 2) throw Exception("Less then 2 servers could be connected");
}

// Compares three versions: the data's, the server's and the client's. Empty texts stay 0 and pass,
// since there is nothing to compare; a text that is not a number fails.
bool TReplicationClientMgr::DataVersionsPass(TDatabaseInfo& info)
{
    int32_t data = 0, server = 0;
    const std::string dataText = info.GetDataVersion(), serverText = info.GetServerDataVersion();
    if (!serverText.empty() && !TryStrToInt(serverText, server)) {
        ReportError(Format("Server data version '%s' is not a valid integer", serverText));
        return false;
    }
    if (!dataText.empty() && !TryStrToInt(dataText, data)) {
        ReportError(Format("Data version '%s' is not a valid integer", dataText));
        return false;
    }
    if (data == 0 || server == 0) return true;
    const char* problem = nullptr;
    // With a client version of 2: data 3 on server 2 is too new for both, data 3 on server 3 only
    // for the client, data 2 on server 1 only for the server, and data 1 on server 1 is too old.
    // Data 2 on server 2 or 3 passes.
    if (data > ClientDataVersion) {
        problem = server < data ? "Data version '%s' is newer then  the replication client and replication server "
                                  "supports. Please upgrade the replication client and server"
                                : "Data version '%s' is newer then  the replication client supports. Please upgrade "
                                  "the replication client";
    } else if (server < data) {
        problem = "Data version '%s' is newer then  the data version of the replication server. Please upgrade the "
                  "replication server";
    } else if (data < ClientDataVersion) {
        problem = "Data version '%s' is older then  the data version of the replication client. Please upgrade the "
                  "replication server";
    }
    if (problem == nullptr) return true;
    ReportError(Format(problem, dataText));
    return false;
}

void TReplicationClientMgr::CheckDataVersions()
{
    // Goes backwards, because RemoveActive moves up only the servers behind i, and those have been
    // handled already.
    for (int32_t i = ActiveCount() - 1; i >= 0; --i) {
        SetCurrent(i);
        bool passed = false;
        for (int32_t attempt = 0; attempt < StartAttempts && !passed; ++attempt) {
            auto info = TDatabaseInfo::Create();
            try {
                Active(i).GetDbInfo(*info);
            } catch (const std::exception& e) {
                allServers_ = false;
                ReportWarning(e.what());
                // After the pause the same server is asked again, up to StartAttempts times in
                // all. Only a failed call gets here; a version that does not fit is not tried
                // again.
                Wait(RetryPause);
                continue;
            }
            // Thrown outside the try block, so it leaves the method and ends the whole run:
            // servers of different data versions must not exchange records.
            if (!DataVersionsPass(*info))
                throw Exception("Data versions between replication servers and client are not equal, cannot continue");
            passed = true;
        }
        if (!passed) {
            ReportWarning("Removing server");
            // Needs current_, which still points to the server. Its object also outlives the
            // removal from active_, as registered_ owns it.
            DisconnectQuietly(current_);
            RemoveActive(i);
        }
        current_ = nullptr;
    }
    if (ActiveCount() < 2) throw Exception("Less then 2 servers could be connected");
}

void TReplicationClientMgr::LoadClinicLists(TClinicLists& lists)
{
    for (int32_t i = ActiveCount() - 1; i >= 0; --i) {
        SetCurrent(i);
        ShowStatus("Loading dentists...");
        std::vector<std::unique_ptr<pv::TDentist>> clinics;
        bool loaded = false;
        for (int32_t attempt = 0; attempt < StartAttempts && !loaded; ++attempt) {
            try {
                Active(i).GetDentists(clinics);
                loaded = true;
            } catch (const std::exception& e) {
                allServers_ = false;
                ReportWarning(e.what());
                Wait(RetryPause);
            }
        }
        if (loaded) {
            // The loop runs from the last server to the first, so inserting in front makes
            // lists[k] belong to active_[k]. With servers A, B and C the vector grows from C to B,
            // C to A, B, C.
            lists.insert(lists.begin(), std::move(clinics));
        } else {
            ReportWarning("Removing server");
            DisconnectQuietly(current_);
            RemoveActive(i);
            current_ = nullptr;
            if (ActiveCount() < 2) throw Exception("Less then 2 servers could be connected");
        }
        current_ = nullptr;
        // Leaves lists shorter than active_ after an abort. Replicate therefore checks Aborted()
        // before it passes them on.
        if (Aborted()) return;
    }
}

void TReplicationClientMgr::ReplicateClinics(const std::vector<std::string>& dentistIds, TClinicLists& lists)
{
    // The clinic lists stay with their servers: a server that leaves the run during a clinic
    // takes its list along.
    std::vector<TServer*> listServers = active_;
    for (const std::string& dentistId : dentistIds) {
        // Points to a record owned by one of the lists. The push_back further down may move the
        // owning pointers but not the record, so found stays usable.
        pv::TDentist* found = nullptr;
        for (const auto& list : lists)
            for (const std::unique_ptr<pv::TDentist>& clinic : list)
                if (clinic->GetDentistID() == dentistId) found = clinic.get();
        if (found == nullptr) throw Exception(Format("FirstRemoteDentist '%s' cannot be nil", dentistId));
        for (size_t k = 0; k < lists.size(); ++k) {
            const auto at = std::find(active_.begin(), active_.end(), listServers[k]);
            // A server dropped during an earlier clinic is no longer in active_; its list is
            // passed over.
            if (at == active_.end()) continue;
            const bool present = std::any_of(lists[k].begin(), lists[k].end(), [&](const auto& clinic) {
                return clinic->GetDentistID() == dentistId;
            });
            if (present) continue;
            // The position can differ from k: when the first of three servers has left, the list
            // with k = 1 belongs to target 0.
            const int32_t target = static_cast<int32_t>(at - active_.begin());
            OnInsertingDentist(*found, target);
            SetCurrent(target);
            Active(target).InsertDentistForReplication(*found);
            current_ = nullptr;
            // The server's list is brought up to date as well, so a clinic that is named twice in
            // dentistIds is not inserted there a second time.
            auto copy = pv::TDentist::Create();
            copy->AssignValues(found->Values().get());
            lists[k].push_back(std::move(copy));
        }
        dentistId_ = dentistId;
        patientKey_.clear();
        ReplicateDentist();
        if (Aborted()) {
            for (const char* line : {"", "Aborting replicating process", ""}) LogMessage(line, LevelNormal);
            return;
        }
    }
    for (const char* line : {"", "Finished replicating process", ""}) LogMessage(line, LevelNormal);
}

// --- one clinic -------------------------------------------------------------------------------

void TReplicationClientMgr::ReplicateDentist()
{
    for (int32_t i = ActiveCount() - 1; i >= 0; --i) {
        auto clinic = pv::TDentist::Create();
        try {
            // The record is not used further. The call only finds out whether the server can
            // deliver the clinic; one that cannot is taken out before the patient lists are
            // loaded.
            Active(i).GetDentist(dentistId_, *clinic);
        } catch (const std::exception& e) {
            const std::string name = Active(i).Name;
            LogMessage(Format("Exception loading dentist (%s): %s", name, e.what()), LevelWarning);
            LogMessage(Format("Removing connection for this session from replication list (%s)", name), LevelWarning);
            RemoveActive(i);
            if (ActiveCount() < 2) throw Exception("Too few connections are active at this time");
        }
    }
    std::vector<std::unique_ptr<TReplicatePatientList>> lists;
    LoadPatientLists(lists);
    if (Aborted()) return;
    // The number of entries per patient is fixed here, after the last removal through
    // RemoveActive. From now on a server may leave only through DropConnection, which also removes
    // its entry from each patient.
    TPatientsCompareList patients(ActiveCount());
    BuildPatientsCompareList(lists, patients);
    lists.clear();
    OnPatientCount(patients.Count());
    // Lets DropConnection reach the local list while the patient loop runs. The pointer must be
    // cleared on every way out, also after an exception, because the list ends with this method.
    patients_ = &patients;
    try {
        ReplicatePatients(patients);
    } catch (...) {
        patients_ = nullptr;
        throw;
    }
    patients_ = nullptr;
}

void TReplicationClientMgr::LoadPatientLists(std::vector<std::unique_ptr<TReplicatePatientList>>& lists)
{
    lists.clear();
    for (int32_t i = ActiveCount() - 1; i >= 0; --i) {
        SetCurrent(i);
        std::unique_ptr<TReplicatePatientList> list;
        for (int32_t attempt = 0; attempt < StartAttempts && !list; ++attempt) {
            ShowStatus(Format("Loading patientlist for dentistID=%s", dentistId_));
            try {
                // A further try follows only a connection problem, so the connection is opened
                // again first.
                if (attempt > 0) Active(i).Connect();
                list = Active(i).GetReplicatePatientList(dentistId_);
            } catch (const EHvxConnectionException& e) {
                ReportWarning(e.what());
                Wait(RetryPause);
            } catch (const std::exception& e) {
                LogMessage(Format("Exception loading patient list (%s): %s", Active(i).Name, e.what()), LevelWarning);
                // Other errors would not go away with a new connection, so the server gets no
                // further try and is removed below.
                break;
            }
        }
        ShowStatus("");
        if (list) {
            // Inserted in front because of the backward loop, so lists[i] belongs to active_[i].
            // BuildPatientsCompareList relies on it when it uses i as server index.
            lists.insert(lists.begin(), std::move(list));
        } else {
            LogMessage(Format("Removing connection for this session from replication list (%s)", Active(i).Name),
                       LevelWarning);
            current_ = nullptr;
            RemoveActive(i);
            if (ActiveCount() < 2) throw Exception("Too few connections are active at this time");
        }
        current_ = nullptr;
        if (Aborted()) return;
    }
}

void TReplicationClientMgr::BuildPatientsCompareList(const std::vector<std::unique_ptr<TReplicatePatientList>>& lists,
                                                     TPatientsCompareList& patients)
{
    ShowStatus("Building list of patients");
    int32_t total = 0;
    for (const auto& list : lists) total += list->GetPatientCount();
    // Every begin needs its end: the catch block below closes the progress display when a list
    // raises an exception, before passing it on.
    CoreBeginTransferProgress(this, "Building list of patients", total);
    try {
        int32_t done = 0;
        for (size_t i = 0; i < lists.size(); ++i) {
            for (int32_t entry = 0; entry < lists[i]->GetPatientCount(); ++entry) {
                // Find compares the keys as texts, so each is brought to its unpadded form first;
                // otherwise two spellings of one ID could become two patients.
                const std::string key = UnpadIdKey(lists[i]->GetPatientKey(entry));
                TPatientCompareList& patient = patients.Find(key);
                TPatientCompare& compare = patient.GetItem(static_cast<int32_t>(i));
                // Links are matched without case, so these become one patient: said, so that the
                // practice can tell the two apart again.
                if (patient.PatientKey != key || compare.Exists)
                    ReportWarning(Format("Patient links '%s' and '%s' differ only in letter case and are replicated "
                                         "as one patient (%s)",
                                         patient.PatientKey, key, ConnectionName(static_cast<int32_t>(i))));
                compare.Exists = true;
                compare.ChangedDate = lists[i]->GetChangedDate(entry);
                CoreUpdateTransferProgress(this, ++done);
            }
        }
    } catch (...) {
        CoreEndTransferProgress(this);
        throw;
    }
    CoreEndTransferProgress(this);
    if (!Aborted() && !scanAll_) {
        // What remains after this loop is what the patient loop has to visit. It goes backwards,
        // so a deletion does not move entries that are still to be checked.
        for (int32_t p = patients.Count() - 1; p >= 0; --p) {
            TPatientCompareList& patient = patients.GetItem(p);
            // Every patient came from at least one list, so some entry exists and latest is 0 or
            // more after the loop. The lookup below depends on that.
            int32_t latest = -1;
            for (int32_t i = 0; i < patient.Count(); ++i) {
                const TPatientCompare& entry = patient.GetItem(i);
                if (entry.Exists &&
                    (latest < 0 || CompareDates(entry.ChangedDate, patient.GetItem(latest).ChangedDate) > 0))
                    latest = i;
            }
            // Unchanged means that every server with the patient has the newest date and that only
            // one-way servers lack it. With equal dates on A and B and no entry on C, the patient
            // is dropped if C is one-way and kept otherwise.
            bool unchanged = true;
            for (int32_t i = 0; i < patient.Count() && unchanged; ++i) {
                const TPatientCompare& entry = patient.GetItem(i);
                unchanged = entry.Exists ? SameDates(entry.ChangedDate, patient.GetItem(latest).ChangedDate)
                                         : active_[static_cast<size_t>(i)]->OneWay;
            }
            if (unchanged || PatientIsFiltered(patient.PatientKey)) patients.Delete(p);
        }
    }
    ShowStatus("");
}

bool TReplicationClientMgr::PatientIsFiltered(const std::string& key) const
{
    const std::string entry = Format("%s:%s", dentistId_, key);
    // An empty list of included patients lets everyone through; once it has entries, only those
    // pass. The excluded list is checked afterwards and wins when a patient is on both.
    if (included_.Count() > 0 && included_.IndexOf(entry) < 0) return true;
    return excluded_.IndexOf(entry) >= 0;
}

// --- the patient loop -------------------------------------------------------------------------

void TReplicationClientMgr::ReplicatePatients(TPatientsCompareList& patients)
{
    int32_t reconnects = 0, failures = 0;
    // The index moves only when a patient is done or skipped, so that a retry meets the same
    // patient again. Count() is read anew each round.
    for (int32_t i = 0; i < patients.Count();) {
        TPatientCompareList& patient = patients.GetItem(i);
        patientKey_ = patient.PatientKey;
        LogMessage(Format("Start replicating patient %s-%s: %d/%d", dentistId_, patientKey_, i + 1, patients.Count()),
                   LevelNormal);
        if (reconnects == 0) OnNextPatient();
        try {
            ReplicatePatient();
            ++i;
            reconnects = failures = 0;
            if (Aborted()) break;
        } catch (const EHvxReadWriteTimeOut& e) {
            // A timeout skips the patient at once, while a connection problem leads to another try
            // with the same patient.
            LogMessage(Format("Timeout exception with patient(%s-%s), skipping patient: %s", dentistId_, patientKey_,
                              e.what()),
                       LevelError);
            // The connection is only closed here. ReplicatePatient opens it again when it finds
            // the server not connected.
            DisconnectCurrent();
            Wait(WaitForReconnectTime);
            ++i;
        } catch (const EHvxConnectionException& e) {
            LogMessage(Format("Unexpected connection problem (%d/%d): ", reconnects + 1, MaxReconnectAttempts) + e.what(),
                       LevelWarning);
            // Remembers which server was being talked to when the connection failed. It is null
            // when the exception came up between two server calls, and then there is no server to
            // remove.
            TServer* failed = current_;
            DisconnectCurrent();
            Wait(WaitForReconnectTime);
            // With a limit of 3, three failures in a row lead to new tries and the fourth removes
            // the server. The index stays, so the same patient is then tried with the servers that
            // are left.
            if (++reconnects > MaxReconnectAttempts) {
                if (failed != nullptr) {
                    LogMessage(Format("Removed connection for this session from replication list (%s)",
                                      failed->Connection->Name),
                               LevelWarning);
                    // Removes the server's entry from the patient list too. Deleting it from
                    // active_ alone would make the entries of the later servers belong to their
                    // neighbours.
                    DropConnection(failed);
                }
                reconnects = 0;
                if (ActiveCount() < 2) {
                    LogMessage("Too few connections are active at this time", LevelError);
                    break;
                }
            }
        } catch (const std::exception& e) {
            // An error that is not about the connection is logged as a warning and the patient
            // tried again while the count is within PatientRetryLimit. Beyond that the patient is
            // logged as an error and skipped, so that one bad record does not stop the clinic.
            if (++failures > PatientRetryLimit) {
                LogMessage(Format("Exception with patient  (%s-%s), skipping patient: %s", dentistId_, patientKey_,
                                  e.what()),
                           LevelError);
                ++i;
            } else {
                LogMessage(Format("Warning with patient  (%s-%s), (%d/%d): %s", dentistId_, patientKey_, failures,
                                  PatientRetryLimit, e.what()),
                           LevelWarning);
            }
            DisconnectCurrent();
            Wait(WaitForReconnectTime);
        }
        current_ = nullptr;
        if (Aborted()) break;
    }
    patientKey_.clear();
}

int32_t TReplicationClientMgr::FindSourcePatient(TInfoList& infos, std::unique_ptr<pv::TPatient>& record)
{
    // Looks for the server with the newest patient record and hands that record back in record.
    // Only a strictly newer date replaces the choice, so with dates 10, 12 and 12 the second
    // server becomes the source.
    int32_t source = -1;
    TDateTime newest = 0;
    for (size_t i = 0; i < infos.size(); ++i) {
        TReplicatePatientInfoExt& info = *infos[i];
        if (!info.GetPatientExists()) continue;
        auto patient = pv::TPatient::CreateFrom<pv::TPatient>(info.GetPatient().get(), false, true);
        // A server that sends a patient without its ID cannot be matched by it; this client
        // replicates only servers that send it.
        if (patient->GetPatientID().empty())
            throw Exception(Format("Replicate patient error: patient '%s' on %s has no patient ID", patientKey_,
                                   ConnectionName(static_cast<int32_t>(i))));
        // Noted on the info, because the final update pass compares this date with the source's to
        // decide which servers need the record.
        info.SetChangedDate(patient->GetChangedDate());
        if (source < 0 || CompareDates(patient->GetChangedDate(), newest) > 0) {
            source = static_cast<int32_t>(i);
            newest = patient->GetChangedDate();
            record = std::move(patient);
        }
    }
    // Happens when every server has dropped the patient since the lists were loaded. Without this
    // check the caller would use -1 as an index.
    if (source < 0) throw Exception(Format("Replicate patient error: no patient data found for patient '%s'", patientKey_));
    return source;
}

void TReplicationClientMgr::ReplicatePatient()
{
    changed_ = false;
    TInfoList infos;
    // All infos are collected before the first write, so the source is chosen from the state of
    // every server. infos[i] belongs to active_[i]; a retry after an exception starts with an
    // empty vector.
    for (int32_t i = 0; i < ActiveCount(); ++i) {
        SetCurrent(i);
        if (!Active(i).IsConnected()) {
            ShowStatus("Connecting...");
            Active(i).Connect();
        }
        LogMessage("GetReplicatePatientInfo", LevelLow);
        infos.push_back(Active(i).GetReplicatePatientInfo(dentistId_, patientKey_));
        current_ = nullptr;
        if (Aborted()) return;
    }
    std::unique_ptr<pv::TPatient> record;
    const int32_t source = FindSourcePatient(infos, record);
    // Read now, because RepairDuplicateImages can replace an info by a fresh one from the server.
    const TDateTime sourceDate = InfoChangedDate(*infos[static_cast<size_t>(source)]);

    for (int32_t i = 0; i < ActiveCount(); ++i) {
        TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
        if (info.GetPatientExists()) {
            LogMessage("Patient exists in " + ConnectionName(i), LevelLow);
            changed_ = true;
        } else if (!active_[static_cast<size_t>(i)]->OneWay) {
            changed_ = true;
            OnInsertingPatient(*record, source, i);
            SetCurrent(i);
            LogMessage(Format("InsertPatientForReplication (%s-%s)", record->GetDentistLink(),
                              UnpadIdKey(record->GetPatientID())),
                       LevelLow);
            // Undated until its images have arrived: a run that ends before then leaves this copy
            // older than the source, so that the next run completes it.
            auto undated = pv::TPatient::Create();
            undated->AssignValues(record->Values().get());
            undated->SetChangedDate(0);
            Active(i).InsertPatientForReplication(*undated);
            current_ = nullptr;
            info.SetPatientExists(true);
            // Date 0 differs from any real date of the source, so the last loop sends this server
            // the patient once more, now with its true date.
            info.SetChangedDate(0);
        }
        if (Aborted()) return;
    }

    // Deletions come before the images. An image deleted on one server is absent there, and the
    // image pass would take that for a gap and copy it back from another server. For the same
    // reason a failed deletion skips the image pass.
    const bool deletionsOk = ReplicateDeletedImages(infos);
    if (Aborted()) return;
    bool imagesOk = false;
    if (deletionsOk) {
        // Has to run before the compare list is built, since that one leaves out each GUID that
        // occurs more than once on a server.
        RepairDuplicateImages(infos);
        if (Aborted()) return;
        TImagesCompareList images(ActiveCount());
        BuildImagesCompareList(*record, infos, images);
        if (Aborted()) return;
        imagesOk = ReplicateImages(infos, images);
        if (Aborted()) return;
    }
    LogMessage(!changed_ ? "Patient is not changed"
                         : (imagesOk ? "Patient is changed" : "Patient is changed, but replication failed"),
               LevelLow);
    // Without complete images no patient record is sent. Copies inserted above keep date 0 and
    // older ones their old date, so the next run sees that they differ from the source.
    if (!changed_ || !imagesOk) return;

    bool cleared = false;
    if (IntfPtr<IPersistentValues> deleted = record->GetDeletedImages(); allServers_ && deleted->GetCount() > 0) {
        // Every server took part, so every one has learnt of the deletions.
        deleted->Clear();
        LogMessage("Clearing deleted images", LevelNormal);
        cleared = true;
    }
    for (int32_t i = 0; i < ActiveCount(); ++i) {
        TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
        // Also the servers this run inserted the patient on: they get its date now.
        if (!info.GetPatientExists()) continue;
        // The date decides alone only while the list of deleted images was left as it was. Once it
        // has been emptied, a server with the same date still holds the old list and needs the
        // record too.
        if (!cleared && SameDates(InfoChangedDate(info), sourceDate)) continue;
        std::unique_ptr<pv::TPatient> copy;
        // Saved views refer to images by ID, and an image can have another ID on each server. The
        // record came from the source, so only the other servers need a copy with translated IDs.
        if (i != source) copy = CopySavedViews(*record, *infos[static_cast<size_t>(source)], info);
        pv::TPatient& target = copy ? *copy : *record;
        OnUpdatingPatient(target, source, i);
        SetCurrent(i);
        LogMessage("UpdatePatientForReplication", LevelLow);
        Active(i).UpdatePatientForReplication(target);
        changed_ = true;
        current_ = nullptr;
        if (Aborted()) return;
    }
}

// --- deletions and images ---------------------------------------------------------------------

bool TReplicationClientMgr::ReplicateDeletedImages(TInfoList& infos)
{
    TStringList deleted;
    deleted.SetCaseSensitive(false);
    deleted.SetSorted(true);
    // First gathers the deleted GUIDs of all servers, then removes those images from each server
    // that still lists one. A deletion noted on one server thus reaches the rest.
    for (const auto& info : infos) {
        if (!info->GetPatientExists()) continue;
        IntfPtr<IPersistentValues> list = info->GetDeletedImages();
        for (int32_t k = 0; k < list->GetCount(); ++k)
            if (const std::string guid = DeletedGuid(*list, k); !guid.empty()) deleted.Add(guid);
    }
    if (deleted.Count() == 0) return true;
    try {
        for (int32_t i = 0; i < ActiveCount(); ++i) {
            TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
            if (!info.GetPatientExists()) continue;
            std::vector<std::string> remove;
            IntfPtr<IPersistentValues> images = ImagesOf(info);
            for (int32_t k = 0; k < images->GetCount(); ++k) {
                IntfPtr<IPersistentValue> entry = images->GetItem(k);
                const std::string guid = entry ? entry->GetName() : std::string();
                // Each GUID is named once for a server, even when its list has the image several
                // times.
                if (!guid.empty() && deleted.IndexOf(guid) >= 0 &&
                    std::find(remove.begin(), remove.end(), guid) == remove.end())
                    remove.push_back(guid);
            }
            if (remove.empty()) continue;
            changed_ = true;
            OnDeletingImages(static_cast<int32_t>(remove.size()), i);
            SetCurrent(i);
            LogMessage("DeleteImages", LevelLow);
            Active(i).DeleteImages(dentistId_, patientKey_, remove);
            current_ = nullptr;
            // Gone there now: the image pass must not take the server's old copy for a live one.
            for (const std::string& guid : remove) info.RemoveImageInfo(guid);
            if (Aborted()) return true;
        }
    } catch (const EHvxConnectionException&) {
        // Passed on to the patient loop, which reconnects and starts the patient over. Turned into
        // false, the lost connection would go unnoticed there.
        throw;
    } catch (const std::exception&) {
        // Reported before current_ is cleared, so that the message still names the server. It also
        // counts towards MaxErrorCount.
        ReportError(Format("Patient '%s': Exception deleting images", patientKey_));
        current_ = nullptr;
        return false;
    }
    return true;
}

void TReplicationClientMgr::BuildImagesCompareList(pv::TPatient& record, TInfoList& infos, TImagesCompareList& images)
{
    const std::string patientId = UnpadIdKey(record.GetPatientID());
    std::set<std::string> duplicates;
    for (int32_t i = 0; i < ActiveCount(); ++i) {
        TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
        // A server without the patient adds no entries, and the comparison below does not count
        // its gaps as differences.
        if (!info.GetPatientExists()) continue;
        IntfPtr<IPersistentValues> entries = ImagesOf(info);
        int32_t withoutGuid = 0;
        for (int32_t k = 0; k < entries->GetCount(); ++k) {
            IntfPtr<IPersistentValues> entry = entries->GetValuesAt(k, false);
            const std::string guid = entry->GetName();
            const std::string imageId = entry->GetString("ImageID", "");
            if (guid.empty()) {
                ++withoutGuid;
                LogMessage(Format("Replication: Skipping image %s:%s because its ImageGuid is not set", patientId,
                                  IdKeyToStr(imageId)),
                           LevelNormal);
                continue;
            }
            TImageCompare& compare = images.GetEntry(guid, i);
            if (compare.Present) {
                LogMessage(Format("Replication: Duplicate image guid %s in patient %s on %s DB (%s and %s)", guid,
                                  patientId, ConnectionName(i), imageId, compare.ImageId),
                           LevelNormal);
                // The first copy's data stay in the entry for now. The second loop takes the GUID
                // out for all servers, as it is not clear which of the copies should be compared.
                duplicates.insert(guid);
                continue;
            }
            compare.ImageId = imageId;
            compare.ChangeTime = entry->GetDateTime("ChangedDate", 0);
            compare.Checksum = entry->GetCardinal("ImageCrc", 0);
            compare.Present = true;
        }
        if (withoutGuid > 0) LogMessage(Format("Patient has %d images without guid", withoutGuid), LevelNormal);
    }
    if (Aborted()) return;
    // Keeps only the images that ReplicateImages has to look at. Backwards again, because entries
    // are deleted on the way.
    for (int32_t g = images.Count() - 1; g >= 0; --g) {
        TImageCompareList& image = images.GetItem(g);
        if (duplicates.count(image.ImageGuid) != 0) {
            LogMessage(Format("Replication: Skipping images in patient %s with guid %s, because there are duplicates",
                              patientId, image.ImageGuid),
                       LevelNormal);
            images.Delete(g);
            continue;
        }
        // The newest entry is the yardstick for the others. An image is in the list because some
        // server has it, so finding none means that the list is broken.
        const TImageCompare* latest = nullptr;
        for (int32_t i = 0; i < image.Count(); ++i) {
            const TImageCompare& entry = image.GetItem(i);
            if (entry.Present && (latest == nullptr || CompareDates(entry.ChangeTime, latest->ChangeTime) > 0))
                latest = &entry;
        }
        if (latest == nullptr) throw Exception("InitPatientImagesCompareList: LatestChanged cannot be nil");
        bool differs = false;
        // An image stays when a present entry has another date or checksum than the newest one, or
        // when a server holds the patient but not the image. With the same date and checksum on A
        // and B it is dropped, unless C has the patient without it.
        for (int32_t i = 0; i < image.Count() && !differs; ++i) {
            const TImageCompare& entry = image.GetItem(i);
            if (entry.Present)
                differs = !SameDates(entry.ChangeTime, latest->ChangeTime) || entry.Checksum != latest->Checksum;
            else
                differs = infos[static_cast<size_t>(i)]->GetPatientExists();
        }
        if (!differs) images.Delete(g);
    }
}

bool TReplicationClientMgr::ReplicateImages(TInfoList& infos, TImagesCompareList& images)
{
    bool result = true;
    int32_t retries = 0;
    for (int32_t g = 0; g < images.Count();) {
        // Copied, because the messages in the handlers need it after the try block.
        const std::string guid = images.GetItem(g).ImageGuid;
        try {
            // After a closed connection a write may have run on the server all the same.
            if (!ReplicateImage(infos, images, g, retries > 0)) return result;
            retries = 0;
            ++g;
        } catch (const EConnectionClosed& e) {
            result = false;
            LogMessage(Format("Unexpected connection problem (%d/%d): ", retries + 1, MaxReconnectAttempts) + e.what(),
                       LevelWarning);
            DisconnectCurrent();
            Wait(WaitForReconnectTime);
            // While tries are left, g stays and the same image is sent again. When they are used
            // up the exception leaves the image loop, and ReplicatePatients decides about the
            // patient.
            if (++retries > MaxReconnectAttempts) throw;
        } catch (const EHvxReadWriteTimeOut& e) {
            result = false;
            LogMessage(Format("Timeout exception with image, skipping image: %s", e.what()), LevelError);
            DisconnectCurrent();
            Wait(WaitForReconnectTime);
            // An image that timed out is not tried again in this pass; the loop goes on with the
            // next one, over a connection that was closed on purpose.
            ++g;
        } catch (const std::exception& e) {
            result = false;
            LogMessage(Format("Patient '%s-%s': Exception with image with guid %s: %s", dentistId_, patientKey_, guid,
                              e.what()),
                       LevelError);
            current_ = nullptr;
            ++g;
        }
        if (Aborted()) return result;
    }
    return result;
}

// Works in two passes over the servers. The first finds the newest copy and whether pixels must
// travel, the second sends it to each server that lacks the image or has another date. The data is
// fetched only once in between, for all targets.
bool TReplicationClientMgr::ReplicateImage(TInfoList& infos, TImagesCompareList& images, int32_t index,
                                           bool retrying)
{
    TImageCompareList& image = images.GetItem(index);
    const std::string& guid = image.ImageGuid;
    int32_t source = -1;
    bool full = false, work = false;
    for (int32_t i = 0; i < image.Count(); ++i) {
        if (!infos[static_cast<size_t>(i)]->GetPatientExists()) continue;
        const TImageCompare& entry = image.GetItem(i);
        if (!entry.Present) {
            full = work = true;
        } else if (source < 0) {
            source = i;
        } else if (const TImageCompare& latest = image.GetItem(source); ImageDatesEqual(entry.ChangeTime, latest.ChangeTime)) {
            // With equal dates neither copy is the newer one, so there is no ground to overwrite
            // either. The difference is only reported, and by itself causes no transfer.
            if (entry.Checksum != latest.Checksum)
                ShowWarningMsg(Format("Patient '%s-%s': Image is not marked as changed, but image data is different "
                                      "(%s: %s and %s: %s)",
                                      dentistId_, patientKey_, ConnectionName(i), entry.ImageId, ConnectionName(source),
                                      latest.ImageId));
        } else {
            // Another checksum means other pixels, so the whole image is needed. With the same
            // checksum and another date, fetching and sending the properties is enough.
            if (entry.Checksum != latest.Checksum) full = true;
            if (entry.ChangeTime > latest.ChangeTime) source = i;
            work = true;
        }
    }
    // Cannot happen for a list from BuildImagesCompareList, where some server has the image; the
    // check guards the index used below.
    if (source < 0) throw Exception("ReplicatePatient: LatestImageCompare must be valid");
    if (!work) {
        OnImageDone();
        return true;
    }

    SetCurrent(source);
    std::unique_ptr<TObImageData> fullImage;
    // Filled in both cases: even when the full image is fetched for one server, another may have
    // the same pixels and need the properties only.
    auto properties = TObImageData::Create();
    {
        const char* method = full ? "GetImage" : "GetImageInfo";
        LogMessage(Format("%s (%s-%s-%s)", method, dentistId_, patientKey_, guid), LevelLow);
        std::unique_ptr<TObImageData> fetched = full ? Active(source).GetImage(dentistId_, patientKey_, guid)
                                                     : Active(source).GetImageInfo(dentistId_, patientKey_, guid);
        properties->Assign(*fetched, false);
        properties->GetCore().SetImageRes(fetched->GetCore().GetImageRes());
        const TDPoint size = properties->GetCore().GetImageRes();
        LogMessage(Format("%s: PixSzX=%f,PixSzY=%f", method, size.X, size.Y), LevelLow);
        // Moved last, because the lines above still read from fetched.
        if (full) fullImage = std::move(fetched);
    }
    current_ = nullptr;
    TObImageData& loaded = full ? *fullImage : *properties;
    if (loaded.Values()->GetCount() == 0) {
        OnImageDone();
        return false;
    }
    OnImageLoaded(loaded, source, !full);

    const TImageCompare& latest = image.GetItem(source);
    // The source needs no exception in this loop: its entry is present and its date equals latest,
    // so neither branch applies to it.
    for (int32_t i = 0; i < image.Count(); ++i) {
        TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
        if (!info.GetPatientExists()) continue;
        const TImageCompare& entry = image.GetItem(i);
        if (!entry.Present) {
            changed_ = true;
            SetCurrent(i);
            // The extra question to the server is asked only on a retry. A first try has sent
            // nothing yet, so the entry in the compare list is still right.
            if (std::string stored; retrying && ServerHasImage(i, guid, stored)) {
                LogMessage(Format("Image %s arrived before the connection closed; not inserted again", guid),
                           LevelNormal);
                current_ = nullptr;
                // Also recorded for an image that was already there, since CopySavedViews later
                // looks up its ID on this server in the info.
                info.AddImage(stored, guid, 0, fullImage->GetImageMeta().GetChangedTime());
                continue;
            }
            current_ = nullptr;
            // fullImage is set here: a server that has the patient but not the image made full
            // true in the first pass.
            OnInsertingImage(*fullImage, source, i);
            SetCurrent(i);
            TImageSysMeta& meta = fullImage->GetSysMeta();
            LogMessage(Format("InsertImageForReplication  (%s-%s-%s)", meta.GetDentistLink(),
                              UnpadIdKey(meta.GetPatientLink()), meta.GetImageGUID()),
                       LevelLow);
            uint32_t number = 0;
            Active(i).InsertImageForReplication(*fullImage, number);
            current_ = nullptr;
            // The server returns the new image's number, which is stored as its ID so that saved
            // views can point to it. For 0 nothing is recorded, and a view that uses the image
            // gets an empty pane on this server.
            if (number != 0)
                info.AddImage(PadIdKey20(IntToIdKey(static_cast<int32_t>(number))), guid, 0,
                              fullImage->GetImageMeta().GetChangedTime());
        } else if (!ImageDatesEqual(entry.ChangeTime, latest.ChangeTime)) {
            changed_ = true;
            // Only the properties travel when the pixels are the same.
            const bool propertiesOnly = entry.Checksum == latest.Checksum || !fullImage;
            TObImageData& sent = propertiesOnly ? *properties : *fullImage;
            OnUpdatingImage(sent, propertiesOnly, i, source);
            SetCurrent(i);
            if (propertiesOnly) {
                LogMessage("UpdateImagePropsForReplication", LevelLow);
                Active(i).UpdateImagePropsForReplication(sent);
            } else {
                LogMessage("UpdateImageForReplication", LevelLow);
                Active(i).UpdateImageForReplication(sent);
            }
            current_ = nullptr;
        }
        if (Aborted()) {
            OnImageDone();
            return false;
        }
    }
    OnImageDone();
    return true;
}

bool TReplicationClientMgr::ServerHasImage(int32_t server, const std::string& guid, std::string& imageId)
{
    // The server's own list of the patient's images: an error (the patient held by another
    // client, say) is not taken for an image that is missing.
    std::unique_ptr<TReplicatePatientInfoExt> fresh = Active(server).GetReplicatePatientInfo(dentistId_, patientKey_);
    // A server that no longer has the patient counts as not having the image either. imageId is
    // written only when the result is true.
    if (!fresh->GetPatientExists() || !fresh->ContainsImage(guid)) return false;
    imageId = fresh->FindImageInfo(guid);
    return true;
}

void TReplicationClientMgr::RepairDuplicateImages(TInfoList& infos)
{
    for (int32_t i = 0; i < ActiveCount(); ++i) {
        TReplicatePatientInfoExt& info = *infos[static_cast<size_t>(i)];
        if (!info.GetPatientExists()) continue;
        // Per GUID the copies of this server: only copies of one image (same pixels, same date)
        // are mended, by keeping one of them; different images under one GUID stay as they are.
        struct TCopies {
            int32_t Count = 0;
            bool Same = true;
            TDateTime ChangeTime = 0;
            uint32_t Checksum = 0;
        };
        std::map<std::string, TCopies> copies;
        IntfPtr<IPersistentValues> entries = ImagesOf(info);
        for (int32_t k = 0; k < entries->GetCount(); ++k) {
            IntfPtr<IPersistentValues> entry = entries->GetValuesAt(k, false);
            const std::string guid = entry->GetName();
            if (guid.empty()) continue;
            TCopies& image = copies[guid];
            const TDateTime changed = entry->GetDateTime("ChangedDate", 0);
            const uint32_t checksum = entry->GetCardinal("ImageCrc", 0);
            // The first copy sets the date and checksum that the later ones are compared with. One
            // copy that deviates marks the whole GUID as different, whatever the others look like.
            if (image.Count++ == 0) {
                image.ChangeTime = changed;
                image.Checksum = checksum;
            } else if (checksum != image.Checksum || !ImageDatesEqual(changed, image.ChangeTime)) {
                image.Same = false;
            }
        }
        std::vector<std::string> extra;
        for (const auto& [guid, image] : copies) {
            // Three equal copies give Count 3, and the GUID is put into the list twice, which
            // leaves one copy on the server.
            if (image.Count < 2 || !image.Same) continue;
            LogMessage(Format("Replication: Removing %d duplicate copies of image guid %s in patient %s on %s DB",
                              image.Count - 1, guid, patientKey_, ConnectionName(i)),
                       LevelNormal);
            // The server deletes one copy of the GUID for each time the list names it.
            extra.insert(extra.end(), static_cast<size_t>(image.Count - 1), guid);
        }
        if (extra.empty()) continue;
        changed_ = true;
        SetCurrent(i);
        Active(i).DeleteImages(dentistId_, patientKey_, extra);
        // Which copy stayed is the server's choice: its own list says it.
        infos[static_cast<size_t>(i)] = Active(i).GetReplicatePatientInfo(dentistId_, patientKey_);
        // The old info was destroyed by the assignment above, so the reference info must not be
        // used from here on.
        current_ = nullptr;
        if (Aborted()) return;
    }
}

// Translates the image IDs in the saved views from the source's numbering to the target's, by way
// of the GUID. If the source has an image as ID 5 and the target has the same GUID as ID 9, a pane
// with 5 gets 9. Must run after the image pass, so that target also knows the images inserted in
// this run.
std::unique_ptr<pv::TPatient> TReplicationClientMgr::CopySavedViews(pv::TPatient& record,
                                                                   TReplicatePatientInfoExt& source,
                                                                   TReplicatePatientInfoExt& target)
{
    auto copy = pv::TPatient::Create();
    copy->AssignValues(record.Values().get());
    IntfPtr<IPersistentValues> sourceImages = ImagesOf(source);
    const auto guidOf = [&](const std::string& imageId) -> std::string {
        for (int32_t k = 0; k < sourceImages->GetCount(); ++k) {
            IntfPtr<IPersistentValues> entry = sourceImages->GetValuesAt(k, false);
            if (entry->GetString("ImageID", "") == imageId) return entry->GetName();
        }
        return {};
    };
    IntfPtr<IPersistentValues> views = copy->GetSavedImageViews();
    for (int32_t v = 0; v < views->GetCount(); ++v) {
        IntfPtr<IPersistentValues> view = Supports<IPersistentValues>(views->GetItem(v));
        // An entry that is not a list of values has no image IDs to translate and stays as it is.
        if (!view) continue;
        IntfPtr<IPersistentValues> ids = view->GetValues("IMGV_IMAGEIDS", false);
        std::vector<std::string> mapped;
        for (int32_t k = 0; k < ids->GetCount(); ++k) {
            const std::string imageId = ids->GetStringAt(k, "");
            const std::string guid = imageId.empty() ? std::string() : guidOf(imageId);
            // An ID that cannot be mapped leaves its pane empty, so that the other panes keep
            // their places.
            mapped.push_back(guid.empty() ? std::string() : target.FindImageInfo(guid));
        }
        // Cleared only after all IDs have been read and mapped. The new list has as many entries
        // as the old one, in the same order.
        ids->Clear();
        for (const std::string& id : mapped) ids->AddStringItem(id);
    }
    return copy;
}

// Does not touch the patient compare list, so it suits only the steps before that list exists; the
// patient loop uses DropConnection.
void TReplicationClientMgr::RemoveActive(int32_t index) { active_.erase(active_.begin() + index); }

// Takes a server out of active_ and, during the patient loop, out of every patient. The index for
// the second step is worked out before the erase, which makes the iterator invalid. A server that
// has already left is ignored.
void TReplicationClientMgr::DropConnection(TServer* server)
{
    const auto at = std::find(active_.begin(), active_.end(), server);
    if (at == active_.end()) return;
    if (patients_ != nullptr) patients_->DeleteServer(static_cast<int32_t>(at - active_.begin()));
    active_.erase(at);
    if (current_ == server) current_ = nullptr;
}

// --- messages ---------------------------------------------------------------------------------

std::string TReplicationClientMgr::Prefixed(const std::string& text) const
{
    // Between two server calls there is no current server, and the text goes out without a name.
    if (current_ == nullptr) return text;
    return Format("%s: %s", current_->Connection->GetName(), text);
}

void TReplicationClientMgr::LogMessage(const std::string& text, int32_t level)
{
    CoreLogMessage(Prefixed(text), ReplicationCategory, level);
}

void TReplicationClientMgr::LogTransfer(const std::string& text, int32_t from, int32_t to)
{
    // Names the servers by index and does not use the current_ prefix. An index of -1 leaves its
    // part out: deleting 3 images on server B gives: Deleting 3 images to "B".
    std::string line = text;
    if (from >= 0) line += " from \"" + ConnectionName(from) + "\"";
    if (to >= 0) line += " to \"" + ConnectionName(to) + "\"";
    CoreLogMessage(line, ReplicationCategory, LevelNormal);
}

void TReplicationClientMgr::ShowStatus(const std::string& text)
{
    if (text.empty()) {
        CoreClearStatusText();
        return;
    }
    CoreSetStatusText(Prefixed(text));
    // Gets the bare text, because LogMessage adds the server's name itself; with the prefixed one
    // the name would appear twice.
    LogMessage(text, LevelNormal);
}

void TReplicationClientMgr::ReportWarning(const std::string& text) { ShowWarningMsg(Prefixed(text)); }

void TReplicationClientMgr::ReportError(const std::string& text)
{
    ShowErrorMsg(Prefixed(text));
    // Only errors reported here count, not warnings. On reaching the limit the abort flag is set
    // just as a caller would set it, so the run stops at its next check of Aborted() and not at
    // once.
    if (++errorCount_ >= MaxErrorCount) {
        ShowErrorMsg(Format("Aborting replication because maximum number of errors (%d) reached", MaxErrorCount));
        if (abortFlag_ != nullptr) *abortFlag_ = 1;
    }
}

std::string TReplicationClientMgr::ConnectionName(int32_t index) const
{
    // Gives a text for a bad index instead of raising an exception, since the name is mostly
    // wanted for messages, some of them about failures.
    if (index < 0 || index >= ActiveCount()) return Format("Invalid DB index %d", index);
    return Active(index).GetName();
}

// --- hooks ------------------------------------------------------------------------------------

void TReplicationClientMgr::OnDeletingImages(int32_t count, int32_t server)
{
    LogTransfer(Format("Deleting %d images", count), -1, server);
}

void TReplicationClientMgr::OnInsertingDentist(pv::TDentist& dentist, int32_t server)
{
    LogTransfer(Format("Inserting dentist %s", dentist.Values()->GetString("DENT_DENTISTLINK", "")), 0, server);
}

void TReplicationClientMgr::OnInsertingImage(TObImageData& image, int32_t source, int32_t target)
{
    LogTransfer(Format("Inserting image %s", TransferDate(image.GetImageMeta().GetChangedTime())), source, target);
}

void TReplicationClientMgr::OnImageLoaded(TObImageData& image, int32_t source, bool propertiesOnly)
{
    LogTransfer(Format(propertiesOnly ? "Image properties %s loaded" : "Image %s loaded",
                       TransferDate(image.GetMeta().GetImageTime())),
                source, -1);
}

void TReplicationClientMgr::OnUpdatingImage(TObImageData& image, bool propertiesOnly, int32_t target, int32_t source)
{
    LogTransfer(Format(propertiesOnly ? "Updating image properties %s" : "Updating image %s",
                       TransferDate(image.GetMeta().GetImageTime())),
                source, target);
}

void TReplicationClientMgr::OnInsertingPatient(pv::TPatient& patient, int32_t source, int32_t target)
{
    LogTransfer(Format("Inserting patient %s", patient.GetPatientLink()), source, target);
}

void TReplicationClientMgr::OnUpdatingPatient(pv::TPatient& patient, int32_t source, int32_t target)
{
    LogTransfer(Format("Updating patient %s-%s", patient.GetDentistLink(), patient.GetPatientLink()), source, target);
}

// --- helpers ----------------------------------------------------------------------------------

void TReplicationClientMgr::Wait(uint32_t milliseconds) const
{
    // Short steps, so that an abort does not wait out a long reconnect pause.
    constexpr auto step = std::chrono::milliseconds(50);
    // The steady clock does not jump when the system time is changed. A wait of 120 ms is slept in
    // steps of about 50, 50 and 20 ms, with a look at the abort flag before each.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Aborted()) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, step));
    }
}

// Called while another failure is being handled and from the destructor. An exception from
// Disconnect would hide the first error or end the program, so it is dropped here.
void TReplicationClientMgr::DisconnectQuietly(TServer* server)
{
    if (server == nullptr) return;
    try {
        server->Connection->Disconnect();
    } catch (const std::exception&) {
    }
}

void TReplicationClientMgr::DisconnectCurrent() { DisconnectQuietly(current_); }

void TReplicationClientMgr::DisconnectAll()
{
    for (TServer* server : active_) DisconnectQuietly(server);
    // Also reaches the servers that were taken out of active_ during the run but may still be
    // connected.
    for (const std::unique_ptr<TServer>& server : registered_) DisconnectQuietly(server.get());
}

int TReplicationClientMgr::CompareDates(TDateTime a, TDateTime b) const
{
    if (ignoreMsec_) {
        a = WithoutMilliseconds(a);
        b = WithoutMilliseconds(b);
    }
    // Dates are floating-point days, so the same moment can differ in the last digits after a
    // conversion. Anything less than a millisecond apart counts as equal.
    if (std::fabs(a - b) < OneMillisecond) return 0;
    return a < b ? -1 : 1;
}

}  // namespace orbenta
