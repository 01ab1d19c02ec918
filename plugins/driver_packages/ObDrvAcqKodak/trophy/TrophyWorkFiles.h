// The files and folders the Trophy driver shares with the vendor's library: all of them lie in
// the user's private temporary folder. A work folder is made by us and marked, and only a marked
// folder is ever emptied (never through a link); files are written with mode 0600 and neither
// written nor read through a link. Paths the library reports back count only when they name a
// regular file (or a folder) inside the folder it was given.
#pragma once

#include <optional>
#include <string>

namespace orbenta::ObDrvAcqKodak {

inline constexpr const char* TrophyImageFolderName = "TrophyAcq";
inline constexpr const char* TrophyReconstructionFolderName = "TrophyReconstruction";
inline constexpr const char* TrophyInputFileName = "Input.xml";
inline constexpr const char* TrophyOutputFileName = "Output.xml";
// The mark of a work folder that the driver made, so that emptying it removes only our files.
inline constexpr const char* TrophyWorkFolderMark = ".orbenta-work-folder";

// Name in the user's private temporary folder.
std::string TrophyTempPath(const std::string& Name);

// Makes Folder (with its missing parents) as a fresh marked work folder, or empties it when it is
// one already. Raises Exception "Error creating directory "<folder>": <reason>" otherwise.
void PrepareTrophyWorkFolder(const std::string& Folder);

// Writes Text to Path (mode 0600, replacing a file, never a link); false with Error otherwise.
bool WritePrivateFile(const std::string& Path, const std::string& Text, std::string& Error);
// The file's text, or none when it is missing, a link or unreadable.
std::optional<std::string> ReadPrivateFile(const std::string& Path);

// Whether Path is a regular file (not a link) whose real place lies inside Folder.
bool IsRegularFileInside(const std::string& Path, const std::string& Folder);
// Whether Path is a folder (not a link) whose real place is Folder or lies inside it.
bool IsFolderInside(const std::string& Path, const std::string& Folder);

}  // namespace orbenta::ObDrvAcqKodak
