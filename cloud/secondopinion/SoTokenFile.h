// The access-token file that every workstation of a practice shares ("SoAt.json" in the shared
// Config folder): read under a shared lock and written under an exclusive one, so that two
// workstations never see half a token. A file another holder keeps locked is tried again every
// 250 ms until 5 s have passed since the first attempt.
//
// The folder is shared by the practice's users: the file is opened without following links, must
// be a regular file of at most 64 KiB, and is made readable and writable by the practice's group
// only (0660). Thread-safe.
#pragma once

#include <string>

namespace orbenta {

inline constexpr const char* SoTokenFileName = "SoAt.json";

// The whole file; false when it is missing, cannot be opened or read, or stays locked.
bool ReadSoTokenFile(const std::string& FileName, std::string& Text);
// Creates or overwrites the file with Text; false when it cannot be opened or stays locked.
bool WriteSoTokenFile(const std::string& FileName, const std::string& Text);

}  // namespace orbenta
