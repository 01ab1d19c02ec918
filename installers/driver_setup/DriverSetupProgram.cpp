/*
 * Turns the command line into one setup run and an exit code. The arguments are parsed first, then
 * the log is opened and only then are the parameters checked, so that a wrong parameter already
 * has a log to be reported in. A checked run goes either to the wizard callback or to an engine
 * made on the spot, and both write through the same log. Failures travel as exceptions to a single
 * handler, which logs them and returns 1.
 */
#include "installers/driver_setup/DriverSetupProgram.h"

#include <iostream>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "installers/driver_setup/CommandLinePars.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

bool TDriverSetupLog::Open(const std::string& FileName)
{
    // Binary mode writes line ends as they are given, so an error text that holds "\r\n" keeps it
    // in the file.
    file_.open(FileName, std::ios::out | std::ios::trunc | std::ios::binary);
    return file_.is_open();
}

void TDriverSetupLog::WriteLine(const std::string& Line)
{
    // Both targets are flushed with each line, so the log is complete up to the last step even
    // when the program is killed in the middle of an installation.
    if (console_) std::cout << Line << std::endl;
    if (file_.is_open()) file_ << Line << "\n" << std::flush;
}

std::vector<std::string> DriverSetupHelpLines()
{
    return {"Parameters: ",
            " ExeDir [Orbenta program dir]",
            " SharedDir [Orbenta shared data dir]",
            " Silent [Run without UI]",
            " AutoNext [Run UI in automated mode (ignored in silent mode)]",
            " Log [Log file]"};
}

namespace {

struct TOptions {
    std::string ExeDir, SharedDir;
    bool AutoNext = false;
};

// Goes through the parameters in their order; raises for the first one that is not right.
TOptions CheckedOptions(const TCommandLinePars& Pars, TDriverSetupLog& Log)
{
    TOptions options;
    for (const TCommandLinePar& par : Pars.Items()) {
        if (SameText(par.Name, "ExeDir") || SameText(par.Name, "SharedDir") || SameText(par.Name, "DbToolsDir") ||
            SameText(par.Name, "DbType")) {
            // Asked before the folder check, so that a bare "-SharedDir" gives "SharedDir needs
            // parameter value" and not a missing folder without a name.
            if (par.Value.empty()) throw Exception(Format("%s needs parameter value", par.Name));
            if (!DirectoryExists(par.Value)) throw Exception(Format("%s does not exist: %s", par.Name, par.Value));
            if (SameText(par.Name, "ExeDir")) options.ExeDir = par.Value;
            if (SameText(par.Name, "SharedDir")) options.SharedDir = par.Value;
        } else if (SameText(par.Name, "Silent")) {
            // Known before the parameters are checked, so that a silent run never shows a box.
        } else if (SameText(par.Name, "AutoNext")) {
            options.AutoNext = true;
        } else if (par.Name == "?") {
            if (Log.Console())
                for (const std::string& line : DriverSetupHelpLines()) std::cout << line << std::endl;
        } else if (!SameText(par.Name, "Log")) {
            // A plain argument has an empty name, so its value is reported: "stray" gives "Unknown
            // parameter 'stray'". Log passes without action because RunDriverSetup has read it
            // already.
            throw Exception(Format("Unknown parameter '%s'", par.Name.empty() ? par.Value : par.Name));
        }
    }
    return options;
}

}  // namespace

int RunDriverSetup(const std::vector<std::string>& Args, const TDriverSetupEnvironment& Environment)
{
    TDriverSetupLog log(Environment.Console);
    const std::string temp =
        Environment.TempFolder.empty() ? SystemFolderPath(TSystemFolder::Temp) : Environment.TempFolder;
    bool silent = false;
    try {
        const TCommandLinePars pars(Args);
        silent = pars.Find("Silent").has_value();
        std::string logFile = IncludeTrailingPathDelimiter(temp) + Environment.ProgramName + ".log";
        // A bare -Log has an empty value and keeps the default file.
        if (const std::optional<std::string> named = pars.Find("Log"); named && !named->empty())
            logFile = ExpandEnvVars(*named);
        // The run goes on without a log file; this line then reaches the terminal only, if there
        // is one.
        if (!log.Open(logFile)) log.WriteLine("Cannot create the log file " + logFile);
        const TOptions options = CheckedOptions(pars, log);
        if (!silent) {
            if (!Environment.RunWizard) throw Exception("No user interface: run with -Silent");
            return Environment.RunWizard({options.ExeDir, options.SharedDir, options.AutoNext}, log) ? 0 : 1;
        }
        TMyObClientDependencyInstaller installer(Environment.Tools, log);
        installer.LogFolder = temp;
        // A shared folder given wins over ExeDir. With neither, the engine gets an empty program
        // folder and has to locate the program itself.
        if (!options.SharedDir.empty())
            installer.CreateFromSharedFolder(options.SharedDir);
        else
            installer.CreateFromProgramFolder(options.ExeDir);
        if (installer.ToInstall().empty()) {
            log.WriteLine("Nothing to install");
            return 0;
        }
        // A failed installation arrives as an exception, so the next line is reached on success
        // only.
        installer.InstallAll();
        return 0;
    } catch (const std::exception& Error) {
        log.WriteLine(Error.what());
        if (!Environment.Console && !silent)
            MessageBoxDlg(Error.what(), Environment.ProgramName, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return 1;
    }
}

}  // namespace orbenta
