/*
 * Checks and completes the metadata of an image post and writes it as one JSON object. ToJson runs
 * Validate first, and Validate stores its completions in the object itself, so neither is a pure
 * read and both can throw.
 */
#include "cloud/secondopinion/SoPostImageParameters.h"

#include <algorithm>
#include <array>

#include "cloud/documents/Iso8601DateTime.h"
#include "cloud/documents/JsonObject.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

void CheckPostParameter(bool Ok, const std::string& Problem)
{
    if (!Ok) throw Exception(Problem);
}

// Only the value is escaped, so Key must be text that needs no escaping.
std::string PostImagePair(const char* Key, const std::string& Value)
{
    return std::string("\"") + Key + "\": " + JsonQuoted(Value);
}

}  // namespace

void TSoPostImageParameters::SetExtension(const std::string& Value)
{
    if (Value == extension_) return;
    // ".png" is stored as "png". A lone "." becomes empty, which Validate reports as not set.
    extension_ = !Value.empty() && Value.front() == '.' ? Value.substr(1) : Value;
}

void TSoPostImageParameters::Validate()
{
    try {
        if (RequestId.empty()) RequestId = LowerCase(NewGuidStr(true, true));
        CheckPostParameter(!OrganizationId.empty(), "Organization ID is not set");
        CheckPostParameter(!OfficeId.empty(), "Office ID is not set");
        CheckPostParameter(!PatientId.empty(), "Patient ID is not set");
        // The fallback comes before the check, so the study date is reported missing only when the
        // acquisition date is 0 as well.
        if (StudyDate == 0) StudyDate = AcquisitionDate;
        CheckPostParameter(StudyDate != 0, "Study date is not set");
        CheckPostParameter(!extension_.empty(), "image file extension not set");
        // Lower-cased before the lookup, which compares exactly: "PNG" passes, while "jpeg" is not
        // in the list and is refused.
        extension_ = LowerCase(extension_);
        static const std::array<const char*, 6> supported = {"dic", "dcm", "tiff", "bmp", "png", "jpg"};
        CheckPostParameter(std::find(supported.begin(), supported.end(), extension_) != supported.end(),
                           "image file extension '" + extension_ + "' not supported");
    } catch (const Exception& e) {
        throw Exception("Error validating Zezora Vidiviv upload parameters: " + e.Message);
    }
}

std::string TSoPostImageParameters::ToJson()
{
    // A request identifier created here is kept, so a second call writes the same one.
    Validate();
    std::string json = "{ " + PostImagePair("request_id", RequestId) + ",  " +
                       PostImagePair("organization_id", OrganizationId) + ", " + PostImagePair("office_id", OfficeId) +
                       ",  " + PostImagePair("patient_id", PatientId) + ",  " +
                       PostImagePair("study_date", FormatDateTime("yyyy-mm-dd", StudyDate)) + ",  " +
                       PostImagePair("extension", extension_);
    // Optional pairs bring their own leading comma, so any combination of them joins correctly.
    if (!PatientName.empty()) json += "," + PostImagePair("patient_name", PatientName);
    if (PatientBirthDate != 0) json += "," + PostImagePair("patient_dob", FormatDateTime("yyyy-mm-dd", PatientBirthDate));
    if (AcquisitionDate != 0) {
        TIso8601DateTime acquired;
        acquired.SetDateTime(AcquisitionDate, false);
        json += "," + PostImagePair("acquisition_date", acquired.ToIso8601());
    }
    return json + "}";
}

}  // namespace orbenta
