// The client dependency setup program: its log, its command line and its two ways of running,
// silent (for installation scripts) or the wizard. Main thread.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installers/driver_setup/ClientDependencyInstaller.h"

namespace orbenta {

// The program's log: every line to standard output when it runs on a terminal, and to the log file
// once that is open.
class TDriverSetupLog {
public:
    explicit TDriverSetupLog(bool Console) : console_(Console) {}
    // Creates FileName, replacing an old file; false when it cannot be made.
    bool Open(const std::string& FileName);
    void WriteLine(const std::string& Line);
    bool Console() const { return console_; }

private:
    bool console_;
    std::ofstream file_;
};

// The engine that writes its log lines into the program's log.
class TMyObClientDependencyInstaller : public TObClientDependencyInstaller {
public:
    TMyObClientDependencyInstaller(const TPackageTools& Tools, TDriverSetupLog& Log)
        : TObClientDependencyInstaller(Tools), log_(Log)
    {
    }

protected:
    void WriteLogLine(const std::string& Line) override { log_.WriteLine(Line); }

private:
    TDriverSetupLog& log_;
};

// What the wizard starts from.
struct TDriverSetupWizardArgs {
    std::string ProgramFolder;  // empty: located
    std::string SharedFolder;   // empty: from the program folder
    bool AutoNext = false;
};

struct TDriverSetupEnvironment {
    TPackageTools Tools = SystemPackageTools();
    // The default log file's folder: the user's private temporary folder unless set.
    std::string TempFolder;
    std::string ProgramName = "DbDriverSetupTool";
    // Standard output is a terminal: the log goes there too and errors are not shown in boxes.
    bool Console = false;
    // Runs the wizard; true when it ended with everything installed. None: a run without one
    // fails.
    std::function<bool(const TDriverSetupWizardArgs&, TDriverSetupLog&)> RunWizard;
};

// "Parameters: " and one line per parameter.
std::vector<std::string> DriverSetupHelpLines();

// The whole run: 0 when everything needed is installed (or was already), 1 on any error or when
// the wizard did not finish its work; errors are logged and, unless on a terminal or silent,
// shown in a box.
int RunDriverSetup(const std::vector<std::string>& Args, const TDriverSetupEnvironment& Environment);

}  // namespace orbenta
