// The folder part of a merge: every file of the locked source folders moves into the
// destination's folder, subfolders with it; a name that is taken gets "_1", "_2", ... before its
// extension, each added to the name before (a.jpg, a_1.jpg, a_1_2.jpg). Hidden files stay (they go
// with the locked folder), and so do the CT drivers' folders at the top level (the drivers move
// their recordings). Every move is journaled before it happens; the undo moves back what is
// there to move. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exchange/merge/MergeJournal.h"

namespace orbenta {

// Case-insensitive order of the skip list.
struct TMergeNameLess {
    bool operator()(const std::string& A, const std::string& B) const;
};

class TFdbMergePatientsManager {
public:
    // Raises "File database path not set" or "File database path does not exist: " + the path.
    TFdbMergePatientsManager(const std::string& FdbPath, const bool& Aborted);

    // Raises "Cannot merge patients in DB, because the previous merge operation is not completed"
    // while the journal holds items.
    // The destination and the sources by their folder names.
    void Merge(int32_t ClinicID, const std::string& DestinationID, const std::vector<std::string>& Sources);
    // Before anything is moved: a destination folder that does not exist yet is removed again by
    // the undo when it is left empty.
    void NoteDestination(int32_t ClinicID, const std::string& DestinationID);
    // Moves everything back from the journal root; failures are logged and the undo goes on.
    void Undo();

    TFdbMergeItem& Journal() { return root_; }
    std::set<std::string, TMergeNameLess> SkipList;
    std::function<void(const std::string&)> OnProgress;
    std::function<void()> OnJournalChange;

private:
    void JournalChanged();
    void MergeTree(const std::string& SourceRoot, const std::string& RelativePath, const std::string& DestinationRoot,
                   TFdbMergeItem& Parent);
    void UndoItem(TFdbMergeItem& Item);

    std::string fdbPath_;
    const bool& aborted_;
    TFdbMergeItem root_;
};

// The first free name for FileName in Folder: the name itself, else name_1.ext, name_1_2.ext, ...
std::string FreeMergeFileName(const std::string& Folder, const std::string& FileName);

}  // namespace orbenta
