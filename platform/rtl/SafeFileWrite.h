// Writing a whole file so that nothing is lost on a failure: the new content goes to a temporary
// file beside the target, is flushed to disk and renamed over the target only when complete.
// Readers and a crash see the old file or the new one, never a part; a failure leaves the old file
// as it was and no temporary file. The name itself is replaced: a symbolic link in its place is
// replaced by the new file, never followed (in a folder others may write, a link could name any
// file of ours). The new file belongs to the writer and gets the permissions the umask leaves, or
// 0660 in a folder shared by its group (see SharedFileMode); a replaced file's permissions can
// only narrow that (a secret kept 0600 stays so), never widen it, and its owner is never copied:
// another user may have put that file there.
// One exception: in a sticky group-shared folder a file another user made cannot be replaced
// (only its owner may), so the finished content is written into that file itself, under an
// exclusive lock; there a reader may see a part, and a failure while writing loses the old content.
//
// Also here: how files in folders other users may write are opened for reading, and the modes
// of new files in folders a practice group shares.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orbenta {

class TStream;

// True for a folder the users of a practice share: writable by its group and setgid, so that the
// files made in it take the folder's group.
bool IsGroupSharedFolder(const std::string& Folder);

// The mode for a new file in Folder: 0660 in a group-shared folder (the others of the group may
// read, update and replace it, the rest of the machine nothing), else 0 (leave it to the umask).
mode_t SharedFileMode(const std::string& Folder);

// The mode of a folder the program makes in a group-shared folder: group-shared (setgid, open to
// the group) and sticky, so that the users of the group share it but none can delete or replace
// what another made in it.
inline constexpr mode_t SharedSubfolderMode = 03770;

// Creates Folder with its missing parents; a folder made inside a group-shared folder is made
// SharedSubfolderMode, so the whole tree stays open to the group. 0, or the errno of the step
// that failed (ENOTDIR when a file stands in the way).
int MakeFolders(const std::string& Folder);

// Gives a file just created by this process at FileName the mode its folder asks for
// (SharedFileMode); nothing in other folders. 0, or the errno of fchmod.
int ShareNewFileWithFolderGroup(int Fd, const std::string& FileName);

// Makes sure a file that will hold a secret is open to nobody but its owner (0600) or, in a
// group-shared folder, to its group (0660), whatever the umask: creates it empty with that mode
// when missing (never through a link) and takes away the access of others from an existing one.
// Later safe writes keep that mode. 0, or the errno of the failed step.
int PrepareSecretFile(const std::string& FileName);

// Opens a file that another user may have put in place for reading: a symbolic link is refused
// (ELOOP), a FIFO or device neither blocks nor is read (EINVAL: only regular files), and a file
// over MaxBytes is refused (EFBIG). The descriptor (close-on-exec), or -1 with Error set (ENOENT
// for a missing file).
int OpenRegularFileForReading(const std::string& FileName, int64_t MaxBytes, int& Error);
// The same for the entry Name of the open folder Folder (AT_FDCWD: a path as above), so that a
// folder renamed or replaced meanwhile does not change which folder the file comes from.
int OpenRegularFileForReadingAt(int Folder, const std::string& Name, int64_t MaxBytes, int& Error);

// Reads the open file Fd from its position to its end into Content (replaced), at most MaxBytes:
// 0, EFBIG for a longer file, or the errno of the failed read.
int ReadAllBytes(int Fd, int64_t MaxBytes, std::string& Content);

// True when a user other than this process's and root may change the open file: it belongs to
// another user, or its group or everyone may write it. Settings and secrets that decide what a
// program does or proves are refused then.
bool OthersMayChangeFile(int Fd);

// Fills the new file through its open descriptor: 0, or the errno of the step that failed.
using TFileFiller = std::function<int(int Fd)>;

// Writes all Count bytes to Fd, repeating interrupted and partial writes: 0, or the errno of the
// failure.
int WriteAllBytes(int Fd, const void* Data, size_t Count);

// False with Error set to the errno of the step that failed (the filler's included). An exception
// the filler raises removes the temporary file and passes on unchanged.
bool TryWriteFileSafely(const std::string& FileName, const TFileFiller& Fill, int& Error);
// The same for the entry Name (no "/") of the open folder Folder: the temporary file, the rename
// and the folder's kind all come from that descriptor, so a folder renamed or replaced by a link
// meanwhile does not change where the file goes.
bool TryWriteFileSafelyAt(int Folder, const std::string& Name, const TFileFiller& Fill, int& Error);

// The same for a finished content. A failed step raises EFCreateError
// ("Cannot create file "<FileName>". <reason>").
void WriteFileSafely(const std::string& FileName, std::string_view Content);

// Fill writes the content to a buffered, write-only stream that cannot seek; a failed write raises
// EWriteError from the stream, and whatever Fill raises passes on unchanged. A failed step of the
// file itself raises EFCreateError as above.
void WriteFileSafely(const std::string& FileName, const std::function<void(TStream&)>& Fill);

}  // namespace orbenta
