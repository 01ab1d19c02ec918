// What a workstation needs to reach the practice's database, and its installation. The database
// kind comes from the shared folder's "Config/StorageEngine.ini"; each kind's client components
// are Debian packages, found present through dpkg-query and installed without questions through
// the package manager (apt-get, through pkexec for a user who is not root). Every step is logged;
// a component that could not be installed is an error, collected with the others, written to
// "ObInstDepsErrors.log" in the user's temporary folder and raised at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "installers/DbSetupTool/Dependencies.h"
#include "platform/rtl/Exceptions.h"
#include "replication/server/ObSharedFolder.h"

namespace orbenta {

class TDbConnection;
class TSettingsObjectFactoryList;

// The client components, in the order they are installed.
enum class TObClientDependency {
    dpPdxClient,        // Paradox tables: pxlib1
    dpFbClient,         // Firebird: libfbclient2
    dpOdbcManager,      // SQL Server: the unixODBC driver manager library, libodbc2
    dpMsSqlOdbcDriver,  // SQL Server: the FreeTDS ODBC driver, tdsodbc
};
inline constexpr TObClientDependency AllClientDependencies[] = {
    TObClientDependency::dpPdxClient, TObClientDependency::dpFbClient, TObClientDependency::dpOdbcManager,
    TObClientDependency::dpMsSqlOdbcDriver};
using TObClientDependencies = std::set<TObClientDependency>;

// The text of a component in logs and lists, and its Debian package.
std::string ClientDependencyDescription(TObClientDependency Dependency);
std::string ClientDependencyPackage(TObClientDependency Dependency);

// Failures about the main program's place, and about the shared folder.
class EObExeDir : public Exception {
public:
    using Exception::Exception;
};
class ESharedFolder : public Exception {
public:
    using Exception::Exception;
};

// The practice's database as the shared folder configures it.
class TObDatabase {
public:
    TObDatabase();
    ~TObDatabase();

    // Closes the connection first.
    void SetSharedFolder(const std::string& Folder);
    // [Dbase] DentistDbType, with the storage over the file (none when it does not exist).
    std::string ReadDatabaseKind();
    const IntfPtr<ISettingsStorage>& Configuration() const { return configuration_; }
    // Opens the configured backend's connection. Raises "No database configuration set", "No
    // database selected", "Unknown database type %s" or "Database client could not be created".
    void Open();
    void Close();
    bool Opened() const { return connection_ != nullptr; }

private:
    TObSharedFolderMgr shared_;
    std::unique_ptr<TSettingsObjectFactoryList> factories_;
    IntfPtr<ISettingsStorage> configuration_;
    std::unique_ptr<TDbConnection> connection_;
};

class TObClientDependencyInstaller {
public:
    // Tools must outlive the object.
    explicit TObClientDependencyInstaller(const TPackageTools& Tools);
    virtual ~TObClientDependencyInstaller() = default;

    // From the main program's place: the folder of its program ini "Orbenta.ini" (empty: the
    // user's own, in ${XDG_CONFIG_HOME:-~/.config}/Orbenta), whose [Dbase] DbServerFolder (else
    // DentistDbAlias) names the shared folder. Raises EObExeDir or ESharedFolder.
    void CreateFromProgramFolder(const std::string& Folder);
    // From the shared folder itself. Raises ESharedFolder.
    void CreateFromSharedFolder(const std::string& Folder);

    // Installs every component to install that this object has not installed yet, in their order.
    // A component that fails goes into the error list and the others go on; with errors, the list
    // is written to "ObInstDepsErrors.log" in the log folder and raised as one message.
    void InstallAll();

    const TObClientDependencies& Present() const { return present_; }
    const TObClientDependencies& Required() const { return required_; }
    const TObClientDependencies& ToInstall() const { return toInstall_; }
    const TObClientDependencies& InstalledNow() const { return installedNow_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& SharedFolder() const { return sharedFolder_; }
    const std::string& DatabaseKind() const { return databaseKind_; }
    // Where the error log goes; the user's private temporary folder unless set.
    std::string LogFolder;

    // (dependency, state): 0 starting, 1 installed, 2 not installed.
    std::function<void(TObClientDependency, int)> OnProgress;

protected:
    virtual void WriteLogLine(const std::string& Line) = 0;

private:
    void DetectPresent();
    void ReadDatabaseKind();
    void Require(TObClientDependency Dependency);
    bool InstallDependency(TObClientDependency Dependency);

    const TPackageTools& tools_;
    TObClientDependencies present_, required_, toInstall_, installedNow_;
    std::vector<std::string> errors_;
    std::string programFolder_;
    std::string sharedFolder_;
    std::string databaseKind_;
    TObDatabase database_;
};

}  // namespace orbenta
