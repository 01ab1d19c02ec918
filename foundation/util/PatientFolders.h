// The folder of a patient's files in a data folder: the one rule by which every part of the
// program (the file database, the video and sound files, a patient merge) names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbenta {

// The folder of a patient: DataFolder/<clinic>/<patient folder name>, the folder name being the
// patient's database key as text (TPatientData::GetPatientIDText); empty when the data folder or
// the name is empty or the name is not a plain file name.
std::string PatientFolderOf(const std::string& DataFolder, int32_t ClinicId, const std::string& PatientFolderName);

// A name without a folder part that names a file in the folder: not empty, no '/', not "." or "..".
bool IsPlainFileName(std::string_view Name);

}  // namespace orbenta
