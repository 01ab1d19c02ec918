// What the Kodak CT driver reads from files it did not write: the folder list the reconstruction
// service answers and the first entry of a packed recording.
#pragma once

#include <string>
#include <vector>

namespace orbenta::CtPlugin {

// The folders of a ";"-separated list, each trimmed of blanks and of a trailing "/"; empty
// parts are dropped.
std::vector<std::string> SplitResultFolders(const std::string& List);

// The name of the first entry of the zip archive ZipName; empty when it cannot be read or holds
// no entry.
std::string FirstArchiveEntryName(const std::string& ZipName);

// Whether a recording's representative file is a surface model ("model.dcm" or "restore.dcm",
// letter case ignored), which opens in the model viewer.
bool IsSurfaceModelFile(const std::string& FileName);

}  // namespace orbenta::CtPlugin
