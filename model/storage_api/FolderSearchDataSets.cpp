/*
 * Walks a folder one entry ahead of the reader: a search object holds the current matching entry,
 * and the datasets on top of it pass over entries their filter refuses. Mask first, filter second,
 * and both run in the constructor already, so Eof is right before the first Next. Read errors end
 * the walk instead of raising.
 */
#include "model/storage_api/FolderSearchDataSets.h"

#include <system_error>

#include "foundation/system/FileOperations.h"
#include "model/records/DentistData.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

TFolderEntrySearch::TFolderEntrySearch(const std::string& Folder, std::string Mask)
    : folder_(IncludeTrailingPathDelimiter(Folder)), mask_(std::move(Mask))
{
    std::error_code error;
    it_ = fs::directory_iterator(folder_, fs::directory_options::skip_permission_denied, error);
    if (error) it_ = fs::directory_iterator();
    SeekMatch();
}

void TFolderEntrySearch::Next()
{
    // Incrementing an end iterator is undefined, so a Next past the end must stop here.
    if (atEnd_) return;
    std::error_code error;
    it_.increment(error);
    if (error) it_ = fs::directory_iterator();
    SeekMatch();
}

void TFolderEntrySearch::SeekMatch()
{
    std::error_code error;
    for (; it_ != fs::directory_iterator(); it_.increment(error)) {
        if (error) break;
        const std::string name = it_->path().filename().string();
        if (!MatchesFileMask(name, mask_)) continue;
        name_ = name;
        std::error_code kind;
        // symlink_status does not follow links, so a link to a folder counts as a file, and so
        // does an entry whose type cannot be read.
        isFolder_ = it_->symlink_status(kind).type() == fs::file_type::directory;
        atEnd_ = false;
        return;
    }
    atEnd_ = true;
    name_.clear();
    isFolder_ = false;
}

// ---- the entries of a folder ----

TFolderSearchDataSet::TFolderSearchDataSet(const std::string& Folder, const std::string& Mask, TEntryFilter Wanted)
    : search_(Folder, Mask), wanted_(std::move(Wanted))
{
    // The filter runs here, before a subclass is constructed, so it must not use the subclass's
    // members.
    SkipUnwanted();
}

void TFolderSearchDataSet::Next()
{
    search_.Next();
    SkipUnwanted();
}

void TFolderSearchDataSet::SkipUnwanted()
{
    while (!search_.AtEnd() && !wanted_(search_)) search_.Next();
}

TDirectorySearchDataSet::TDirectorySearchDataSet(const std::string& Folder, const std::string& Mask,
                                                 std::function<bool(const std::string& Name)> Accepts)
    : TFolderSearchDataSet(Folder, Mask, [Accepts = std::move(Accepts)](const TFolderEntrySearch& Entry) {
          // The directory walk never yields "." and ".."; they are passed over all the same, as a
          // folder search of the original platform would hand them out.
          return Entry.IsFolder() && Entry.Name() != "." && Entry.Name() != ".." && (!Accepts || Accepts(Entry.Name()));
      })
{
}

TFileSearchDataSet::TFileSearchDataSet(const std::string& Folder, const std::string& Mask)
    : TFolderSearchDataSet(Folder, Mask, [](const TFolderEntrySearch& Entry) { return !Entry.IsFolder(); })
{
}

// ---- one clinic ----

void TObDbSingleClinicDataSet::ReadCurrent(TDbRecordRef Target)
{
    Target.As<TDbClinic>().Data()->ClinicID = 1;
}

}  // namespace orbenta
