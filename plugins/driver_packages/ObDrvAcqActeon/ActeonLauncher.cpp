/*
 * Makes the launcher on demand, holds it in a function-local static and drives it by a Qt timer.
 * Control runs in a circle: the launcher switches the timer through its last hook, and each
 * timeout comes back to it as OnTimer. After FreeLibraryMap2w a further LibraryMap2w call makes a
 * new launcher.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonLauncher.h"

#include <QTimer>

#include <chrono>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

struct TLibraryMap2w {
    TLibraryMap2w()
        : Sdk(TMap2wHooks{[](const std::string& Line) { LogDevice(Line, llInfo); },
                          [](const std::string& Text) { ShowErrorMsg(Text); },
                          [] {
                              // The steady clock does not jump when the system time is set, so
                              // differences between two readings stay true.
                              return std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
                          },
                          [this](bool On) {
                              if (On)
                                  Timer.start();
                              else
                                  Timer.stop();
                          }},
              SystemFolderPath(TSystemFolder::UserData))
    {
        Timer.setInterval(TMap2wSdk::TimerIntervalMs);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Sdk.OnTimer(); });
    }

    // Declared first: the launcher turns it off when it is freed.
    QTimer Timer;
    TMap2wSdk Sdk;
};

std::unique_ptr<TLibraryMap2w>& Instance()
{
    static std::unique_ptr<TLibraryMap2w> instance;
    return instance;
}

}  // namespace

TMap2wSdk& LibraryMap2w()
{
    if (!Instance()) Instance() = std::make_unique<TLibraryMap2w>();
    return Instance()->Sdk;
}

// References handed out by LibraryMap2w dangle after this.
void FreeLibraryMap2w() { Instance().reset(); }

}  // namespace orbenta::ObDrvAcqActeon
