// The journal of a patient merge: what each step did, so that a failure, a Cancel or a crash can
// be undone. The managers keep their parts in memory; the persistent merge writes the whole
// journal to a file in the shared locks folder before and after every step that changes the
// database or the file database, so that the next start on any workstation finds an interrupted
// merge and undoes it (or, once the sources are being deleted, completes it).
//
// The file is text, one record a line, fields separated by a blank and escaped (%XX for blanks,
// control characters and "%"; a lone "%" is an empty field); it begins with "OBMERGEJOURNAL 1"
// and ends with "end". It is written to a temporary file, synced and renamed over the old one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

class IMergeCtRecording;

// The longest journal file that is read.
inline constexpr size_t MergeJournalMaxBytes = 64u * 1024u * 1024u;
// The deepest folder tree a journal holds.
inline constexpr int32_t MergeJournalMaxDepth = 200;

OB_DECLARE_EXCEPTION(EMergeJournalError, Exception);

// Kind 0: the destination patient was inserted; Kind 1: an image was inserted. PatientKey and
// ImageId are empty while the insert may or may not have run: the destination is then found by
// its link (DestinationID), the image by its GUID in the destination.
struct TDbMergeAction {
    uint8_t Kind = 0;
    std::string PatientKey;
    std::string ImageId;
    std::string ImageGuid;
};

// A CT recording a driver moved (or is about to move) from the locked folder SourceName.
struct TCtRecordingMoved {
    std::string SourceName;
    std::shared_ptr<IMergeCtRecording> Recording;  // none after the journal was read back
    std::string NewFolderName;
    std::string OldFolderName;
    int32_t DriverIndex = 0;
    std::string SourceFolder;
    std::string DestinationFolder;
};

// A moved folder (with the items moved out of it) or file; the root has empty paths.
struct TFdbMergeItem {
    bool IsFolder = true;
    std::string Source;
    std::string Destination;
    std::vector<TFdbMergeItem> Children;
};

// Which persistent operation the journal belongs to (the link's merge actions).
enum class TMergeOperation : uint8_t { Merge = 1, Lock = 2, Unlock = 3, Execute = 4 };

struct TMergeJournal {
    TMergeOperation Operation = TMergeOperation::Merge;
    int32_t State = 0;
    int32_t ClinicID = 0;
    // The file database the merge works in.
    std::string FdbPath;
    std::string DestinationID;
    // The destination's database key once it is known.
    std::string DestinationKey;
    // The locked sources are being deleted: the merge is complete but for that.
    bool Deleting = false;
    std::vector<std::string> DbLocks;
    std::vector<std::string> FdbLocks;
    std::vector<TDbMergeAction> DbActions;
    std::vector<TCtRecordingMoved> CtMoves;
    TFdbMergeItem FolderRoot;
};

std::string MergeJournalText(const TMergeJournal& Journal);
// Raises EMergeJournalError for a text that is not a whole journal.
TMergeJournal ReadMergeJournalText(std::string_view Text);

// Writes by temporary file and rename; raises EMergeJournalError when it cannot.
void SaveMergeJournal(const std::string& FileName, const TMergeJournal& Journal);
// None when there is no file; raises EMergeJournalError for a file that cannot be read or is
// not a whole journal.
std::optional<TMergeJournal> LoadMergeJournal(const std::string& FileName);
// Deletes the file; raises EMergeJournalError when it stays.
void RemoveMergeJournal(const std::string& FileName);

}  // namespace orbenta
