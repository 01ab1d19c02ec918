/*
 * Keeps, under one mutex, which patient each client connection is working on. A request first
 * looks for an entry with the same clinic and patient, is refused or takes that entry over, and
 * then writes the patient into its own connection's entry. A refusal throws before anything is
 * changed, so the refused connection keeps the patient it held.
 */
#include "replication/server/PatientLockList.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void TPatientLastCmdInfoList::CheckPatientLock(const TConnectionProtocol* connection, const std::string& session,
                                               const std::string& dentistId, const std::string& patientKey,
                                               const std::string& callName)
{
    std::lock_guard lock(mutex_);
    const auto holder = std::find_if(entries_.begin(), entries_.end(), [&](const TPatientLastCmdInfo& e) {
        return e.DentistID == dentistId && e.PatientKey == patientKey;
    });
    if (holder != entries_.end() && holder->Connection != connection) {
        if (session.empty() || holder->Session != session)
            throw Exception(Format("This patient (%s) is already being replicated by another user", patientKey));
        // The same client again: its old connection is gone, whether the server noticed or not.
        entries_.erase(holder);
    }
    // Searched only after the erase above, which invalidates iterators into the vector. A
    // connection that held patient A and now asks for B has its entry overwritten, which frees A.
    auto own = std::find_if(entries_.begin(), entries_.end(),
                            [&](const TPatientLastCmdInfo& e) { return e.Connection == connection; });
    if (own == entries_.end()) own = entries_.insert(entries_.end(), TPatientLastCmdInfo{{}, {}, {}, connection, {}});
    own->Session = session;
    own->DentistID = dentistId;
    own->PatientKey = patientKey;
    own->LastCmd = callName;
}

void TPatientLastCmdInfoList::RemoveConnection(const TConnectionProtocol* connection)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const TPatientLastCmdInfo& e) { return e.Connection == connection; });
}

}  // namespace orbenta
