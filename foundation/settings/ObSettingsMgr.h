// The program settings manager: the program ini in the work folder, the private program ini of a
// user or terminal client ("[Users]" section), local copies of it in the common, user and roaming
// settings folders, the files of the numbered settings groups, the shared Config folder of the
// installation and, once a database is open, the database settings source, which then takes over
// the settings groups and the value lists.
//
// Folders: common and user copies as in LocalSettingsMgr.h; the roaming copy in
// ${XDG_CONFIG_HOME:-~/.config}/Orbenta/O3 (moved there once from .../Halvernix/Orbenta/O3, where
// older versions kept it). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingsTransaction.h"

namespace orbenta {

struct ISessionData;
class TLocalSettingsMgr;
class TLocalPersistentValuesMgr;

// How forms are placed from an ini: the user-interface layer installs these (the foundation does
// not link the widgets); without them the placement operations do nothing.
struct TFormPlacementHandler {
    // DefWidth and DefHeight below 0: the form's current size.
    std::function<void(const TCustomIniFile& Ini, QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                       int32_t VAlign)>
        Load;
    std::function<void(TCustomIniFile& Ini, QWidget* Form)> Save;
};
// Installs the handler and returns the one installed before.
TFormPlacementHandler SetFormPlacementHandler(TFormPlacementHandler Handler);

// The database form of a value list: the Base64 text (one line) of the list's file form.
std::string EncodeDbValues(IPersistentValues& Values);
// Reads that text into Values (an empty list); raises Exception for text that is not Base64 or
// whose bytes are not a list (Values then holds what was read before the error).
void DecodeDbValues(std::string_view Text, IPersistentValues& Values);

// The file name that an entry of section "[Users]" names (the private ini always lies beside the
// program ini, so any folder is dropped); empty when the entry names no file.
std::string UserIniFileNameOf(const std::string& Entry);

// Not reference counted: the application core owns it and frees it after Close.
class TObSettingsMgr : public THvxInterfacedObject, public IObSettingsMgr {
public:
    // IniName empty: the executable's name with ".ini". A missing program ini, or one that cannot be
    // opened for reading and writing, shows the fatal error box and ends the process with exit code
    // 1. Session (may be none) must outlive the manager or Close. Local settings that cannot be
    // opened are reported ("Error opening local settings: ...") and fail the construction.
    TObSettingsMgr(const std::string& ProgramFolder, const std::string& IniName, ISessionData* Session,
                   const std::string& WorkFolder);
    ~TObSettingsMgr() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObSettingsMgr>(this, iid, obj); }

    // --- IObSettingsMgr
    std::unique_ptr<TCustomIniFile> OpenDbIni(const std::string& Name, int32_t Group) override;
    bool ValuesExist(const std::string& Name, int32_t Scope) override;
    void LoadValuesEx(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values) override;
    // A failed write to the database is logged and raised.
    void SaveValues(const std::string& Name, int32_t Scope, IPersistentValues* Values) override;
    bool CopyCommonToUser(const std::string& Name) override;
    bool CopyUserToCommon(const std::string& Name) override;
    void LoadFormPlacement(QWidget* Form, int32_t HAlign, int32_t VAlign) override;
    void LoadFormPlacementEx(QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                             int32_t VAlign) override;
    void SaveFormPlacement(QWidget* Form) override;
    std::string GetMainIniFileName() override { return mainIni_; }
    std::string GetUserMainIniFileName() override { return userMainIni_; }
    std::string GetCommonIniFileName() override { return commonIni_; }
    std::string GetUserIniFileName() override { return userIni_; }
    std::string GetRoamingIniFileName() override { return roamingIni_; }
    bool GroupExists(const std::string& Name) override;
    void EnsureGroupIni(const std::string& Name) override;
    void DeleteGroup(const std::string& Name) override;
    std::unique_ptr<ISettingsDbTransaction> StartSettingsDbTransaction(const std::string& Name) override;

    // Empties the folders and ini names (the common and roaming copies' names stay), deactivates
    // the local settings and drops the session and the database source.
    void Close();
    // The installation's shared data folder (empty: unknown).
    void SetDataFolder(const std::string& Folder);
    // DataFolder + "Config/", or empty without a data folder.
    std::string GetConfigFolder() const;
    // Switches all group and value operations to the database (none: back to files); Transactions
    // opens the transactions of the settings dialogs' writes on the database's connection.
    void SetDbSettingsSource(IntfPtr<IO3DbSettingsConnection> Source, TSettingsDbTransactionStarter Transactions = {});
    // Finds the user's or terminal client's program ini in "[Users]" of the program ini, creating
    // it as a copy of the program ini on first use.
    void ReadIniLocations();
    // Runs ReadIniLocations; true when the user's program ini changed (letter case ignored).
    bool UserIniChanged();
    // False without a database source; else the source's value with the group's default scope.
    bool ReadDbSetting(const std::string& Name, int32_t Group, std::string& Value);
    // Stores the value with the group's default scope; nothing without a database source.
    void WriteDbSetting(const std::string& Name, int32_t Group, const std::string& Value);
    // The file-mode ini of a group (see the group table in the source); raises "Setting '%s':
    // Settings group '%s' is not implemented in 'TObSettingsMgr.CreateIniFileClassic' " for groups
    // without a file.
    std::unique_ptr<TCustomIniFile> CreateIniFileClassic(const std::string& Name, int32_t Group);

    // File-mode value lists (scope 0 user, 1 common; other scopes: empty list, nothing saved).
    void LoadValues(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values);
    void SaveLocalValues(const std::string& Name, int32_t Scope, IPersistentValues* Values);
    // Database value lists: one setting per name holding the Base64 text of the list's file form.
    // A stored text that cannot be read is logged and gives an empty list and false.
    bool ReadDbValues(const std::string& Name, int32_t Group, IntfPtr<IPersistentValues>& Values, int32_t Mask);
    // A failure is logged and raised; the stored value then stays as it was.
    void WriteDbValues(const std::string& Name, int32_t Group, IPersistentValues* Values, int32_t Mask);

    const std::string& DataFolder() const { return dataFolder_; }
    const std::string& WorkFolder() const { return workFolder_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    TLocalPersistentValuesMgr& LocalValues() const { return *localValues_; }

private:
    void Open(bool ReadLocations);
    std::string GroupFileName(const std::string& Folder, const std::string& Name) const;
    std::unique_ptr<TCustomIniFile> ConfigIni(const std::string& FileName);
    TSettingsScope ComputerScope() const;
    bool UseDbScope() const { return dbSource_ && session_ != nullptr; }

    std::string dataFolder_;
    std::string workFolder_;
    std::string programFolder_;
    std::string mainIni_;
    std::string userMainIni_;
    std::string commonIni_;
    std::string userIni_;
    std::string roamingIni_;
    std::unique_ptr<TLocalSettingsMgr> localSettings_;
    std::unique_ptr<TLocalPersistentValuesMgr> localValues_;
    ISessionData* session_;
    IntfPtr<IO3DbSettingsConnection> dbSource_;
    TSettingsDbTransactionStarter dbTransactions_;
};

}  // namespace orbenta
