#include "foundation/settings/SettingsTransaction.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

// Settings files are small; a bigger one is no settings file of ours.
constexpr int64_t MaxSettingsFileBytes = 16 * 1024 * 1024;

// The file's bytes; none when there is no file (nor its folder). A file that cannot be read
// raises: writing over it could not be undone.
std::optional<std::string> CurrentBytes(const std::string& FileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, MaxSettingsFileBytes, error);
    if (fd < 0) {
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    }
    std::string bytes;
    error = ReadAllBytes(fd, MaxSettingsFileBytes, bytes);
    ::close(fd);
    if (error != 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    return bytes;
}

}  // namespace

TSettingsTransaction::TSettingsTransaction(IObSettingsMgr& Mgr, const std::string& Name)
    : mgr_(Mgr), db_(Mgr.StartSettingsDbTransaction(Name))
{
}

TSettingsTransaction::~TSettingsTransaction() = default;

TCustomIniFile& TSettingsTransaction::Group(const std::string& Name, int32_t GroupId)
{
    TCustomIniFile*& found = groupIndex_[{Name, GroupId}];
    if (found != nullptr) return *found;
    std::unique_ptr<TCustomIniFile> ini = mgr_.OpenDbIni(Name, GroupId);
    if (!ini) throw Exception("The settings group " + std::to_string(GroupId) + " cannot be opened: " + Name);
    // A group kept in a plain file writes every key at once: it waits with the files instead.
    if (dynamic_cast<TIniFile*>(ini.get()) != nullptr) return *(found = &File(ini->FileName()));
    groups_.push_back(std::move(ini));
    return *(found = groups_.back().get());
}

TCustomIniFile& TSettingsTransaction::File(const std::string& FileName, std::function<void()> Prepare)
{
    if (const auto found = index_.find(FileName); found != index_.end()) {
        TPendingFile& pending = files_[found->second];
        if (Prepare && !pending.Prepare) pending.Prepare = std::move(Prepare);
        return *pending.Ini;
    }
    TPendingFile pending;
    pending.Before = CurrentBytes(FileName);
    pending.Ini = std::make_unique<TMemIniFile>(FileName, pending.Before.value_or(std::string()));
    pending.Prepare = std::move(Prepare);
    index_.emplace(FileName, files_.size());
    files_.push_back(std::move(pending));
    return *files_.back().Ini;
}

void TSettingsTransaction::Commit()
{
    if (committed_) throw Exception("The settings were stored already");
    size_t written = 0;
    try {
        for (const std::unique_ptr<TCustomIniFile>& group : groups_) group->UpdateFile();
        for (; written < files_.size(); ++written) {
            TPendingFile& pending = files_[written];
            if (pending.Prepare) pending.Prepare();
            pending.Ini->UpdateFile();
        }
        if (db_) db_->Commit();
    } catch (...) {
        PutBack(written);
        throw;
    }
    committed_ = true;
}

void TSettingsTransaction::PutBack(size_t Written)
{
    for (size_t i = 0; i < Written; ++i) {
        const TPendingFile& pending = files_[i];
        const std::string& name = pending.Ini->FileName();
        try {
            if (pending.Before)
                WriteFileSafely(name, *pending.Before);
            else
                std::filesystem::remove(name);
        } catch (const std::exception& e) {
            LogGeneral("The settings file " + name + " could not be put back: " + e.what(), llWarning);
        }
    }
}

}  // namespace orbenta
