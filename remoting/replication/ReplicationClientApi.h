// The client side of the replication server's object "RemoteDriverServer": one stub per remote
// method, each packing its arguments into a value set, calling the method and unpacking the
// result, and the reconnect policy that lets a call survive a server that drops the connection.
//
// Thread rule: one thread at a time uses an API object (its client's rule).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/ObImageData.h"
#include "model/records/PatientValues.h"
#include "model/records/ReplicationValues.h"
#include "platform/rtl/Object.h"
#include "remoting/client/HvxObjectsClient.h"

namespace orbenta {

// The name of the replication server's object.
inline constexpr const char* ReplicationServerObjectName = "RemoteDriverServer";

class TReplicationClientApi : public TObject {
public:
    // Owns client. A call whose send finds the connection closed is tried again after
    // waitForReconnectTime milliseconds, at most maxReconnectAttempts times.
    TReplicationClientApi(std::unique_ptr<THvxObjectsClient> client, int32_t maxReconnectAttempts,
                          uint32_t waitForReconnectTime);
    ~TReplicationClientApi() override;

    virtual bool IsConnected() { return false; }
    virtual std::string GetName() { return Name; }
    virtual void Connect() {}
    virtual void Disconnect() {}

    // Calls the method of "RemoteDriverServer" and waits for its result (no large values). Connects
    // when the client holds no engine. When the connection turns out closed before the call left
    // (while connecting or sending), waits WaitForReconnectTime, disconnects and tries again, up to
    // MaxReconnectAttempts times; then the EConnectionClosed propagates. The call has not run on
    // the server then. Every other error, and every error while the result is awaited (the call
    // may have run), propagates at once.
    IntfPtr<IPersistentValues> CallRemote(const std::string& methodName, IPersistentValues* parameters);

    // --- the stubs ---
    // The patient as the server holds it; the caller owns the result.
    std::unique_ptr<TReplicatePatientInfoExt> GetReplicatePatientInfo(const std::string& clinicId,
                                                                     const std::string& patientLink);
    // The database takes the result set ("DataVersion", "ServerDataVersion").
    void GetDbInfo(TDatabaseInfo& databaseInfo);
    void InsertPatientForReplication(pv::TPatient& patient);
    void UpdatePatientForReplication(pv::TPatient& patient);
    // versionNumber: the image's version number on the server ("vnum"; 0 when the result has none).
    void InsertImageForReplication(TObImageData& imageData, uint32_t& versionNumber);
    void UpdateImageForReplication(TObImageData& imageData);
    void UpdateImagePropsForReplication(TObImageData& imageData);
    void DeleteImages(const std::string& clinicId, const std::string& patientLink,
                      const std::vector<std::string>& imageGuids);
    // New image data built on the server's answer; the caller owns it.
    std::unique_ptr<TObImageData> GetImage(const std::string& clinicId, const std::string& patientLink,
                                           const std::string& imageGuid);
    std::unique_ptr<TObImageData> GetImageInfo(const std::string& clinicId, const std::string& patientLink,
                                               const std::string& imageGuid);
    // One value set per server: "Host", "Port", "Description", "Enabled" (true when absent).
    IntfPtr<IPersistentValues> GetObServerList();
    // The clinic's patients with their change dates; the caller owns the result.
    std::unique_ptr<TReplicatePatientList> GetReplicatePatientList(const std::string& clinicId);
    // Empties clinics, then appends one record per clinic of the server.
    void GetDentists(std::vector<std::unique_ptr<pv::TDentist>>& clinics);
    // The clinic record takes the server's values.
    void GetDentist(const std::string& clinicId, pv::TDentist& clinic);
    void InsertDentistForReplication(pv::TDentist& clinic);

    THvxObjectsClient& Client() const { return *client_; }

    int32_t MaxReconnectAttempts;
    uint32_t WaitForReconnectTime;  // milliseconds
    // A display name; empty unless the owner sets one.
    std::string Name;

private:
    // DentistID, PatientID (the link widened to 30 characters) and PatientLink.
    IntfPtr<IPersistentValues> PatientParameters(const std::string& clinicId, const std::string& patientLink);
    std::unique_ptr<TObImageData> CallForImage(const std::string& methodName, const std::string& clinicId,
                                               const std::string& patientLink, const std::string& imageGuid);

    std::unique_ptr<THvxObjectsClient> client_;
};

// The replication API over TCP: a client named clientName for the server "Orbenta Server" of
// version 100 with a socket buffer of 30000 bytes.
class TReplicationTcpClient : public TReplicationClientApi {
public:
    static constexpr const char* ExpectedServerName = "Orbenta Server";
    static constexpr int32_t ExpectedServerVersion = 100;
    static constexpr int32_t SocketBufferSize = 30000;

    // Time-outs and the reconnect pause in milliseconds.
    TReplicationTcpClient(const std::string& clientName, uint32_t waitForDataTimeOut, uint32_t readTimeOut,
                          uint32_t writeTimeOut, int32_t maxReconnectAttempts, uint32_t waitForReconnectTime);

    // The values of every background replication and server-list request of the main program:
    // five minutes for the first byte of an answer, one minute of silence within a transfer,
    // five reconnect attempts 30 seconds apart.
    static std::unique_ptr<TReplicationTcpClient> CreateForReplication();

    bool IsConnected() override;
    // Name when set, else "<host>-<port>".
    std::string GetName() override;
    void Connect() override;
    void Disconnect() override;

    std::string GetHost() const { return TcpClient().Host; }
    void SetHost(const std::string& host) { TcpClient().Host = host; }
    int GetPort() const { return TcpClient().Port; }
    void SetPort(int port) { TcpClient().Port = port; }
    // TLS settings, message-loop use and limits live on the TCP client.
    THvxTcpObjectsClient& TcpClient() const;
};

}  // namespace orbenta
