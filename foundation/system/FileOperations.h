// File operations that do not give up at the first refusal, and copying, moving and deleting whole
// folder trees.
//
// Files of the system often lie on a shared server folder that other workstations, virus
// scanners and backup programs touch for a moment. Every retrying operation tries seven times,
// 100 ms apart, makes a read-only target writable on the way, and then asks the user (a Yes/No
// box through the message dialog provider) whether to try again; it returns false only after the
// user said No and never raises.
//
// Read-only here means that the entry's owner may not write it; making it writable ("archive
// alone") gives the owner write permission (and, for a folder, read and search permission too).
// Folder trees are walked through open folders (openat, O_NOFOLLOW): a symbolic link inside a
// tree is deleted, copied or moved as a link and never followed, so nothing outside the tree is
// touched. Main thread only (the questions and the progress form are user interface).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orbenta {

// Whether the entry's owner may not write it; a symbolic link itself never is (it has no
// permissions of its own), nor is a missing entry.
bool PathIsReadOnly(const std::string& Path);
// Gives the owner write permission (a folder also read and search permission) to the entry itself,
// through a descriptor of it: 0, ELOOP for a symbolic link (never followed), or the errno of the
// failure.
int MakePathWritable(const std::string& Path);

// Copies Source over Target (replacing it whole: a temporary file beside it is renamed over it, so
// a failure leaves the old target) with Source's permissions and modification time, the target
// then writable by its owner. Question: "Error copying "%s" to "%s":%s %s".
bool CopyFileRetry(const std::string& Source, const std::string& Target);
// Deletes an existing Target first (once, without retrying), then moves Source there (copying and
// deleting across file systems). Question: "Error moving "%s" to "%s":%s %s". A file or folder
// moved onto itself (the same entry, however its name is spelled) stays as it is: true.
bool MoveFileRetry(const std::string& Source, const std::string& Target);
// True at once when FileName does not exist. Question: the language text 5002 with the file name
// ("Error deleting "%s"" without language tables), ":", two CR LF pairs, a blank, the system text.
bool DeleteFileRetry(const std::string& FileName);
// True at once when Folder does not exist. Question: "Error removing directory "%s":%s %s" with
// the caption "error".
bool RemoveDirRetry(const std::string& Folder);

// Whether a file name matches a mask of "*" and "?" (letter case ignored; "*.*" matches every
// name, also one without a ".").
bool MatchesFileMask(std::string_view Name, std::string_view Mask);

// Deletes the files of Folder that match Mask; with Recursive also in the subfolders whose names
// match Mask, removing those subfolders when Mask is "*.*". A subfolder that its owner may not
// write is made writable first. False at the first entry that cannot be deleted (also inside a
// subfolder) or for the file system root; true otherwise, also when nothing matched.
bool DeleteFilesInDir(const std::string& Folder, const std::string& Mask, bool Recursive);
// DeleteFilesInDir(Folder, "*.*", true), then RemoveDirRetry(Folder).
bool DeleteDirTree(const std::string& Folder);

// Shows the file being copied; the copy-files form (TCopyFilesDlg) implements it.
class TCopyFilesProgress {
public:
    virtual ~TCopyFilesProgress() = default;
    virtual void ShowFiles(const std::string& Source, const std::string& Target) = 0;
};

// Creates the progress form CopyDirTree shows; a GUI program installs one (foundation/ui). Without
// one no progress is shown. Returns the factory installed before.
using TCopyFilesDlgFactory = std::function<std::unique_ptr<TCopyFilesProgress>()>;
TCopyFilesDlgFactory SetCopyFilesDlgFactory(TCopyFilesDlgFactory Factory);

// Copy modes of CopyDirTree, per file: 0 (and any value above 3) always; 1 only when the target
// does not exist; 2 and 3 compare the file versions of "dll", "exe" and "ocx" files (copy when
// the source is newer, or newer or equal) and copy every other file. Executables here carry no
// version resource, and a file whose version cannot be read is copied, so modes 2 and 3 copy
// every file.
inline constexpr int32_t CopyModeAlways = 0;
inline constexpr int32_t CopyModeIfMissing = 1;
inline constexpr int32_t CopyModeIfNewerVersion = 2;
inline constexpr int32_t CopyModeIfSameOrNewerVersion = 3;

// Copies the files of SourceFolder that match Mask into TargetFolder (with the subfolders whose
// names match Mask when Recursive). A missing source folder shows "Error copying "%s\%s" to "%s":
// Source directory "%s" does not exist"" with ShowTaskModalError and gives false. ShowProgress
// shows the copy-files form while it works.
bool CopyDirTree(const std::string& SourceFolder, const std::string& Mask, const std::string& TargetFolder,
                 bool ShowProgress, bool Recursive, int32_t Mode);
// Creates TargetFolder with its parents ("Error moving files "%s\%s" to "%s". Could not create
// directory "%s"" or "Error copying files ..." with ShowTaskModalError and false when that
// fails), then copies (or moves) each matching file by Mode, showing each in ProgressForm when
// given, and recurses into the matching subfolders. False at the first failure.
bool CopyMoveFiles(const std::string& SourceFolder, const std::string& TargetFolder, const std::string& Mask,
                   TCopyFilesProgress* ProgressForm, bool Move, bool Recursive, int32_t Mode);

}  // namespace orbenta
