// The main program's run: the application object made at the start of the program, the
// window-bound core, then the main window until it closes or the process is asked to end
// (SIGTERM closes it as the user would).
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "app/core/ObAppCore.h"
#include "app/core/ProgramEntry.h"

class QApplication;
class QSocketNotifier;

namespace orbenta {

class TAdPlugInManager;
class TWindowPresence;

// Holds SIGTERM for the run's own handling: called first in main, before any thread exists, so
// that no thread (the database engine installs its own handlers) takes the signal instead.
void HoldTerminateSignal();

// The program's application object, made first in main and kept to its end:
// - this process is marked as a live instance from here until its main window has gone, so that
//   another instance never takes it for hanging while it still starts;
// - messages show in boxes from here on; errors and warnings go to standard error as well;
// - SIGTERM is read in the event loop, also while a box is open: it closes the open boxes (boxes
//   asked for afterwards are not shown) and then the main window, as a forced close. A start
//   that is asked to end before its main window exists ends without one.
class TProgramApplication {
public:
    // argc must outlive the object (the application object keeps a reference).
    TProgramApplication(int& argc, char** argv);
    ~TProgramApplication();
    TProgramApplication(const TProgramApplication&) = delete;
    TProgramApplication& operator=(const TProgramApplication&) = delete;

    // The one object of the process, or nullptr.
    static TProgramApplication* Instance();

    bool TerminateRequested() const { return terminateRequested_.load(); }
    // Runs the event loop until the main window has closed.
    int Exec();
    // The main window has gone: from now on other instances may take this one for hanging.
    void WindowGone();

private:
    void ReadTerminateSignal();
    void CloseOnceNoBoxIsOpen();

    std::unique_ptr<TWindowPresence> presence_;
    std::unique_ptr<QApplication> application_;
    // Reads the font database while the start goes on.
    std::thread fontDatabase_;
    int terminateFd_ = -1;
    std::unique_ptr<QSocketNotifier> terminateNotifier_;
    std::atomic<bool> terminateRequested_{false};  // read by boxes asked for on any thread
    bool inMainLoop_ = false;
};

// The storage services as the program with windows installs them: the backends with their
// configuration pages.
void InstallProgramStorageServices();

// The program's driver manager: the acquisition host's registry of the packages of the
// installation's driver folder.
TDriverManagerFactory ProgramDriverManager();

// The program's directory plug-ins: those of its library folder, shown the core's session once
// the core exists.
TAdPlugInManager& ProgramDirectoryPlugins();

TProgramRun MainWindowProgramRun();

}  // namespace orbenta
