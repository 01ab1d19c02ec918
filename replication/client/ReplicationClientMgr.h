// One replication run across two or more replication servers: per clinic the patients of all
// servers are compared by their change dates and the newest copy of each patient, with its
// deletions and images, goes to every server that lacks it or holds an older one. There is no
// master: on every item the newest version wins, wherever it lives.
//
// The run is synchronous on the calling thread. Its only shared state is the abort flag, which a
// signal handler may set at any time; the run looks at it at every check point.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/ObImageData.h"
#include "model/records/PatientValues.h"
#include "model/records/ReplicationValues.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "remoting/replication/ReplicationClientApi.h"

namespace orbenta {

class TImagesCompareList;
class TPatientCompareList;
class TPatientsCompareList;

class TReplicationClientMgr : public TObject {
public:
    // Fixed: a patient that fails for other reasons than the connection is tried this often
    // again before it is skipped.
    static constexpr int32_t PatientRetryLimit = 2;

    TReplicationClientMgr();
    ~TReplicationClientMgr() override;

    // The manager owns the connection; servers take part in the order they were added.
    void AddServer(std::unique_ptr<TReplicationClientApi> connection, bool oneWay);
    void AddExcludedPatient(const std::string& dentistId, const std::string& patientId);
    void AddIncludedPatient(const std::string& dentistId, const std::string& patientId);

    // One run over the clinics of dentistIds. Clears abortFlag first and sets it itself when the
    // error count reaches MaxErrorCount. Raises on what ends the run: fewer than two servers
    // registered or connected, a data version the run cannot handle, a clinic no server knows,
    // too few servers left, and any error outside the patient loop (a closed connection too).
    void Replicate(const std::vector<std::string>& dentistIds, bool scanAll, std::atomic<uint8_t>& abortFlag,
                   bool ignoreMsec);

    int32_t MaxErrorCount = 25;
    int32_t MaxReconnectAttempts = 5;
    uint32_t WaitForReconnectTime = 30000;  // milliseconds
    // The pause between the attempts of the start-up calls (data version, clinics, patient list).
    uint32_t RetryPause = 1000;  // milliseconds

protected:
    // Logging hooks, each writing one transfer line by default.
    virtual void OnDeletingImages(int32_t count, int32_t server);
    virtual void OnInsertingDentist(pv::TDentist& dentist, int32_t server);
    virtual void OnImageDone() {}
    virtual void OnInsertingImage(TObImageData& image, int32_t source, int32_t target);
    virtual void OnImageLoaded(TObImageData& image, int32_t source, bool propertiesOnly);
    virtual void OnUpdatingImage(TObImageData& image, bool propertiesOnly, int32_t target, int32_t source);
    virtual void OnInsertingPatient(pv::TPatient& patient, int32_t source, int32_t target);
    virtual void OnUpdatingPatient(pv::TPatient& patient, int32_t source, int32_t target);
    virtual void OnPatientCount(int32_t) {}
    virtual void OnNextPatient() {}

private:
    struct TServer {
        std::unique_ptr<TReplicationClientApi> Connection;
        bool OneWay = false;
    };
    using TInfoList = std::vector<std::unique_ptr<TReplicatePatientInfoExt>>;

    void Connect();
    void CheckDataVersions();
    // False when the server's versions fail the check (reported).
    bool DataVersionsPass(TDatabaseInfo& info);
    using TClinicLists = std::vector<std::vector<std::unique_ptr<pv::TDentist>>>;
    void LoadClinicLists(TClinicLists& lists);
    void ReplicateClinics(const std::vector<std::string>& dentistIds, TClinicLists& lists);

    void ReplicateDentist();
    void LoadPatientLists(std::vector<std::unique_ptr<TReplicatePatientList>>& lists);
    void BuildPatientsCompareList(const std::vector<std::unique_ptr<TReplicatePatientList>>& lists,
                                  TPatientsCompareList& patients);
    bool PatientIsFiltered(const std::string& key) const;
    void ReplicatePatients(TPatientsCompareList& patients);
    void ReplicatePatient();
    // The source server of the patient; its record in record.
    int32_t FindSourcePatient(TInfoList& infos, std::unique_ptr<pv::TPatient>& record);
    bool ReplicateDeletedImages(TInfoList& infos);
    void BuildImagesCompareList(pv::TPatient& record, TInfoList& infos, TImagesCompareList& images);
    bool ReplicateImages(TInfoList& infos, TImagesCompareList& images);
    // False when the pass of this patient's images ends (no image data, or the abort flag).
    // retrying: the image's last attempt ended with a closed connection, so that a server that
    // lacked the image is asked for it again before it gets it.
    bool ReplicateImage(TInfoList& infos, TImagesCompareList& images, int32_t index, bool retrying);
    // True when the server holds the patient's image of that GUID; imageId: its ID there.
    bool ServerHasImage(int32_t server, const std::string& guid, std::string& imageId);
    // Copies of one image under one GUID on a server (a write repeated after its answer was
    // lost) are reduced to one; the server's info is read again then.
    void RepairDuplicateImages(TInfoList& infos);
    std::unique_ptr<pv::TPatient> CopySavedViews(pv::TPatient& record, TReplicatePatientInfoExt& source,
                                                 TReplicatePatientInfoExt& target);
    void DropConnection(TServer* server);
    void RemoveActive(int32_t index);

    // Messages: with a current connection the text is prefixed by its name.
    std::string Prefixed(const std::string& text) const;
    void LogMessage(const std::string& text, int32_t level);
    void LogTransfer(const std::string& text, int32_t from, int32_t to);
    void ShowStatus(const std::string& text);
    void ReportWarning(const std::string& text);
    void ReportError(const std::string& text);
    std::string ConnectionName(int32_t index) const;

    bool Aborted() const { return abortFlag_ != nullptr && abortFlag_->load() != 0; }
    // Pauses, but ends early when the run is aborted.
    void Wait(uint32_t milliseconds) const;
    void SetCurrent(int32_t index) { current_ = index < 0 ? nullptr : active_[static_cast<size_t>(index)]; }
    TReplicationClientApi& Active(int32_t index) const { return *active_[static_cast<size_t>(index)]->Connection; }
    int32_t ActiveCount() const { return static_cast<int32_t>(active_.size()); }
    void DisconnectQuietly(TServer* server);
    void DisconnectCurrent();
    void DisconnectAll();

    // Dates as the run compares them: patient dates without milliseconds when IgnoreMsec is on.
    int CompareDates(TDateTime a, TDateTime b) const;
    bool SameDates(TDateTime a, TDateTime b) const { return CompareDates(a, b) == 0; }

    std::vector<std::unique_ptr<TServer>> registered_;
    std::vector<TServer*> active_;
    TServer* current_ = nullptr;
    std::string dentistId_;
    std::string patientKey_;
    bool scanAll_ = false;
    bool ignoreMsec_ = false;
    bool changed_ = false;
    bool allServers_ = true;
    int32_t errorCount_ = 0;
    std::atomic<uint8_t>* abortFlag_ = nullptr;
    TStringList excluded_;
    TStringList included_;
    // The patients of the clinic in progress, so that a dropped connection leaves them too.
    TPatientsCompareList* patients_ = nullptr;
};

// Dates of two copies of an image: equal within a relative tolerance of 1e-12 (of the smaller
// magnitude, at least 1e-12 absolute).
bool ImageDatesEqual(TDateTime a, TDateTime b);

}  // namespace orbenta
