// The SQL Server storage backend over TSqlServerDacDb: opening checks the login's rights and the
// schema version, the properties every backend answers are given, and the settings of the program kept in the database are read and written
// through the schema's setting procedures (IO3DbSettingsConnection, MsSqlSettingsStorage.cpp).
// Values pass as Unicode parameters and come back whole, so no character is lost on the way.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/SettingsScope.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta {

// The schema version this program works with.
inline constexpr const char* MsSqlRequiredDbVersion = "6.0";

// Raises the message of CheckDbVersion for a stored version this program cannot work with; an
// older minor version only goes to the database log.
void CheckMsSqlDbVersionText(const std::string& Version);

class TOb3MsSqlDacBaseConnection : public TSqlServerDacDb, public IObDbProperties, public IO3DbSettingsConnection {
public:
    // Fills the settings scope of this workstation (user, computer and terminal-client name).
    explicit TOb3MsSqlDacBaseConnection(TSettingsObjectDependencies* Dependencies);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // After a connect, the login must hold SELECT, UPDATE, INSERT and DELETE on the database and
    // EXECUTE on every stored procedure; otherwise the database is closed again and "Missing
    // database permissions: " with the missing ones (separated by ",") is raised.
    void SetActive(bool Active) override;
    // Reads the schema version in a level of its own; raises "Please update the database" when
    // there is none, else the messages of CheckMsSqlDbVersionText.
    void CheckDbVersion(std::string& Version) override;

    // The scope the scoped settings of this session use: this workstation's unless set.
    const TSettingsScope& SettingsScope() const { return scope_; }
    void SetSettingsScope(const TSettingsScope& Scope) { scope_ = Scope; }

    // ---- IObDbProperties ----
    // The files root and the veterinary flag are only held here, never written to the database.
    bool HasExtPatID() override { return false; }
    bool SupportsMultiClinics() override { return true; }
    bool CanChangePatientID() override { return true; }
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return vetDB_; }
    void SetVetDB(bool Value) override { vetDB_ = Value; }
    // The global setting "ObDataVersion"; empty when there is none.
    std::string GetDataVersion() override;
    void SetDataVersion(const std::string& Version) override;

    // ---- IO3DbSettingsConnection ----
    // Scoped values through the setting procedures with the session's scope (empty parts as
    // null); a read answers whether a row came back. Global values have no group and no scope.
    bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask) override;
    bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value,
                           int32_t GroupID) override;
    void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                    int32_t DefaultScopeMask) override;
    void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value,
                           int32_t GroupID) override;
    void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) override;
    bool GetGlobalSetting(const std::string& Name, std::string& Value) override;
    // One batch that updates the row or inserts it.
    void SetGlobalSetting(const std::string& Name, const std::string& Value) override;
    // Only the global row of the name.
    void DeleteGlobalSetting(const std::string& Name) override;
    void GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>& Values) override;
    void DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID) override;
    // Modes per part: 0 any, 1 null, 2 not null, 3 equal to the value (an empty value: null).
    void GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID, uint8_t ComputerMode,
                           const std::string& ComputerName, uint8_t UserMode, const std::string& UserName,
                           uint8_t ClientMode, const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes) override;
    void GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups) override;
    void GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups) override;
    // An unknown group: false, Group untouched.
    bool LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group) override;
    void SetSettingsGroup(TDbSettingsGroup& Group) override;
    void DeleteSettingsGroup(int32_t GroupID) override;

protected:
    // Runs Body in a level named Name and commits it; on failure the level is rolled back and the
    // error passes on.
    template <class F>
    auto InLevel(const std::string& Name, F&& Body);
    // A dataset of class D over Rows that ends the caller's level when it is released.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> HandOverDataSet(TDbTransactionLevel& Level, odbc::TOdbcRows Rows, A&&... Args)
    {
        // Made before it owns the level: a dataset that cannot bind its columns ends nothing, the
        // caller's level rolls back.
        IntfPtr<D> dataset = MakeIntf<D>(*this, true, std::forward<A>(Args)..., std::move(Rows));
        Level.HandOver();
        return dataset;
    }

private:
    // The login's missing rights, each as the message lists it.
    std::string MissingPermissions();

    TSettingsScope scope_;
    std::string filesRoot_;
    bool vetDB_ = false;
};

template <class F>
auto TOb3MsSqlDacBaseConnection::InLevel(const std::string& Name, F&& Body)
{
    TDbTransactionLevel level(*this, Name);
    if constexpr (std::is_void_v<decltype(Body())>) {
        Body();
        level.Commit();
    } else {
        auto result = Body();
        level.Commit();
        return result;
    }
}

// The connection of the "Ob3DbSqlServer" backend (images in the database).
class TOb3MsSqlDacConnection : public TOb3MsSqlDacBaseConnection {
public:
    using TOb3MsSqlDacBaseConnection::TOb3MsSqlDacBaseConnection;
};

// Installs the classes of the "Ob3DbSqlServer" backend, with Page as its configuration page
// (none in a program without windows).
void InstallSqlServerBackend(TObjectSettingsFrameClass Page = nullptr);

}  // namespace orbenta
