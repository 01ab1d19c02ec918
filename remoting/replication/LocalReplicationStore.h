// The workstation's side of a replication run: what the run reads from and writes to the local
// database, on the storage interfaces of the database's connection. Each operation raises with
// the reason when it fails; the database's thread rule applies (the program's main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/ObImageData.h"
#include "model/records/PatientValues.h"
#include "model/records/ReplicationValues.h"

namespace orbenta {

class TDbConnection;

class TLocalReplicationStore {
public:
    // Keeps db (not owned).
    explicit TLocalReplicationStore(TDbConnection& db);

    // False when the database offers not both replication interfaces.
    static bool SupportsReplication(TDbConnection& db);

    // The patient as this side holds it, found by its link.
    std::unique_ptr<TReplicatePatientInfoExt> GetPatientInfo(int32_t clinicId, const std::string& patientLink);
    // The local patient ID of the link; empty when no patient has it.
    std::string PatientIdOfLink(int32_t clinicId, const std::string& patientLink);
    // Marks the listed images of the patient (found by its link) deleted.
    void DeleteImages(int32_t clinicId, const std::string& patientLink, const std::vector<std::string>& guids);
    // The local image ID of the patient's image with that GUID; empty when there is none.
    std::string FindImage(int32_t clinicId, const std::string& patientId, const std::string& guid);
    // The image with that GUID as image data: its properties, or everything with !propsOnly; its
    // patient ID the link widened to 30 characters, its image ID its version key. Raises "Image
    // with Guid '%s' does not exist".
    std::unique_ptr<TObImageData> LoadImage(int32_t clinicId, const std::string& patientId,
                                            const std::string& patientLink, const std::string& guid, bool propsOnly);
    // Stores the image for the local patient; answers its version number.
    int32_t InsertImage(TObImageData& image, const std::string& patientId);
    // Updates the local image of the image data's GUID (the image data takes its local ID).
    // Raises "Could not find image with Guid %s".
    void UpdateImage(TObImageData& image, int32_t clinicId, const std::string& patientId, bool propsOnly);
    // Stores a new patient; answers the local patient ID the database gave it.
    std::string InsertPatient(IPersistentValues& patient);
    // Updates the patient found by its link.
    void UpdatePatient(IPersistentValues& patient);

private:
    template <class I>
    IntfPtr<I> Require(const char* name);

    TDbConnection& db_;
};

}  // namespace orbenta
