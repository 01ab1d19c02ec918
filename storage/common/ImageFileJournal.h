// The journal a writer of externally stored image files keeps, so that the next writer can finish
// or undo what it left when it died between its commit and the last file step.
//
// Each writer has a journal file of its own in the journals folder below the images root, named
// after its writer ID, and holds an exclusive lock (flock) on it for as long as it lives: a
// journal that can be locked belongs to a dead writer. Its pending files carry the writer ID in
// their names (see PendingFileName), so a pending file of a dead writer is known by its name.
//
// The journal lies in a folder other workstations write: it is read as outside input, and every
// name in it must lie below the images root and name an image file (or, for a put, its pending
// file of the journal's writer), or the record is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

// The folder of the journals below the images root.
std::string ImageJournalFolder(const std::string& Root);
// "<journals folder>/<writer ID>.journal".
std::string ImageJournalFile(const std::string& Root, const std::string& WriterID);

// "<Target>.pending-<WriterID>-<Sequence>".
std::string PendingFileName(const std::string& Target, const std::string& WriterID, uint64_t Sequence);

// What the name of a file in a patient folder says about it as a pending file.
struct TPendingFileName {
    std::string Target;    // the file it is to become
    std::string WriterID;  // empty: a name without writer (as written before writers kept journals)
    bool Partial = false;  // still being written (the safe writer's temporary file of it)
};
// None for a name that is no pending file. Path is the full name.
std::optional<TPendingFileName> ParsePendingFileName(const std::string& Path);

struct TImageFileJournal {
    enum class TKind : char { Put = 'W', Remove = 'R', Rename = 'N', Move = 'M' };
    struct TEntry {
        TKind Kind;
        std::string From;  // the pending file of a put
        std::string To;    // the target; empty for a remove
        std::string Row;   // the database row of a put (its key as the backend writes it), may be empty
    };
    std::vector<TEntry> Entries;
    // Written just before the commit (what tells the database whether it took effect): none while
    // the transaction never got there.
    std::optional<std::string> CommitToken;
};

// The bytes of one record, to be appended to the journal file.
std::string JournalEntryRecord(const TImageFileJournal::TEntry& Entry);
std::string JournalCommitRecord(const std::string& Token);

// The journal of writer WriterID from the bytes of its file. A record cut short at the end (the
// writer died while appending it) is dropped, as is every record that names a file outside Root or
// not of an image; the commit token counts only when the record is complete.
TImageFileJournal ParseImageFileJournal(std::string_view Bytes, const std::string& Root, const std::string& WriterID);

}  // namespace orbenta
