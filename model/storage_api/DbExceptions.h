// The storage layer's exceptions. The controller's retry loop reacts to the first two: a backend
// reports a lost connection or a lock conflict through them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EObDbException, Exception);
// The connection to the database was lost.
OB_DECLARE_EXCEPTION(EDbConnectionError, EObDbException);
// A record or file lock could not be had (a concurrent writer holds it).
OB_DECLARE_EXCEPTION(EObDbLockError, EObDbException);
// A record that must exist is missing.
OB_DECLARE_EXCEPTION(EDbRecordDoesNotExistError, EObDbException);
// Stored image data that does not match the checksum stored with it: the database is damaged (a
// crash of its server, say) and the data may be another image's.
OB_DECLARE_EXCEPTION(EDbImageDataDamaged, EObDbException);

// A failed image write through the storage controller, naming the image.
class EDbImageException : public Exception {
public:
    EDbImageException(std::string Message, int32_t ClinicID, std::string PatientID, std::string ImageID)
        : Exception(std::move(Message)), ClinicID(ClinicID), PatientID(std::move(PatientID)), ImageID(std::move(ImageID))
    {
    }
    const char* ClassName() const noexcept override { return "EDbImageException"; }

    int32_t ClinicID;
    std::string PatientID;
    std::string ImageID;
};

}  // namespace orbenta
