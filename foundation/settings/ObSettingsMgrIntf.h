// The one entry through which every subsystem finds and opens the program's settings: the ini of
// a settings group and name, named value lists in the user or common scope, form placement in
// the user's ini, the names of the program ini and its copies, and the CT driver configurations.
// Callers do not know whether an answer comes from a file, from memory or from the database.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Interface.h"

class QWidget;

namespace orbenta {

class TCustomIniFile;
struct IPersistentValues;
struct ISettingsDbTransaction;

// Scope codes of value lists.
inline constexpr int32_t SettingsScopeUser = 0;
inline constexpr int32_t SettingsScopeCommon = 1;

struct IObSettingsMgr : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E9EE8B54-2A4E-4DC5-B56F-A164CEB3DE56}");

    // The ini of the named entry of a settings group; the caller owns it. Changes are stored by
    // UpdateFile (an ini that lives only in memory drops them).
    virtual std::unique_ptr<TCustomIniFile> OpenDbIni(const std::string& Name, int32_t Group) = 0;
    virtual bool ValuesExist(const std::string& Name, int32_t Scope) = 0;
    // Always a list (empty for an unknown scope or when nothing is stored).
    virtual void LoadValuesEx(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values) = 0;
    virtual void SaveValues(const std::string& Name, int32_t Scope, IPersistentValues* Values) = 0;
    virtual bool CopyCommonToUser(const std::string& Name) = 0;
    virtual bool CopyUserToCommon(const std::string& Name) = 0;
    // Form placement in the user's local ini (sections "WindowPositions" and "WindowStates").
    virtual void LoadFormPlacement(QWidget* Form, int32_t HAlign, int32_t VAlign) = 0;
    virtual void LoadFormPlacementEx(QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                                     int32_t VAlign) = 0;
    virtual void SaveFormPlacement(QWidget* Form) = 0;
    virtual std::string GetMainIniFileName() = 0;
    virtual std::string GetUserMainIniFileName() = 0;
    virtual std::string GetCommonIniFileName() = 0;
    virtual std::string GetUserIniFileName() = 0;
    virtual std::string GetRoamingIniFileName() = 0;
    // The configuration of one CT driver (settings group 3), named after the driver library.
    virtual bool GroupExists(const std::string& Name) = 0;
    virtual void EnsureGroupIni(const std::string& Name) = 0;
    virtual void DeleteGroup(const std::string& Name) = 0;
    // A database transaction that every settings row written until its commit belongs to; none
    // while the settings are kept in files (see SettingsTransaction.h).
    virtual std::unique_ptr<ISettingsDbTransaction> StartSettingsDbTransaction(const std::string& Name) = 0;
};

// The program's settings manager, which every subsystem uses: installed by the application core
// at start-up (after the session data) and removed at shutdown; none before and after.
extern IObSettingsMgr* ObSettingsMgr;

}  // namespace orbenta
