// Reading the files of externally stored images, and changing them together with the database
// operation they belong to.
//
// An operation records its file changes in a TImageFileChanges while its transaction is open.
// New contents are written at once, complete, to a pending file beside their target, so that a
// full disk or a refused folder fails the operation before its commit; moves are checked then
// too. Only after the commit does Apply put the pending files in place (renamed over the old
// file: a reader sees the old content or the new, never a part), move and remove files. An
// operation that fails never calls Apply: the destructor removes the pending files and the old
// files stay as they were.
//
// A writer that dies between the commit and the last file step would leave a row whose file is
// still pending. So, once given the images root (SetJournal), the changes keep a journal of their
// writer (storage/common/ImageFileJournal.h): the pending files as they are written, the other
// steps and the transaction's commit token just before the commit. What a dead writer left is
// finished or removed at the next open (FinishDeadWriters) and before the next write into a
// patient folder: a pending file a committed row needs is put in place, one nothing needs is
// removed, and a committed remove, rename or move is carried out; a live writer's files (its
// journal still locked) are left alone.
//
// The files hold the blob bytes of the image record exactly, with no header of their own. They
// lie in a folder other workstations write too: they are read without following a link, must be
// regular files and at most as large as a record's block can be. One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/records/DbImage2D.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// The file's bytes as a new movable block in Blob (Handle and Size; Kind and Format untouched):
// true; false for a missing file (Blob untouched). Another failure raises EObDbException "Cannot
// read image file %s: <system message>".
bool LoadImageFile(const std::string& FileName, TDbImageBlob& Blob);

// The file as Image's block of kind Kind with Format: true. A missing file is logged ("Image file
// does not exist: " and its name, in the database log) and leaves Image as it was: false.
bool LoadImageFileInto(TDbImage2D& Image, const std::string& FileName, uint8_t Kind, int32_t Format);

// The replication checksum (ReplicationImageChecksum) of the file's first bytes; 0 for a missing
// or empty file. A file that cannot be read raises as LoadImageFile does.
uint32_t ReplicationChecksumOfFile(const std::string& FileName);

// What the failure of a write says: an insert "Failed saving image file %s" with two line breaks
// and the system message, an update "Unexpected: Error writing image to file:" with the system
// message and the file name.
enum class TImageWriteKind { Insert, Update };

// What the finishing of a dead writer's files asks the database; each question sees what was
// committed when it is asked. A question that raises leaves that writer's files for a later try.
struct TImageFileRows {
    // Whether a committed row names the final file Target (a row marked deleted too).
    std::function<bool(const std::string& Target)> NamesFile;
    // Whether Row (the key a put was given) is still as the transaction of Token left it, i.e. that
    // transaction committed and nothing changed the row since.
    std::function<bool(const std::string& Token, const std::string& Row)> LeftBy;
    // Asked in the transaction just before its outermost commit: what names it for LeftBy.
    std::function<std::string()> CommitToken;
};

class TImageFileChanges {
public:
    TImageFileChanges() = default;
    TImageFileChanges(const TImageFileChanges&) = delete;
    TImageFileChanges& operator=(const TImageFileChanges&) = delete;
    // Removes the pending files Apply did not put in place.
    ~TImageFileChanges();

    // A blob with a block: its bytes (BlobByteCount) go to a pending file now, the folder made
    // with its parents when missing ("Cannot create images folder '%s'" with two line breaks and
    // the system message), with FileTime (local time) as the file's modification time when given;
    // a block that does not lock raises "Cannot get memory pointer of image", a failed write the
    // message of Kind. A blob without a block or bytes: FileName is removed at Apply.
    // Row: the key of the row the file belongs to, for the journal (see TImageFileRows::LeftBy).
    // The first write into a folder in a transaction first finishes what dead writers left there.
    void Write(const std::string& FileName, const TDbImageBlob& Blob, std::optional<TDateTime> FileTime,
               TImageWriteKind Kind, const std::string& Row = {});
    // FileName is removed at Apply, when it exists.
    void Remove(const std::string& FileName);
    // The file From, when it exists, is renamed To at Apply.
    void Rename(const std::string& From, const std::string& To);
    // The file From, when it exists, moves to To at Apply, To's folder made when missing. A file
    // at To raises "Cannot move image file to %s " with two line breaks and "Destination file
    // exists": now, and at Apply when one came meanwhile (it is never replaced); a failed move
    // raises "Error moving image file to %s: " with the system message at Apply.
    void Move(const std::string& From, const std::string& To);
    // At Apply, when the folders differ and From exists: To is made when missing and every file
    // of From moves into it, replacing a file of the same name; a file that cannot move is
    // logged and left.
    void MoveFolderFiles(const std::string& FromFolder, const std::string& ToFolder);
    // Folder with every file below it is removed at Apply, when it exists.
    void RemoveFolderTree(const std::string& Folder);

    // Carries the steps out in their order. A failed step does not stop the later ones; the first
    // failure is raised (EObDbException) once all were tried. Afterwards the changes are empty.
    void Apply();
    // Forgets the steps and removes the pending files: the old files stay as they were.
    void Discard() noexcept;
    // For a commit whose outcome is not known (its answer was lost): the files are left where
    // either outcome looks for them. New files are put in place, a renamed or moved file gets its
    // new name as a second link beside the old one, and nothing is removed; what cannot be done
    // is logged. Afterwards the changes are empty.
    void ApplyKeepingOld() noexcept;

    // The images root, whose journals folder holds the journal of a transaction that writes files,
    // and the database's answers for finishing dead writers' files. Without them no journal is kept
    // and pending files carry no writer (as an older release wrote them). Only between
    // transactions.
    void SetJournal(const std::string& Root, TImageFileRows Rows);
    // Finishes or removes what every dead writer of the root's journals left; what fails is
    // logged and left for a later try.
    void FinishDeadWriters() noexcept;

    // A test's hook, called with -1 once the journal is complete just before the outermost commit,
    // 0 right after it and N after the N-th step carried out: a test ends the process there.
    static void SetStepHook(std::function<void(int32_t Step)> Hook);

    // For a connection whose file changes follow its outermost transaction level. Commit ends a
    // level; when it ended the outermost one (Depth answers 0 afterwards) the changes are applied.
    // A commit that fails there leaves the files where either outcome looks for them
    // (ApplyKeepingOld): its answer may have been lost. The failure passes on.
    void CommitLevel(const std::function<void()>& Commit, const std::function<int32_t()>& Depth);
    // Rollback ends a level; the outermost level's rollback discards the changes, failed or not.
    void RollbackLevel(const std::function<void()>& Rollback, const std::function<int32_t()>& Depth);

private:
    enum class TStepKind { PutInPlace, Remove, Rename, Move, MoveFolderFiles, RemoveFolderTree };
    struct TStep {
        TStepKind Kind;
        std::string From;  // the pending file for PutInPlace
        std::string To;
    };

    // Whether a journal is kept (SetJournal gave a root and the database's answers).
    bool Journaled() const;
    // The name of a new pending file for Target.
    std::string NewPendingName(const std::string& Target);
    // Opens and locks a journal for the transaction under way when there is none yet; raises when
    // it cannot.
    void StartJournal();
    // Appends Record to the journal; with Sync it is on disk before this returns.
    void AppendJournal(const std::string& Record, bool Sync);
    // Removes the journal: the transaction's files are done with.
    void EndJournal() noexcept;
    // Finishes what dead writers left in Folder.
    void FinishDeadWritersIn(const std::string& Folder) noexcept;

    std::vector<TStep> steps_;
    std::string root_;                  // of the journal; empty: none kept
    TImageFileRows rows_;
    std::string writerID_;              // of the open journal
    int journalFd_ = -1;                // the open, locked journal of the transaction; -1: none
    uint64_t sequence_ = 0;             // of the last pending name
    std::vector<std::string> finishedFolders_;  // in the transaction under way
};

}  // namespace orbenta
