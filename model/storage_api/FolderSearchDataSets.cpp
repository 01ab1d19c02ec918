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
    atEnd_ = true;
    for (; it_ != fs::directory_iterator(); it_.increment(error)) {
        if (error) break;
        const std::string name = it_->path().filename().string();
        if (!MatchesFileMask(name, mask_)) continue;
        name_ = name;
        std::error_code kind;
        isFolder_ = it_->symlink_status(kind).type() == fs::file_type::directory;
        atEnd_ = false;
        return;
    }
}

void TFolderEntrySearch::Next()
{
    if (atEnd_) return;
    std::error_code error;
    it_.increment(error);
    for (; !error && it_ != fs::directory_iterator(); it_.increment(error)) {
        const std::string name = it_->path().filename().string();
        if (!MatchesFileMask(name, mask_)) continue;
        name_ = name;
        std::error_code kind;
        isFolder_ = it_->symlink_status(kind).type() == fs::file_type::directory;
        return;
    }
    atEnd_ = true;
    name_.clear();
    isFolder_ = false;
}

// ---- folders ----

TDirectorySearchDataSet::TDirectorySearchDataSet(const std::string& Folder, const std::string& Mask,
                                                 std::function<bool(const std::string& Name)> Accepts)
    : search_(Folder, Mask), accepts_(std::move(Accepts))
{
    SkipToSubFolder();
}

void TDirectorySearchDataSet::Next()
{
    search_.Next();
    SkipToSubFolder();
}

void TDirectorySearchDataSet::SkipToSubFolder()
{
    // The directory walk never yields "." and ".."; they are passed over all the same, as a
    // folder search of the original platform would hand them out.
    while (!search_.AtEnd() && (!search_.IsFolder() || search_.Name() == "." || search_.Name() == ".." ||
                                 (accepts_ && !accepts_(search_.Name()))))
        search_.Next();
}

// ---- files ----

TFileSearchDataSet::TFileSearchDataSet(const std::string& Folder, const std::string& Mask) : search_(Folder, Mask)
{
    SkipToFile();
}

void TFileSearchDataSet::Next()
{
    search_.Next();
    SkipToFile();
}

void TFileSearchDataSet::SkipToFile()
{
    while (!search_.AtEnd() && search_.IsFolder()) search_.Next();
}

// ---- one clinic ----

void TObDbSingleClinicDataSet::ReadCurrent(TDbRecordRef Target)
{
    Target.As<TDbClinic>().Data()->ClinicID = 1;
}

}  // namespace orbenta
