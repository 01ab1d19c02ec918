// The patient lock of the replication server: each client connection holds the last patient it
// touched, so that two clients never replicate the same patient at once. The lock moves with the
// connection's next patient and goes with the connection; there is no time-out. A client that
// lost its connection (half-open: the server may not notice for a minute) and comes back with the
// same session takes the lock of its old connection over.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace orbenta {

class TConnectionProtocol;

// The patient a connection touched last.
struct TPatientLastCmdInfo {
    std::string DentistID;
    std::string PatientKey;
    // The call that took the lock, for diagnosis only.
    std::string LastCmd;
    const TConnectionProtocol* Connection = nullptr;
    // The client's session (TConnectionProtocolServer::ClientSessionID); empty: none.
    std::string Session;
};

// One process-wide list, at most one entry per connection; every operation is guarded.
class TPatientLastCmdInfoList {
public:
    // Raises "This patient (%s) is already being replicated by another user" (the key) when
    // another connection holds the patient (texts compared exactly) of another or no session;
    // else this connection's entry takes the patient, and an older connection of the same session
    // loses its lock.
    void CheckPatientLock(const TConnectionProtocol* connection, const std::string& session,
                          const std::string& dentistId, const std::string& patientKey, const std::string& callName);
    // Releases the connection's patient.
    void RemoveConnection(const TConnectionProtocol* connection);

private:
    mutable std::mutex mutex_;
    std::vector<TPatientLastCmdInfo> entries_;
};

}  // namespace orbenta
