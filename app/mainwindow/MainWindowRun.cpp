#include "app/mainwindow/MainWindowRun.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/core/SingleInstance.h"
#include "app/core/StorageServices.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/HangingInstances.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/roles/directory/AdPluginManager.h"
#include "capture/scan/Ob3TwainManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/MessageBoxProvider.h"
#include "platform/win/ProgramFiles.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

namespace orbenta {

namespace {

TProgramApplication* programApplication = nullptr;

// How often a pending close looks again whether the boxes have gone.
constexpr int CloseRetryMs = 10;

sigset_t TerminateSet()
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    return terminate;
}

// A second start's wake and command line, and other programs' copied data and remote commands,
// reach the main window through the event loop.
class TInstanceService {
public:
    explicit TInstanceService(TSingleInstance* Instance) : instance_(Instance)
    {
        if (instance_ == nullptr || instance_->Handle() < 0) return;
        instance_->OnWake = [] {
            if (TObWindow* window = ObWindow()) window->PostWakeUp();
        };
        instance_->OnCommandLine = [](const std::vector<std::string>& Arguments) {
            if (TObWindow* window = ObWindow()) window->PostCommandLine(Arguments);
        };
        instance_->OnCopyData = [](uint64_t Kind, std::string Data) {
            if (TObWindow* window = ObWindow()) window->PostCopyData(Kind, std::move(Data));
        };
        instance_->OnRemoteCommand = [](uint16_t ItemId, uint16_t ControlValue) {
            if (TObWindow* window = ObWindow()) window->PostRemoteCommand(ItemId, ControlValue);
        };
        instance_->OnLinkCommand = [](const std::string& Text) {
            TObWindow* window = ObWindow();
            if (window == nullptr || !window->IsReadyForLink())
                return TLinkReply{false, 0, "Orbenta is not ready for link commands", 0, {}};
            return window->ExecuteLinkCommandForPeer(Text);
        };
        notifier_ = std::make_unique<QSocketNotifier>(instance_->Handle(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { instance_->ProcessClients(); });
    }
    ~TInstanceService()
    {
        notifier_.reset();
        if (instance_ == nullptr) return;
        instance_->OnWake = nullptr;
        instance_->OnCommandLine = nullptr;
        instance_->OnCopyData = nullptr;
        instance_->OnRemoteCommand = nullptr;
        instance_->OnLinkCommand = nullptr;
    }
    TInstanceService(const TInstanceService&) = delete;
    TInstanceService& operator=(const TInstanceService&) = delete;

private:
    TSingleInstance* instance_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The program's application object: an exception that escapes the handling of an event (a menu
// command, a button, a timer, a paint) is shown in the error box and kept in the log, and the
// program goes on; Qt would otherwise end the process. One that escapes while such a box is open
// goes to the log alone, so that a failing paint cannot stack boxes.
class TGuardedApplication final : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        try {
            return QApplication::notify(Receiver, Event);
        } catch (const EAbort&) {
            // Reported already where it was raised.
        } catch (const std::exception& failure) {
            ReportEscaped(failure.what());
        } catch (...) {
            ReportEscaped("Unknown exception");
        }
        return false;
    }

private:
    void ReportEscaped(const std::string& Text)
    {
        LogGeneral("Exception while handling an event: " + Text, llInfo);
        if (reporting_) return;
        reporting_ = true;
        ShowErrorMsg(Text);
        reporting_ = false;
    }

    bool reporting_ = false;
};

// Qt keeps its animation timers in thread-local objects, and the first use of one in a thread
// registers its destructor under the dynamic loader's lock. The main window's first layout makes
// that first use while the database engine, starting in the background, probes thousands of
// library names under the same lock: the layout waited for most of the probe. Used once before
// the engine starts, the timers are there when the layout asks for them.
void UseAnimationTimersOnce()
{
    QVariantAnimation animation;
    animation.setDuration(1);
    animation.start();
    animation.stop();
}

int RunWindow(TObAppCore& Core, TSingleInstance* Instance, int /*argc*/, char** /*argv*/)
{
    TProgramApplication* application = TProgramApplication::Instance();
    if (application == nullptr) throw Exception("The main window needs the program's application object");
    if (application->TerminateRequested()) return 0;
    auto& core = dynamic_cast<TObAppCoreLinked&>(Core);
    // The database opens in the background while the window is built; the deferred start-up's
    // step into "database open" takes it over.
    UseAnimationTimersOnce();
    core.PrepareDatabase();
    auto* window = new TObWindow(core);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // With several instances allowed none holds the channel; the bus name then goes to the first.
    window->SetInstance(Instance != nullptr ? Instance->InstanceNumber() : 0, [Instance](bool Ready) {
        if (Instance != nullptr) Instance->SetLinkReady(Ready);
    });
    window->StartAutomation();
    const TInstanceService service(Instance);
    window->show();
    const int result = application->Exec();
    // A window still open (the loop was ended otherwise) is closed as the user would.
    if (TObWindow* w = ObWindow()) {
        w->close();
        delete ObWindow();
    }
    application->WindowGone();
    // The scanner library goes with the program.
    TOb3TwainManager::ReleaseInstance();
    return result;
}

}  // namespace

void HoldTerminateSignal()
{
    const sigset_t terminate = TerminateSet();
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
}

TProgramApplication::TProgramApplication(int& argc, char** argv)
    : presence_(std::make_unique<TWindowPresence>()), application_(std::make_unique<TGuardedApplication>(argc, argv))
{
    // Fontconfig's configuration and the list of fonts are read here, beside the rest of the start;
    // the window's first text waits for them instead of reading them itself.
    fontDatabase_ = std::thread([] { QFontDatabase::families(); });
    programApplication = this;
    InstallQtMessageDialogProvider();
    const TMessageDialogProvider boxes = SetMessageDialogProvider({});
    SetMessageDialogProvider([this, boxes](const TMessageDlgRequest& Request) {
        // Also in the terminal, for a start from there and for the record.
        if (Request.DlgType == TMsgDlgType::mtError || Request.DlgType == TMsgDlgType::mtWarning) {
            const std::string caption = Request.Caption.empty() ? MsgDlgTypeCaption(Request.DlgType) : Request.Caption;
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), Request.Text.c_str());
            std::fflush(stderr);
        }
        // A program asked to end shows nothing more: the answer is the one Enter would give.
        if (terminateRequested_) return Request.DefaultButton ? ModalResultOf(*Request.DefaultButton) : mrNone;
        return boxes(Request);
    });

    const sigset_t terminate = TerminateSet();
    terminateFd_ = signalfd(-1, &terminate, SFD_CLOEXEC | SFD_NONBLOCK);
    if (terminateFd_ < 0) return;
    terminateNotifier_ = std::make_unique<QSocketNotifier>(terminateFd_, QSocketNotifier::Read);
    QObject::connect(terminateNotifier_.get(), &QSocketNotifier::activated, [this] { ReadTerminateSignal(); });
}

TProgramApplication::~TProgramApplication()
{
    fontDatabase_.join();
    SetMessageDialogProvider({});
    terminateNotifier_.reset();
    if (terminateFd_ >= 0) close(terminateFd_);
    application_.reset();
    presence_.reset();
    programApplication = nullptr;
}

TProgramApplication* TProgramApplication::Instance() { return programApplication; }

int TProgramApplication::Exec()
{
    inMainLoop_ = true;
    const int result = QApplication::exec();
    inMainLoop_ = false;
    return result;
}

void TProgramApplication::WindowGone() { presence_.reset(); }

void TProgramApplication::ReadTerminateSignal()
{
    signalfd_siginfo info{};
    while (read(terminateFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    terminateRequested_ = true;
    // A request to end is not the user's close: tiny mode and the link question do not keep the
    // program open.
    if (Gd) Gd->ForcedClose = true;
    CloseOnceNoBoxIsOpen();
}

void TProgramApplication::CloseOnceNoBoxIsOpen()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    }
    QTimer::singleShot(CloseRetryMs, application_.get(), [this] {
        // The window closes from the main loop itself, never from the loop of a box that the
        // start-up (or anything else on the stack below it) still waits for.
        if (!inMainLoop_ || QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() != nullptr) {
            CloseOnceNoBoxIsOpen();
            return;
        }
        if (TObWindow* window = ObWindow())
            window->close();
        else
            QApplication::quit();
    });
}

void InstallProgramStorageServices()
{
    InstallStorageServices(FrameClassOf<TOb3FirebirdDbCfgFrame>, FrameClassOf<TSqlServerDacCfgFrame>);
}

TDriverManagerFactory ProgramDriverManager()
{
    return [](TLocalPersistentValuesMgr& Values, IAppIntfForDriverPackages* Host) -> std::unique_ptr<IDriverManager> {
        return std::make_unique<TDriverManager>(Values, Host);
    };
}

TAdPlugInManager& ProgramDirectoryPlugins()
{
    static TAdPlugInManager plugins(nullptr, ProgramLibraryFolder(), nullptr);
    return plugins;
}

TProgramRun MainWindowProgramRun()
{
    return {[]() -> std::unique_ptr<TObAppCore> {
                // Help pages lie in the program's data folder.
                TObAppCoreOptions options;
                options.InstallServices = InstallProgramStorageServices;
                options.Help = &ProgramHelp();
                options.DirectoryPlugins = &ProgramDirectoryPlugins();
                options.MakeDriverManager = ProgramDriverManager();
                auto core = MakeOwned<TObAppCoreLinked>(options);
                ProgramDirectoryPlugins().SetSessionData(core->GetSessionData());
                return core;
            },
            RunWindow};
}

}  // namespace orbenta
