// The writes of one confirmed settings dialog, stored all or nothing: the rows of the settings
// database in one database transaction, then the ini files the writes touched, each through the
// safe write, and the transaction committed last. A failure on the way rolls the rows back and
// puts back the files already written, so that a refused or failed OK leaves every store as it
// was. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbenta {

class TCustomIniFile;
class TMemIniFile;
struct IObSettingsMgr;

// A database transaction of the settings rows; destroying it without Commit rolls it back.
struct ISettingsDbTransaction {
    virtual ~ISettingsDbTransaction() = default;
    virtual void Commit() = 0;
};

// What opens one for the settings manager once the settings are kept in a database.
using TSettingsDbTransactionStarter = std::function<std::unique_ptr<ISettingsDbTransaction>(const std::string& Name)>;

class TSettingsTransaction {
public:
    // Starts the database transaction when Mgr keeps the settings in a database: every settings
    // row written until Commit, through any ini the manager opens, belongs to it.
    TSettingsTransaction(IObSettingsMgr& Mgr, const std::string& Name);
    // Rolls back what was not committed.
    ~TSettingsTransaction();
    TSettingsTransaction(const TSettingsTransaction&) = delete;
    TSettingsTransaction& operator=(const TSettingsTransaction&) = delete;

    // The ini of the named entry of a settings group, written at Commit inside the database
    // transaction; one object per entry. While the settings are kept in files it is the group's
    // file, written with the files.
    TCustomIniFile& Group(const std::string& Name, int32_t GroupId);

    // The ini file FileName as it is on disk now, written at Commit; one object per file name, so
    // that two stores of the same file never write over each other. Prepare (when given) runs at
    // Commit right before the file is written: creating its folder, say.
    TCustomIniFile& File(const std::string& FileName, std::function<void()> Prepare = {});

    // The groups' rows, the files in the order they were first asked for, then the database
    // transaction. What
    // raises on the way passes on after the files written so far were put back.
    void Commit();

    // The settings manager the transaction writes through.
    IObSettingsMgr& Mgr() const { return mgr_; }

private:
    struct TPendingFile {
        std::unique_ptr<TMemIniFile> Ini;
        std::function<void()> Prepare;
        std::optional<std::string> Before;  // the bytes on disk before (none: no file)
    };
    void PutBack(size_t Written);

    IObSettingsMgr& mgr_;
    std::unique_ptr<ISettingsDbTransaction> db_;
    std::map<std::pair<std::string, int32_t>, TCustomIniFile*> groupIndex_;
    std::vector<std::unique_ptr<TCustomIniFile>> groups_;
    std::map<std::string, size_t> index_;
    std::vector<TPendingFile> files_;
    bool committed_ = false;
};

}  // namespace orbenta
