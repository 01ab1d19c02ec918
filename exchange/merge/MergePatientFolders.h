// The folders a merge works on: a patient's folder in the file database is named after its
// database key, as everywhere in the program; every name is checked before it becomes a path.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The suffix of a source folder while its patient is locked for a merge.
inline constexpr const char* MergeLockedFolderSuffix = "_merge";

// Whether the ID may name a folder: not empty, not "." or "..", no path separator ("/" or "\")
// and no control character, before and after MakeFileNameSafe.
bool IsValidMergePatientId(const std::string& Id);

// Raises "Invalid patient ID for a merge: '%s'" for an ID IsValidMergePatientId refuses.
void CheckMergePatientId(const std::string& Id);

// The patient folder of the folder name (a patient's database key as text, or its locked name)
// as PatientFolderOf names it: FdbPath/<clinic>/<name>, without a trailing delimiter. Raises as
// CheckMergePatientId, and "Patient folder is not below the clinic folder: %s" when the canonical
// form of the folder (links of existing parts resolved) is not a direct child of the canonical
// clinic folder.
std::string MergePatientFolder(const std::string& FdbPath, int32_t ClinicID, const std::string& FolderName);

// The ID whose folder is a locked one: ID + "_merge".
inline std::string MergeLockedFolderName(const std::string& Id) { return Id + MergeLockedFolderSuffix; }

}  // namespace orbenta
