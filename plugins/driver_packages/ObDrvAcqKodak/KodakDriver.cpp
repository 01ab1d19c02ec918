/*
 * Loads the vendor's GIP library, moves it through the states unloaded, loaded, initialised and
 * waiting to close, and passes its messages to the sub-drivers. StartUntil and StopUntil set a
 * target and step towards it; a stop that finds a sub-driver still open pauses, and is resumed
 * from WndProc after a later message. Library messages enter through the pump's Sink, are queued
 * as Qt events and reach the sub-drivers in a fixed order until one accepts them. Changing the SDK
 * folder uses the same steps, as a full stop followed by a new start.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

#include <array>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "platform/rtl/Format.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakOtherSubDrivers.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPanoCephCtDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

TKodakDriver* SharedDriver = nullptr;

// Registered at run time so that the type differs from other custom event types in the process.
const QEvent::Type GipMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries one library message through the Qt event queue. In the initialiser list the inner names
// are the parameters, which hide the members of the same name.
struct TGipMessageEventData : QEvent {
    TGipMessageEventData(uint32_t Message, intptr_t First, intptr_t Second)
        : QEvent(GipMessageEvent), Message(Message), First(First), Second(Second)
    {
    }
    uint32_t Message;
    intptr_t First;
    intptr_t Second;
};

std::string LoadLibraryCodeText(intptr_t Code)
{
    static constexpr std::array<const char*, 9> Texts = {
        "Xray.dll LoadLibrary has failed",       "Vidmisc.dll LoadLibrary has failed",
        "Pano.dll LoadLibrary has failed",       "FileV5.dll LoadLibrary has failed",
        "ModuleFichier.dll LoadLibrary has failed", "ImgProcessing.dll LoadLibrary has failed",
        "GraphicObjects.dll LoadLibrary has failed", "Orex.dll LoadLibrary has failed",
        "Loading of Videao acquisition has failed (file emul_video.dll)"};
    // The sign is checked before the cast, since a negative code would turn into a huge index.
    // Code 0 gives the Xray.dll text, 8 the last one and 9 "Unknown library code: 9".
    if (Code >= 0 && static_cast<size_t>(Code) < Texts.size()) return Texts[static_cast<size_t>(Code)];
    return Format("Unknown library code: %d", Code);
}

// A plain name of a folder in the installation's vendor folder: no path, no "." or "..".
bool IsSdkFolderName(const std::string& Name)
{
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\\') == std::string::npos;
}

bool HoldsSdk(const std::string& Name)
{
    std::error_code error;
    // The name is checked before a path is built from it. With the error_code overload an
    // unreadable folder counts as holding no SDK and does not throw.
    return IsSdkFolderName(Name) &&
           std::filesystem::is_regular_file(std::filesystem::path(VendorSdkFolder(Name)) / GipSdkFileName, error);
}

// The SDK folder the machine's registry names (HKEY_CLASSES_ROOT\Trophy), counted only as the
// name of an SDK folder of the installation that holds the library; empty when there is none.
std::string FindKodakSdk()
{
    static constexpr const char* Key = "SOFTWARE\\Classes\\Trophy";
    if (!LocalMachineKeyExists(Key)) return {};
    // GipInstallDir takes precedence over InstallDir. A value that is a full path, such as
    // "C:\Trophy", fails the folder-name test, is traced, and the next value is tried.
    for (const char* value : {"GipInstallDir", "InstallDir"}) {
        KodakTrace(Format("Checking for Kodak SDK in registry: HKEY_CLASSES_ROOT\\Trophy (%s)", value));
        const std::optional<std::string> folder = ReadLocalMachineValue(Key, value);
        if (!folder || folder->empty()) continue;
        if (HoldsSdk(*folder)) return *folder;
        KodakTrace(Format("'%s' is not an SDK folder of the installation holding %s", *folder, GipSdkFileName));
    }
    return {};
}

}  // namespace

std::string KodakDriverStateName(int32_t State)
{
    static constexpr std::array<const char*, 4> Names = {"kdsUnloaded", "kdsLoaded", "kdsInitialized",
                                                         "kdsWaitingToClose"};
    // The names are indexed by the state's number, so they must stay in the order of the state
    // enumeration. A number outside the table is returned as digits.
    if (State >= 0 && static_cast<size_t>(State) < Names.size()) return Names[static_cast<size_t>(State)];
    return std::to_string(State);
}

uint64_t GipFileVersion(const std::string& Text)
{
    uint64_t version = 0;
    std::istringstream in(Text);
    std::string part;
    for (int i = 0; i < 4; ++i) {
        uint64_t value = 0;
        if (std::getline(in, part, '.')) {
            try {
                value = std::stoul(part) & 0xFFFF;
            } catch (const std::exception&) {
                value = 0;
            }
        }
        version = version << 16 | value;
    }
    return version;
}

// Runs Call on a worker thread while a local event loop keeps the calling thread handling events,
// and returns when Call is done. Other events, library messages included, can therefore be handled
// before this function returns, so callers must expect state to change meanwhile.
void RunBlockingCall(const std::function<void()>& Call)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            Call();
        } catch (...) {
            // An exception that left the thread function would end the process, so it is carried
            // over and thrown again in the calling thread.
            failure = std::current_exception();
        }
        // Queued, not called directly: if Call finishes before exec has started, the quit waits in
        // the queue. A direct quit at that moment would be lost and the loop would never end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join comes before failure is read and before loop goes out of scope, as the worker uses
    // both.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void TGipMessagePump::Post(uint32_t Message, intptr_t First, intptr_t Second)
{
    // postEvent may be called from any thread and takes ownership of the event. The message is
    // handled later, in the pump's own thread, never inside this call.
    QCoreApplication::postEvent(this, new TGipMessageEventData(Message, First, Second));
}

void TGipMessagePump::Sink(void* Context, uint32_t Message, intptr_t First, intptr_t Second)
{
    // A plain function, as the library's callback needs; Context is the pump pointer that
    // InitializeLibrary passed in.
    if (Context != nullptr) static_cast<TGipMessagePump*>(Context)->Post(Message, First, Second);
}

void TGipMessagePump::customEvent(QEvent* Event)
{
    // The type check is what makes the cast below valid.
    if (Event->type() != GipMessageEvent) return;
    const auto* message = static_cast<TGipMessageEventData*>(Event);
    driver_.WndProc(message->Message, message->First, message->Second);
}

// The constructor itself loads no library: that waits for the first StartUntil.
TKodakDriver::TKodakDriver()
    : rvg_(std::make_unique<TKodakRvgDriver>(*this)),
      panoCephCt_(std::make_unique<TKodakPanoCephCtDriver>(*this)),
      orex_(std::make_unique<TKodakOrexDriver>(*this)),
      videoV1_(std::make_unique<TKodakVideoDriverV1>(*this)),
      videoV2_(std::make_unique<TKodakVideoDriverV2>(*this))
{
}

TKodakDriver::~TKodakDriver()
{
    StopUntil(kdsUnloaded);
    // The sub-drivers asked to close from inside a message have posted themselves their close
    // message: it is let through for a while (the pump goes only after it).
    QElapsedTimer waited;
    waited.start();
    while (state_ == kdsWaitingToClose && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A sub-driver that has not closed within the five seconds no longer holds up the shutdown:
    // the library is dropped regardless.
    if (state_ == kdsWaitingToClose) {
        UnLoad();
        SetState(kdsUnloaded);
    }
    // The pump outlives the library, which was given its address as callback context. Events still
    // queued for it are discarded by Qt when it is destroyed.
    pump_.reset();
}

TKodakDriver& TKodakDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TKodakDriver();
    return *SharedDriver;
}

TKodakDriver* TKodakDriver::SharedIfAny() { return SharedDriver; }

void TKodakDriver::FreeShared()
{
    // The pointer is cleared after the destructor has finished. While that still lets messages
    // through, Shared() thus returns this object and does not build a second driver.
    delete SharedDriver;
    SharedDriver = nullptr;
}

// Takes a folder name, empty for the default. A name that is refused counts as empty, and a name
// that differs from the current one only in case is no change.
void TKodakDriver::SetSdkLocation(const std::string& Folder)
{
    std::string folder = Folder;
    if (!folder.empty() && !IsSdkFolderName(folder)) {
        KodakTrace(Format("SDK location '%s' is not the name of an SDK folder of the installation: using '%s'",
                          Folder, GipSdkFolderName));
        folder.clear();
    }
    if (SameText(folder, sdkLocation_)) return;
    // Leaving a named folder stops the library here. Coming from the empty name stops nothing: if
    // a library is running, the next StartUntil sees the difference and restarts it.
    if (!sdkLocation_.empty()) {
        KodakTrace(Format("SDK location changing from '%s' to '%s'", sdkLocation_, folder));
        StopUntil(kdsUnloaded);
    }
    sdkLocation_ = folder;
}

void TKodakDriver::StartUntil(TKodakDriverState Target)
{
    // The target is kept after the call, because a restart completed later from a message steps to
    // it again.
    startTarget_ = Target;
    HandleStartEvent();
}

void TKodakDriver::StopUntil(TKodakDriverState Target)
{
    stopTarget_ = Target;
    HandleStopEvent();
}

void TKodakDriver::SetState(TKodakDriverState State)
{
    if (State == state_) return;
    KodakTrace(Format("Kodak driver state changed from '%s' to '%s'", KodakDriverStateName(state_),
                      KodakDriverStateName(State)));
    state_ = State;
}

// Steps up to startTarget_. From unloaded with the initialised target it loads, goes round again
// and initialises; a failed load leaves the state at unloaded.
void TKodakDriver::HandleStartEvent()
{
    while (state_ < startTarget_) {
        if (state_ == kdsUnloaded) {
            if (!Load()) return;
            SetState(kdsLoaded);
        } else if (state_ == kdsLoaded) {
            if (InitializeLibrary()) SetState(kdsInitialized);
            return;
        } else {
            return;
        }
    }
    // Reached with a library that is already far enough up. If a named folder has been chosen
    // since it was loaded, the stop below tears it down and its end starts it again. The flag must
    // be set before StopUntil, which may finish at once.
    if (state_ > kdsUnloaded && !sdkLocation_.empty() && sdkLocation_ != sdkFolderInUse_) {
        restartPending_ = true;
        StopUntil(kdsUnloaded);
    }
}

// Steps down to stopTarget_, and is entered again from WndProc while a sub-driver is still
// closing. With nothing open, a stop from initialised to unloaded passes through loaded in a
// single call.
void TKodakDriver::HandleStopEvent()
{
    while (state_ > stopTarget_) {
        if (state_ == kdsLoaded) {
            UnLoad();
            SetState(kdsUnloaded);
            continue;
        }
        // The sub-drivers are asked to close just once, on leaving the initialised state. A later
        // entry in the waiting state goes straight to the check below.
        if (state_ == kdsInitialized) {
            rvg_->StopUntilClosed();
            panoCephCt_->StopUntilClosed();
            orex_->StopUntilClosed();
            videoV1_->StopUntilClosed();
            videoV2_->StopUntilClosed();
        }
        if (!AllSubDriversClosed()) {
            // The library must stay loaded until the open sub-drivers have closed, so the stop
            // ends here for now. WndProc resumes it after the next message.
            SetState(kdsWaitingToClose);
            return;
        }
        SetState(kdsLoaded);
    }
    // Reached only when the stop has arrived at its target. The flag is cleared first, so that the
    // start below does not trigger another restart when a later stop ends.
    if (restartPending_) {
        restartPending_ = false;
        HandleStartEvent();
    }
}

bool TKodakDriver::AllSubDriversClosed() const
{
    return rvg_->IsClosed() && panoCephCt_->IsClosed() && orex_->IsClosed() && videoV1_->IsClosed() &&
           videoV2_->IsClosed();
}

// The configured folder wins, then one named by the registry, then the default name. The registry
// is not read when a folder is configured.
std::string TKodakDriver::SdkFolderName() const
{
    if (!sdkLocation_.empty()) return sdkLocation_;
    const std::string found = FindKodakSdk();
    if (!found.empty()) {
        KodakTrace(Format("Found Kodak SDK in '%s'", VendorSdkFolder(found)));
        return found;
    }
    return GipSdkFolderName;
}

// Loads the library and fills sdk_ with its entry points. On failure the user is told, false is
// returned and no library is held, so the state can stay unloaded.
bool TKodakDriver::Load()
{
    if (library_ && library_->IsLoaded()) return true;
    try {
        // Records the configured name, not the folder SdkFolderName finds, because
        // HandleStartEvent compares it with sdkLocation_. An empty name therefore stays empty
        // here.
        sdkFolderInUse_ = sdkLocation_;
        library_ = std::make_unique<TVendorLibrary>(SdkFolderName(), GipSdkFileName);
        struct TBinding {
            const char* Name;
            void** Target;
            bool Required;
        };
        size_t unused = 0;
        // Gives the next free slot to an entry that is looked up but not called through a typed
        // pointer. sdk_.Unused needs at least as many slots as the table has spare() rows.
        auto spare = [&] { return &sdk_.Unused[unused++]; };
        // Cleared before the lookup, so that an address from an earlier load cannot pass for a
        // found entry. The table then holds pointers into sdk_, which must not move while they are
        // in use.
        sdk_ = {};
        const std::vector<TBinding> bindings = {
            {"GIP_LoadLibrary", reinterpret_cast<void**>(&sdk_.LoadLibrary), true},
            {"GIP_FreeSGIPImage", reinterpret_cast<void**>(&sdk_.FreeSGIPImage), true},
            {"GIP_AllocSGIPImage", spare(), true},
            {"GIP_AllocSGIPImageAndBuffer", spare(), true},
            {"GIP_FilterRVGImage", reinterpret_cast<void**>(&sdk_.FilterRVGImage), true},
            {"GIP_FilterPANOImage", spare(), true},
            {"GIP_FilterPANOImage2", reinterpret_cast<void**>(&sdk_.FilterPANOImage2), true},
            {"GIP_FilterCEPHImage", spare(), true},
            {"GIP_FilterCEPHImage2", reinterpret_cast<void**>(&sdk_.FilterCEPHImage2), false},
            {"GIP_FilterSCImage", spare(), false},
            {"GIP_ConvertToHGlobal", reinterpret_cast<void**>(&sdk_.ConvertToHGlobal), true},
            {"GIP_ConvertToSGIPImage", spare(), true},
            {"GIP_UpdateHGLOBALPalette", spare(), true},
            {"GIP_DisplayLogo", spare(), false},
            {"GIP_MirrorImage", spare(), true},
            {"GIP_RotateImage", spare(), true},
            {"GIP_OpenImage", spare(), false},
            {"GIP_RVGOpenDriver", reinterpret_cast<void**>(&sdk_.RVGOpenDriver), true},
            {"GIP_RVGCloseDriver", reinterpret_cast<void**>(&sdk_.RVGCloseDriver), true},
            {"GIP_RVGLaunchImageGrab", reinterpret_cast<void**>(&sdk_.RVGLaunchImageGrab), true},
            {"GIP_RVGLaunchImageGrabEx", reinterpret_cast<void**>(&sdk_.RVGLaunchImageGrabEx), false},
            {"GIP_RVGGetBinningMode", reinterpret_cast<void**>(&sdk_.RVGGetBinningMode), true},
            {"GIP_RVGSetBinningMode", reinterpret_cast<void**>(&sdk_.RVGSetBinningMode), true},
            {"GIP_RVGGetCCXMode", reinterpret_cast<void**>(&sdk_.RVGGetCCXMode), true},
            {"GIP_RVGSetCCXMode", reinterpret_cast<void**>(&sdk_.RVGSetCCXMode), true},
            {"GIP_RVGCancelAcquisition", reinterpret_cast<void**>(&sdk_.RVGCancelAcquisition), false},
            {"GIP_RVGGetSensorSerialNumber", reinterpret_cast<void**>(&sdk_.RVGGetSensorSerialNumber), false},
            {"GIP_RVGSetRVG6ImgProcessingMode", reinterpret_cast<void**>(&sdk_.RVGSetRVG6ImgProcessingMode), false},
            {"GIP_RVGSetRVG7ImgProcessingMode", reinterpret_cast<void**>(&sdk_.RVGSetRVG7ImgProcessingMode), false},
            {"GIP_STVOpenDriver", spare(), false},
            {"GIP_STVCloseDriver", spare(), false},
            {"GIP_STVOpenVideo", spare(), false},
            {"GIP_STVCloseVideo", spare(), false},
            {"GIP_STVLiveVideo", spare(), false},
            {"GIP_STVFrozeVideo", spare(), false},
            {"GIP_STVLaunchImageGrab", spare(), false},
            {"GIP_STVGetVideoSize", spare(), false},
            {"GIP_STVVideoSettings", spare(), false},
            {"GIP_STVSelectSource", spare(), false},
            {"GIP_STVGetVideoSourceList", spare(), false},
            {"GIP_STVFreeVideoSourceList", spare(), false},
            {"GIP_STVGetActiveSourceName", spare(), false},
            {"GIP_STVSelectSourceName", spare(), false},
            {"GIP_EmulVideoOpen", spare(), false},
            {"GIP_EmulVideoOpenEx", spare(), false},
            {"GIP_EmulVideoClose", spare(), false},
            {"GIP_EmulVideoStartGrab", spare(), false},
            {"GIP_EmulVideoSensorState", spare(), false},
            {"GIP_PANOOpenDriver", reinterpret_cast<void**>(&sdk_.PANOOpenDriver), true},
            {"GIP_PANOCloseDriver", reinterpret_cast<void**>(&sdk_.PANOCloseDriver), true},
            {"GIP_PANOLaunchImageGrab", reinterpret_cast<void**>(&sdk_.PANOLaunchImageGrab), true},
            {"GIP_PANOLaunchImageGrab2", reinterpret_cast<void**>(&sdk_.PANOLaunchImageGrab2), false},
            {"GIP_PANOCombineTMJ", spare(), true},
            {"GIP_CEPHLaunchImageGrab", reinterpret_cast<void**>(&sdk_.CEPHLaunchImageGrab), true},
            {"GIP_CEPHLaunchImageGrab2", reinterpret_cast<void**>(&sdk_.CEPHLaunchImageGrab2), false},
            {"GIP_3DLaunchImageGrab", reinterpret_cast<void**>(&sdk_.LaunchImageGrab3D), false},
            {"GIP_PANOGetPreviewMode", spare(), true},
            {"GIP_PANOSetPreviewMode", spare(), true},
            {"GIP_BrowseForMaskFiles", spare(), false},
            {"GIP_OREXOpenDriver", spare(), false},
            {"GIP_OREXOpenDriverEX", spare(), false},
            {"GIP_OREXOpenDriverEXEX", spare(), false},
            {"GIP_OREXLaunchImageGrab", spare(), false},
            {"GIP_OREXCloseDriver", reinterpret_cast<void**>(&sdk_.OREXCloseDriver), false},
            {"GIP_CRAcquisitionCorrection", spare(), false},
        };
        // Every entry is looked up as optional, so that each missing required one is named.
        std::vector<TVendorLibrary::TEntry> entries;
        for (const TBinding& binding : bindings) entries.push_back({binding.Name, binding.Target, false});
        // A missing entry does not fail this call, as each one is marked optional; false means
        // that the library itself could not be loaded.
        if (!library_->Load(entries)) {
            ShowErrorMsg(std::string("Error loading DLL: ") + GipSdkFileName + "\n\n" + library_->Problem());
            library_.reset();
            return false;
        }
        const std::string version = library_->VersionText();
        KodakTrace(Format("Using '%s' with product version: %s", library_->Path(), version));
        fileVersion_ = GipFileVersion(version);
        bool complete = true;
        for (const TBinding& binding : bindings) {
            // An optional entry that was not found stays null in sdk_, so code that uses one must
            // test it before the call.
            if (!binding.Required || *binding.Target != nullptr) continue;
            ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", binding.Name, GipSdkFileName));
            complete = false;
        }
        // UnLoad clears sdk_, which the table points into, so it has to wait until the loop has
        // looked at each row.
        if (!complete) UnLoad();
        return complete;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception in KodakDriver.Load: ") + e.what());
        UnLoad();
        return false;
    }
}

void TKodakDriver::UnLoad()
{
    // Also called when a load has failed half way, so library_ may be null. The function pointers
    // are cleared with it, since they would point into an unloaded library. The pump stays for the
    // next start.
    if (library_) {
        KodakTrace("Unloading Kodak driver");
        library_.reset();
    }
    sdk_ = {};
    fileVersion_ = 0;
    sdkFolderInUse_.clear();
}

bool TKodakDriver::InitializeLibrary()
{
    // Created once and kept across restarts. It must exist before GIP_LoadLibrary is called, which
    // receives its address and may report through it.
    if (!pump_) {
        KodakTrace("Allocating message window");
        pump_ = std::make_unique<TGipMessagePump>(*this);
    }
    KodakTrace("GIP_LoadLibrary");
    sdk_.LoadLibrary(pump_.get(), &TGipMessagePump::Sink, "ORBENTA", GipApplicationId);
    // True means only that the call was made. Parts the library could not load are reported later,
    // as MSG_GIP_ERROR_LOADLIBRARY.
    return true;
}

void TKodakDriver::PostMessage(uint32_t Message, intptr_t First, intptr_t Second)
{
    // Before the first initialisation there is no pump, and the message is dropped.
    if (pump_) pump_->Post(Message, First, Second);
}

void TKodakDriver::WndProc(uint32_t Message, intptr_t First, intptr_t Second)
{
    // Messages can still be queued when the library has gone; they are dropped, as the entry
    // points the sub-drivers would call are null by then.
    if (state_ == kdsUnloaded) return;
    // The chain stops at the first handler that returns true, so the order decides who gets a
    // message that two would accept.
    const bool handled = HandleOwnMessage(Message, First) || rvg_->HandleMessage(Message, First, Second) ||
                         panoCephCt_->HandleMessage(Message, First, Second) ||
                         orex_->HandleMessage(Message, First, Second) ||
                         videoV1_->HandleMessage(Message, First, Second) ||
                         videoV2_->HandleMessage(Message, First, Second);
    (void)handled;
    // The message may have closed the last open sub-driver, so a paused stop is tried again. This
    // comes after the handlers, which have to see the message first.
    if (state_ == kdsWaitingToClose) HandleStopEvent();
}

bool TKodakDriver::HandleOwnMessage(uint32_t Message, intptr_t First)
{
    // Only the load error belongs to the driver itself. It is traced and kept from the
    // sub-drivers; the state does not change.
    if (Message != MSG_GIP_ERROR_LOADLIBRARY) return false;
    KodakTrace("MSG_GIP_ERROR_LOADLIBRARY: " + LoadLibraryCodeText(First));
    return true;
}

}  // namespace orbenta::ObDrvAcqKodak
