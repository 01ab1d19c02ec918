// What the analysis dialogs need of the program: the open patient, the analysed image's record,
// its stored picture as JPEG, and storing the result picture as a new image of the patient.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orbenta {

class TPatientData;
class TPhotoData;

class IRovuduzeLinkHost {
public:
    virtual ~IRovuduzeLinkHost() = default;
    // Valid while the link form is open.
    virtual const TPatientData& Patient() const = 0;
    virtual const TPhotoData& Photo() const = 0;
    // The stored image without filters as JPEG bytes; none when it does not load (the reason was
    // shown).
    virtual std::optional<std::string> LoadJpeg() = 0;
    // Stores Jpeg as a new image of the patient with Record. True when stored: the record then
    // belongs to the patient's list (Record becomes empty); false after an error box.
    virtual bool StoreResultImage(std::unique_ptr<TPhotoData>& Record, const std::string& Jpeg) = 0;
};

}  // namespace orbenta
