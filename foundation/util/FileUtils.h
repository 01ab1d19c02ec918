// File and folder helpers: sizes, access probes, unique names, path tests and clearing folders.
//
// Paths use "/"; a "\" in a stored path counts as a delimiter too where noted. Folder trees are
// walked without following symbolic links: a link inside a tree is removed as a link, and
// whatever it points to is left alone.
#pragma once

#include <ctime>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// The size of a regular file that can be opened for reading; -1 otherwise (a FIFO is not waited
// for).
int64_t FileSizeByName(const std::string& FileName);

// Whether the file can be opened for reading and writing (it is closed again at once).
bool CanOpenFileReadWrite(const std::string& FileName);

// Base + "." + Ext, or, while an entry of that name exists, Base + " (n)." + Ext with n = 1, 2 ...
void UniqueFileNameVariant(const std::string& Base, const std::string& Ext, std::string& Name);

// A new file in the user's private temp folder (TSystemFolder::Temp) named Prefix + four random
// decimal digits + Ext, the name lower-cased. The file is created empty (mode 0600) so that the
// name is the caller's; callers write to it or replace it.
std::string GetUniqueTempFileName(const std::string& Prefix, const std::string& Ext);

// The number of path delimiters ("\" and "/") in Text.
int32_t CountPathDelimiters(std::string_view Text);

// Whether Path names a network location: a UNC form ("\\server\..." or "//server/...") or a
// path on a network file system (NFS, SMB/CIFS, AFS, Ceph, 9P ...). False for texts shorter
// than 2.
bool IsNetworkPath(const std::string& Path);

// The folder of FileName (with a trailing delimiter) and the name the file manager shows for the
// file, which here is its own name; FileName unchanged when the file does not exist.
std::string GetShellDisplayPath(const std::string& FileName);

// Deletes what Folder holds (files; subfolders too when Recursive), giving entries that stand in
// the way their owner's write permission first. Never touches the file system root (also when
// named through a link or "..") or a share root given in UNC form ("//server/share"), and returns
// true for them and for an empty Folder.
// Stops at the first failure and returns false then.
bool DeleteDirContents(const std::string& Folder, bool Recursive);

// Deletes everything below Folder and Folder itself, depth first, stopping with false at the
// first entry that cannot be deleted; permissions are not changed. A symbolic link given as
// Folder is removed as a link. The file system root is refused (false), however it is named.
bool DeleteDirRecursive(const std::string& Folder);

// Appends the names in the open folder FolderFd, without "." and "..", to Names; false when the
// folder cannot be read. FolderFd keeps its position.
bool ListFolderAt(int FolderFd, std::vector<std::string>& Names);
// The same, each name handed to Each as it is read (valid during the call only), so that a caller
// that looks at every entry does so while the folder's entry is fresh.
bool ForEachNameAt(int FolderFd, const std::function<void(std::string_view Name)>& Each);

// Whether the open folder is the file system root, however it was named (a link to "/", "a/..").
bool IsFileSystemRoot(int FolderFd);

// The kind of media file a name has by its extension (in any case): 1 ".wav", 2 ".mov", 3 ".avi",
// else 0.
int32_t MediaFileKind(std::string_view Name);

// File times as local TDateTime values and back (to the millisecond).
TDateTime FileTimeToDateTime(const timespec& Time);
timespec DateTimeToFileTime(TDateTime Value);

}  // namespace orbenta
