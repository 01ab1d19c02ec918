// The metadata of one image post to the cloud image-analysis service: checked, completed and
// written as the post's JSON body.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TSoPostImageParameters {
public:
    // Stores Value when it differs, without one leading ".".
    void SetExtension(const std::string& Value);
    const std::string& Extension() const { return extension_; }

    // Gives an empty request identifier a new GUID text (32 hexadecimal digits), takes the
    // acquisition date as the study date when none is set and makes the extension lower case.
    // Raises Exception "Error validating Zezora Vidiviv upload parameters: " and the first
    // problem: "Organization ID is not set", "Office ID is not set", "Patient ID is not set",
    // "Study date is not set", "image file extension not set", "image file extension '<ext>' not
    // supported" (dic, dcm, tiff, bmp, png and jpg are).
    void Validate();
    // After Validate: one line, the six pairs request_id, organization_id, office_id, patient_id,
    // study_date ("yyyy-mm-dd") and extension, then patient_name, patient_dob and acquisition_date
    // (ISO 8601 in UTC) where set. Values are written as JSON strings, escaped, so that no value
    // can end its string early and add members of its own.
    std::string ToJson();

    std::string RequestId;
    std::string OrganizationId;
    std::string OfficeId;
    std::string PatientId;
    std::string PatientName;
    TDateTime PatientBirthDate = 0;  // 0: not set
    TDateTime AcquisitionDate = 0;   // local time
    TDateTime StudyDate = 0;

private:
    std::string extension_;
};

}  // namespace orbenta
