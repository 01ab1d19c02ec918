#include "app/mainwindow/MainWindowRun.h"

#include <QApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>

#include "app/mainwindow/HangingInstances.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/system/GlobalData.h"
#include "platform/ui/MessageBoxProvider.h"

namespace orbenta {

namespace {

// The log window's stand-in: messages and general lines go to standard output, line by line.
void LogWindowLine(const std::string& Text, int32_t Kind)
{
    if (Kind != 0 && Kind != 2) return;
    std::printf("%s\n", Text.c_str());
    std::fflush(stdout);
}

int RunWindow(TObAppCore& Core, int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallQtMessageDialogProvider();
    auto& core = dynamic_cast<TObAppCoreLinked&>(Core);
    auto* window = new TObWindow(core);
    window->setAttribute(Qt::WA_DeleteOnClose);

    // SIGTERM, held since the start, is read here and closes the window as the user would.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    const int terminateFd = signalfd(-1, &terminate, SFD_CLOEXEC | SFD_NONBLOCK);
    std::unique_ptr<QSocketNotifier> terminateNotifier;
    if (terminateFd >= 0) {
        terminateNotifier = std::make_unique<QSocketNotifier>(terminateFd, QSocketNotifier::Read);
        QObject::connect(terminateNotifier.get(), &QSocketNotifier::activated, [terminateFd] {
            signalfd_siginfo info{};
            while (read(terminateFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            // A request to end is not the user's close: tiny mode and the link question do not
            // keep the program open.
            if (Gd) Gd->ForcedClose = true;
            if (TObWindow* w = ObWindow()) w->close();
        });
    }
    window->show();
    // Other instances see that this one shows its window and is not hanging.
    const TWindowPresence presence;
    const int result = QApplication::exec();
    // A window still open (the loop was ended otherwise) is closed as the user would.
    if (TObWindow* w = ObWindow()) {
        w->close();
        delete ObWindow();
    }
    terminateNotifier.reset();
    if (terminateFd >= 0) close(terminateFd);
    return result;
}

}  // namespace

void HoldTerminateSignal()
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
}

TProgramRun MainWindowProgramRun()
{
    return {[] { return MakeOwned<TObAppCoreLinked>(TObAppCoreOptions{}, LogWindowLine); }, RunWindow};
}

}  // namespace orbenta
