// What each database kind needs on the computer that creates or upgrades its databases, as Debian
// packages: whether each is installed (asked of dpkg-query) and its installation through the
// package manager. An administrator installs with apt-get directly; another user through pkexec,
// which asks for an administrator's password; where neither is possible the command to run is
// shown instead. The package tools are named by absolute path, so that no PATH entry decides
// which program runs as root.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/system/Processes.h"

namespace orbenta {

class TScriptOutputStrings;

// The programs the dependencies are checked and installed with.
struct TPackageTools {
    std::string DpkgQuery = "/usr/bin/dpkg-query";
    std::string AptGet = "/usr/bin/apt-get";
    std::string Pkexec = "/usr/bin/pkexec";
    // Whether this process runs as the administrator (then apt-get runs without pkexec).
    bool Administrator = false;
};

// The tools of this computer, Administrator set for root.
TPackageTools SystemPackageTools();

// True when dpkg-query reports Package as installed ("install ok installed").
bool DebianPackageInstalled(const TPackageTools& Tools, const std::string& Package);

// The command that installs Package without questions: apt-get for the administrator, through
// pkexec for another user; none when pkexec is not there.
std::optional<TProcessCommand> PackageInstallCommand(const TPackageTools& Tools, const std::string& Package);

// A component a database kind needs. The installed flag is checked when the object is made and
// again by Check.
class TDependency {
public:
    TDependency(std::string Name, const TPackageTools& Tools) : name_(std::move(Name)), tools_(Tools) {}
    virtual ~TDependency() = default;

    // Asks the user, then installs it with its output in Output; true when the install ran and
    // succeeded. Raises with the message to show when it failed; false when the user declined or
    // was only shown the command to run.
    virtual bool Install(TScriptOutputStrings& Output) = 0;
    virtual bool IsInstalled() = 0;

    const std::string& Name() const { return name_; }
    bool Installed() const { return installed_; }
    void Check() { installed_ = IsInstalled(); }

protected:
    const TPackageTools& Tools() const { return tools_; }

private:
    std::string name_;
    const TPackageTools& tools_;
    bool installed_ = false;
};

// A dependency that is one Debian package.
class TDebianPackageDependency : public TDependency {
public:
    // Tools must outlive the object.
    TDebianPackageDependency(std::string Name, std::string Package, const TPackageTools& Tools);

    bool Install(TScriptOutputStrings& Output) override;
    bool IsInstalled() override;

    const std::string& Package() const { return package_; }
    // "sudo apt-get install <package>": what an administrator runs by hand.
    std::string ManualCommand() const;

private:
    std::string package_;
};

using TDependencyList = std::vector<std::unique_ptr<TDependency>>;

// The lists of the database kinds, each dependency checked once made. SQL Server: the FreeTDS
// ODBC driver and the unixODBC driver manager library it is loaded through; Firebird: the server and its
// command-line tools (isql-fb runs the creation and upgrade scripts). Paradox tables are written
// by the program itself and need nothing.
TDependencyList MsSqlDependencies(const TPackageTools& Tools);
TDependencyList FirebirdDependencies(const TPackageTools& Tools);

}  // namespace orbenta
