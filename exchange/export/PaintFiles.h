// The files handed to a paint program: "Patient.ini" for the patient and, per image, its bitmap
// and an ini file of the same name, in the paint folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbenta {

class TPatientData;
class TPhotoData;

// The paint folder of the setting, ending in "/". The setting's Windows default (a drive letter
// path such as "c:\temp") and an empty one mean the user's private folder of handed-over files,
// "paint" in the user's private temporary folder.
std::string PaintFolderOf(const std::string& Setting);

// Section "Patient": Id (the link ID), FirstName, LastName, BirthDate ("dd-mm-yyyy", empty when
// unknown) and Gender. Other content of an existing file is kept. Raises on a write failure.
void WritePatientInfoIni(const std::string& Path, const TPatientData& Patient);
// Section "Image": Id (the image ID without its key padding), FdiPosition (the tooth codes),
// CreateDate ("dd-mm-yyyy"), Status (the status index) and Doctor. As above.
void WriteImageInfoIni(const std::string& Path, const TPhotoData& Photo);

// The name of an image's files in the paint folder without extension: its ID without padding.
std::string PaintFileStem(const TPhotoData& Photo);

// The patient files were handed over for: its clinic, its database key and its caption.
struct TPaintFilePatient {
    int32_t ClinicId = 0;
    std::string PatientId;
    std::string Caption;
    bool IsPatient(const TPatientData& Patient) const;
};
// Marks the files (full paths) as handed over for Patient. The marks lie in the user's private
// temporary folder ("PaintHandOver.ini"), not in the paint folder, which stays the paint
// program's. Raises on a write failure.
void MarkPaintFiles(const std::vector<std::string>& Files, const TPaintFilePatient& Patient);
// The patient the file was handed over for; none for a file never handed over (one the paint
// program made, say).
std::optional<TPaintFilePatient> PaintFilePatient(const std::string& File);

}  // namespace orbenta
