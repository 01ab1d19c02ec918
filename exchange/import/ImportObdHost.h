// What the transport import wizard needs of the main window: its storage, the current clinic and
// patient, switching between them and storing an image as it arrived. The main window implements
// it; the wizard sees nothing else of the window. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TDbConnection;
class TDentistData;
class TPatientData;
class TPhotoData;

class IImportObdHost {
public:
    virtual ~IImportObdHost() = default;

    // The open storage; none before the database is open.
    virtual TDbConnection* Storage() = 0;
    virtual TDentistData& CurrentClinic() = 0;
    virtual bool IsPatientOpen() const = 0;
    // The open patient's record (empty while none is open).
    virtual TPatientData& CurrentPatient() = 0;
    // ClinicId 0: the workstation's configured clinic. Force: also when it is current already.
    virtual bool GotoDentist(int32_t ClinicId, bool Force) = 0;
    // Closes the open patient and opens PatientId of the current clinic.
    virtual bool OpenPatient(const std::string& PatientId) = 0;
    virtual bool SavePatientRecord() = 0;
    // Stores the image data of stored kind Kind unchanged (no recompression) as a new image of the
    // open patient. On success the store owns both (Photo and Data become empty); on failure both
    // stay the caller's.
    virtual bool InsertTransportedPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Data, size_t Size,
                                        int32_t Kind) = 0;
};

}  // namespace orbenta
