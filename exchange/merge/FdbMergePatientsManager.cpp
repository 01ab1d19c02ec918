/*
 * Moves the files of the source patients' folders into the destination's folder and can move them
 * back. Merge walks each source with MergeTree, which records each subfolder and file in a tree
 * under root_ before it touches it; Undo walks the same tree through UndoItem and empties it on
 * the way. NoteDestination has to run before Merge, because Merge creates the destination folder
 * itself. An exception leaves the tree as it stands, so Undo can still take back what was moved,
 * and a new Merge is refused while the tree has children.
 */
#include "exchange/merge/FdbMergePatientsManager.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "exchange/merge/LockPatientsManagers.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatientFolders.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

void LogFolderUndoFailure(const std::string& Text) { LogLink("Merge of patients: " + Text, llInfo); }

// Looks at the entry itself and not at what a link points to, so a link whose target is gone still
// occupies its name.
bool MergeEntryExists(const std::string& Path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(Path, error));
}

}  // namespace

// Names that differ only in case count as equal, so the set keeps one of "CT" and "ct" and a
// lookup with either finds it.
bool TMergeNameLess::operator()(const std::string& A, const std::string& B) const
{
    return ::strcasecmp(A.c_str(), B.c_str()) < 0;
}

std::string FreeMergeFileName(const std::string& Folder, const std::string& FileName)
{
    std::string name = FileName;
    for (int n = 1; MergeEntryExists(IncludeTrailingPathDelimiter(Folder) + name); ++n) {
        const fs::path path(name);
        // A name that begins with its only dot ("".profile") has no extension.
        const std::string stem = path.stem().string();
        const std::string extension = path.extension().string();
        // Only the last extension is split off: a taken a.tar.gz gives the stem a.tar and becomes
        // a.tar_1.gz.
        name = stem + "_" + std::to_string(n) + extension;
    }
    return name;
}

// Only a reference to the flag is kept, so the caller's variable must outlive this object; once it
// is set, a running merge stops at its next check.
TFdbMergePatientsManager::TFdbMergePatientsManager(const std::string& FdbPath, const bool& Aborted)
    : fdbPath_(IncludeTrailingPathDelimiter(FdbPath)), aborted_(Aborted)
{
    CheckMergeFdbPath(FdbPath, false);
}

void TFdbMergePatientsManager::JournalChanged()
{
    if (OnJournalChange) OnJournalChange();
}

void TFdbMergePatientsManager::Merge(int32_t ClinicID, const std::string& DestinationID,
                                     const std::vector<std::string>& Sources)
{
    if (!root_.Children.empty())
        throw Exception("Cannot merge patients in DB, because the previous merge operation is not completed");
    const std::string destination = IncludeTrailingPathDelimiter(MergePatientFolder(fdbPath_, ClinicID, DestinationID));
    for (const std::string& source : Sources)
        MergeTree(IncludeTrailingPathDelimiter(MergePatientFolder(fdbPath_, ClinicID, source)), {}, destination, root_);
}

void TFdbMergePatientsManager::NoteDestination(int32_t ClinicID, const std::string& DestinationID)
{
    const std::string destination = IncludeTrailingPathDelimiter(MergePatientFolder(fdbPath_, ClinicID, DestinationID));
    std::error_code error;
    // A folder that is already there is not noted here, so the undo does not remove it for being
    // empty.
    if (fs::exists(fs::symlink_status(destination, error))) return;
    root_.Destination = destination;
    JournalChanged();
}

// RelativePath is empty for the patient folder itself and otherwise ends with a delimiter: "a/",
// then "a/b/" one level down. The patient folder gets no item of its own; its entries hang
// directly on Parent.
void TFdbMergePatientsManager::MergeTree(const std::string& SourceRoot, const std::string& RelativePath,
                                         const std::string& DestinationRoot, TFdbMergeItem& Parent)
{
    CheckMergeAbort(aborted_);
    const bool top = RelativePath.empty();
    const std::string source = top ? SourceRoot : IncludeTrailingPathDelimiter(SourceRoot + RelativePath);
    const std::string destination = top ? DestinationRoot : IncludeTrailingPathDelimiter(DestinationRoot + RelativePath);
    TFdbMergeItem* journal = &Parent;
    if (!top) {
        Parent.Children.push_back({true, source, destination, {}});
        // This pointer stays valid because Parent.Children grows again only after this call has
        // returned.
        journal = &Parent.Children.back();
        JournalChanged();
    }
    if (OnProgress) OnProgress(Format("Merging folder '%s'", ExcludeTrailingPathDelimiter(source)));
    std::error_code error;
    // The destination is made before the source is looked at, so it exists even if there is
    // nothing to move. The last test accepts a folder that appeared between the first test and the
    // creation.
    if (!fs::is_directory(destination, error) && !fs::create_directory(destination, error) &&
        !fs::is_directory(destination))
        throw Exception(Format("Could not create folder: %s \r\n\r\n", error.message()) + destination);
    // A source folder that is not there (a patient without files) has nothing to move.
    if (!fs::is_directory(fs::symlink_status(source, error))) return;
    // The listing is completed first, because the loop below takes files out of the very folder
    // being listed.
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) entries.push_back(entry);
    if (error) throw Exception(Format("Could not read folder %s: %s", source, error.message()));
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Hidden files are not listed, so they stay with the locked folder.
        if (name.empty() || name[0] == '.') continue;
        // Links are not followed: a link is neither a folder nor a regular file here, so it is not
        // moved.
        const fs::file_status status = entry.symlink_status(error);
        if (fs::is_directory(status)) {
            // The skip list counts only directly below the patient folder; a folder of the same
            // name further down is merged like the others.
            if (top && SkipList.count(name) != 0) continue;
            MergeTree(SourceRoot, RelativePath + name + "/", DestinationRoot, *journal);
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        CheckMergeAbort(aborted_);
        const std::string target = destination + FreeMergeFileName(destination, name);
        // If the run ends before the rename, the target does not exist and the undo passes over
        // this item. The same holds after a failed rename, as the source is still in its place.
        journal->Children.push_back({false, source + name, target, {}});
        JournalChanged();
        // A target that appeared meanwhile must not be replaced.
        if (MergeEntryExists(target) || (fs::rename(source + name, target, error), error))
            throw Exception(Format("Could not move file '%s' in FDB", IncludeTrailingPathDelimiter(RelativePath) + name));
    }
    if (!top) fs::remove_all(source, error);
}

void TFdbMergePatientsManager::UndoItem(TFdbMergeItem& Item)
{
    std::error_code error;
    if (!Item.IsFolder) {
        // Only what is there goes back, and never over a file of the same name.
        if (MergeEntryExists(Item.Destination) && !MergeEntryExists(Item.Source)) {
            fs::rename(Item.Destination, Item.Source, error);
            if (error) LogFolderUndoFailure(Format("could not move %s back: %s", Item.Destination, error.message()));
        }
        return;
    }
    // MergeTree removes a subfolder after working through it, so it must exist again before its
    // files can return. The root item has no source and skips this.
    if (!Item.Source.empty()) fs::create_directory(Item.Source, error);
    while (!Item.Children.empty()) {
        UndoItem(Item.Children.front());
        // Each item leaves the journal once it has been handled, so an undo that was cut off
        // continues with the next one.
        Item.Children.erase(Item.Children.begin());
        JournalChanged();
    }
    // A folder that still holds something stays. For the root, Destination is set only if
    // NoteDestination found no folder.
    if (!Item.Destination.empty() && fs::is_directory(Item.Destination, error) && fs::is_empty(Item.Destination, error))
        fs::remove(Item.Destination, error);
}

void TFdbMergePatientsManager::Undo() { UndoItem(root_); }

}  // namespace orbenta
