/*
 * Finds out which Debian packages are present and installs missing ones through the package
 * manager. A dependency object asks dpkg-query once when it is made and then keeps the answer, so
 * its owner has to call Check after an installation. Install builds the command for the current
 * user, asks for consent, and passes the command's output to the caller's collector.
 */
#include "installers/DbSetupTool/Dependencies.h"

#include <unistd.h>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "installers/common/ConsoleRunner.h"
#include "installers/common/ScriptOutputStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// "Do you want to launch"
constexpr int32_t kLaunchQuestionText = 1861;

bool Executable(const std::string& Path) { return !Path.empty() && ::access(Path.c_str(), X_OK) == 0; }

}  // namespace

TPackageTools SystemPackageTools()
{
    TPackageTools tools;
    // The effective user decides, since apt-get would run with its rights.
    tools.Administrator = ::geteuid() == 0;
    return tools;
}

bool DebianPackageInstalled(const TPackageTools& Tools, const std::string& Package)
{
    // Without dpkg-query each package counts as not installed.
    if (!Executable(Tools.DpkgQuery)) return false;
    TStringList lines;
    TScriptOutputStrings output(lines);
    // An unknown package makes dpkg-query fail: not installed.
    if (!RunConsoleProgram({Tools.DpkgQuery, {"-W", "-f=${Status}\\n", Package}}, "", nullptr, &output)) return false;
    // Success of the query is not enough: a package removed with its configuration left behind is
    // still known to dpkg, with the status "deinstall ok config-files".
    return lines.Count() > 0 && Trim(lines[0]) == "install ok installed";
}

TDebianPackageDependency::TDebianPackageDependency(std::string Name, std::string Package, const TPackageTools& Tools)
    : TDependency(std::move(Name), Tools), package_(std::move(Package))
{
    // The check runs here and not in the base constructor, where IsInstalled is still pure virtual
    // and package_ does not exist yet.
    Check();
}

bool TDebianPackageDependency::IsInstalled() { return DebianPackageInstalled(Tools(), package_); }

std::string TDebianPackageDependency::ManualCommand() const { return "sudo apt-get install " + package_; }

std::optional<TProcessCommand> PackageInstallCommand(const TPackageTools& Tools, const std::string& Package)
{
    // For tdsodbc the administrator gets "/usr/bin/apt-get install -y tdsodbc". Another user gets
    // pkexec as the program, with the apt-get path moved in front of the same arguments.
    TProcessCommand command{Tools.AptGet, {"install", "-y", Package}};
    if (Tools.Administrator) return command;
    if (!Executable(Tools.Pkexec)) return std::nullopt;
    command.Arguments.insert(command.Arguments.begin(), Tools.AptGet);
    command.Program = Tools.Pkexec;
    return command;
}

bool TDebianPackageDependency::Install(TScriptOutputStrings& Output)
{
    const std::optional<TProcessCommand> command = PackageInstallCommand(Tools(), package_);
    if (!command) {
        ShowInfoMsg(Format("%s is not installed. An administrator installs it with:\r\n\r\n%s", Name(),
                           ManualCommand()));
        return false;
    }
    const std::string question = GetLangStr(kLaunchQuestionText) + " \"apt-get install " + package_ + "\"?";
    if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return false;
    // A true result only says that the command succeeded. The caller checks the package again
    // before it believes in the installation.
    if (!RunConsoleProgram(*command, "", nullptr, &Output))
        throw Exception(Format("Failed to install %s. An administrator installs it with:\r\n\r\n%s", Name(),
                               ManualCommand()));
    return true;
}

TDependencyList MsSqlDependencies(const TPackageTools& Tools)
{
    TDependencyList list;
    // The window looks for "tdsodbc" by this exact package name before it creates or upgrades a
    // database, so both places must change together.
    list.push_back(std::make_unique<TDebianPackageDependency>("FreeTDS ODBC driver for SQL Server", "tdsodbc", Tools));
    list.push_back(std::make_unique<TDebianPackageDependency>("unixODBC driver manager", "libodbc2", Tools));
    return list;
}

TDependencyList FirebirdDependencies(const TPackageTools& Tools)
{
    TDependencyList list;
    list.push_back(std::make_unique<TDebianPackageDependency>("Firebird server 3.0", "firebird3.0-server", Tools));
    list.push_back(
        std::make_unique<TDebianPackageDependency>("Firebird command-line tools", "firebird3.0-utils", Tools));
    return list;
}

}  // namespace orbenta
