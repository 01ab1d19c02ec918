// The replication server's remote object "RemoteDriverServer", one per client connection: the
// server side of every replication call. The database work of every method runs on the server's
// service thread, one call at a time, while the connection's thread waits; record conversions
// that need no database run on the connection's thread.
//
// A connection holds the lock on the last patient it touched (TPatientLastCmdInfoList); the lock
// key is the clinic number as decimal text and the patient key, so "01" and "1" are one clinic.
// A clinic ID of a request that is not an integer is refused ("'%s' is not a valid integer
// value"), never taken as clinic 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "replication/server/ObjectsServer.h"

namespace orbenta {

class TDbConnection;
class TDbImage2D;
class TPatientLastCmdInfoList;

// What the remote objects of one replication server share.
struct TReplicationObjectContext {
    // The server's one storage connection, opened on demand; touched on the service thread only.
    TDbConnection* Connection = nullptr;
    TPatientLastCmdInfoList* Locks = nullptr;
    // Milliseconds of a steady clock, by which the patient-link cache ages.
    std::function<uint64_t()> TickCount;
};

// Milliseconds of the system's steady clock.
uint64_t SteadyTickCount();

class TRemoteReplicationObject final : public THvxServerObject {
public:
    static constexpr const char* ObjectName = "RemoteDriverServer";
    // How long a resolved patient link is reused by the same connection.
    static constexpr uint64_t PatientLinkCacheMs = 60000;

    explicit TRemoteReplicationObject(TReplicationObjectContext context);

    // The dispatcher: the method name compared without case; an unknown one raises
    // "Function '%s' not implemented".
    void ExecMethod(const TCommandHeader& header, const std::string& methodName, int32_t largeCount,
                    IPersistentValues* parameters) override;

    // The storage connection, opened when closed; on opening, a data version below 2 (none
    // counts as 0) is stamped "2", and one that is not an integer raises "Orbenta data version
    // '%s' is not a valid integer" (the connection is closed again, so every call checks anew).
    TDbConnection& GetDbConnection();
    // The server's patient ID of a client's patient key: looked up by link where the database
    // keeps external patient IDs (empty when no patient has it; a found ID is reused for
    // PatientLinkCacheMs), else the key widened to 30 characters. An empty key raises "Patient
    // link ID is empty".
    std::string ResolvePatientLink(int32_t clinicId, const std::string& link);
    void RememberPatientLink(const std::string& link, const std::string& patientId);

private:
    using TMethod = void (TRemoteReplicationObject::*)(const TCommandHeader&, IPersistentValues*);
    struct TMethodEntry {
        const char* Name;
        TMethod Run;
    };
    static const TMethodEntry Methods[];

    // Runs work on the service thread under the delegated call name; a failure is reported as
    // "Exception in TRemoteReplicationObject.<reportName>: " and raised here.
    void RunSync(const TCommandHeader& header, IPersistentValues* request, const char* callName,
                 const char* reportName, const std::function<void(TDelegateMethodData&)>& work);
    void SendEmptyResult(const TCommandHeader& header, const std::string& methodName);
    template <class I>
    IntfPtr<I> Require(const char* name);
    void CheckPatientLock(int32_t clinicId, const std::string& key, const std::string& callName);
    // The image of a request's image record with its patient key; the image's patient ID is the
    // resolved link. Raises "DentistID must be set" or "PatientID must be set" for a record
    // without them.
    std::unique_ptr<TDbImage2D> ImageValuesToDbImage(IPersistentValues& request, std::string& key);
    void DoUpdateImage(TDelegateMethodData& data, bool onlyProperties);
    // What GetImage and GetImageInfo differ in.
    struct TImageRequest {
        const char* MethodName;
        const char* NoDentistText;
        const char* NoPatientText;
        uint8_t Parts;
    };
    static const TImageRequest GetImageRequest;
    static const TImageRequest GetImageInfoRequest;
    // The requested image as an image record, its patient ID the key widened to 30 characters.
    IntfPtr<IPersistentValues> ReadImage(const TImageRequest& kind, TDelegateMethodData& data);

    void InsertDentistForReplication(const TCommandHeader& header, IPersistentValues* request);
    void UpdateDentistForReplication(const TCommandHeader& header, IPersistentValues* request);
    void GetDentists(const TCommandHeader& header, IPersistentValues* request);
    void GetDentist(const TCommandHeader& header, IPersistentValues* request);
    void InsertPatientForReplication(const TCommandHeader& header, IPersistentValues* request);
    void UpdatePatientForReplication(const TCommandHeader& header, IPersistentValues* request);
    void InsertImageForReplication(const TCommandHeader& header, IPersistentValues* request);
    void UpdateImageForReplication(const TCommandHeader& header, IPersistentValues* request);
    void UpdateImagePropsForReplication(const TCommandHeader& header, IPersistentValues* request);
    void GetImage(const TCommandHeader& header, IPersistentValues* request);
    void GetImageInfo(const TCommandHeader& header, IPersistentValues* request);
    void DeleteImages(const TCommandHeader& header, IPersistentValues* request);
    void GetReplicatePatientList(const TCommandHeader& header, IPersistentValues* request);
    void GetReplicatePatientInfo(const TCommandHeader& header, IPersistentValues* request);
    void GetLog(const TCommandHeader& header, IPersistentValues* request);
    void GetObServerList(const TCommandHeader& header, IPersistentValues* request);
    void GetDbInfo(const TCommandHeader& header, IPersistentValues* request);

    TReplicationObjectContext context_;
    // The link cache of this connection.
    std::string cachedLink_;
    std::string cachedPatientId_;
    uint64_t cachedTick_ = 0;
};

}  // namespace orbenta
