/*
 * Binds the vendor's acquisition library and drives it through a ladder of numbered states, from
 * unloaded through loaded to initialized, with the acquisition states above. RaiseState climbs
 * that ladder and LowerState descends it, both one transition at a time through SetState, which
 * logs and reports each change. A query builds its XML request and hands it to ExecuteCommand,
 * which first raises the state, then exchanges the text through library handles in
 * RunAcquisitionXml and has the answer's status checked before anything is read from it. The entry
 * points in entries_ are usable only while library_ is loaded, so the two are set up and cleared
 * together.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

#include <QTimer>

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyLog.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophySdk.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Every call into the vendor's library is named in the device log first.
template <typename TFunction, typename... TArgs>
auto Call(const char* Name, TFunction Function, TArgs... Args)
{
    // Logged before the call, so if the library hangs or crashes inside it, the last log line
    // names the function. Function is called without a null check, so its entry point must already
    // be bound.
    TrophyLog(Name);
    return Function(Args...);
}

// The request as "Input.xml" keeps the vendor's line ends.
std::string WithCrLf(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size() + Text.size() / 32);
    for (size_t i = 0; i < Text.size(); ++i) {
        // Only a bare line feed gains a carriage return: "a\nb" becomes "a\r\nb", while "a\r\nb"
        // passes unchanged. The i == 0 test keeps the look-back from reading before the start of
        // the text.
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) out += '\r';
        out += Text[i];
    }
    return out;
}

// A name of an installed SDK folder, nothing that could lead elsewhere.
bool IsPlainFolderName(const std::string& Name)
{
    // "trophy" passes, while "..", "a/b" and "a\b" are refused. Dots inside a longer name, as in
    // "sdk.2", are allowed.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\\') == std::string::npos && !HasControlCharacters(Name);
}

}  // namespace

struct TTrophyAcqDriver::TEntries {
    TAcquisition Acquisition = nullptr;
    TAcquisitionXMLCreate XmlCreate = nullptr;
    TAcquisitionXMLDestroy XmlDestroy = nullptr;
    TAcquisitionXMLGet XmlGet = nullptr;
    TAcquisitionXMLSet XmlSet = nullptr;
    TAcquisitionInfo Info = nullptr;
    TAcquisitionDllInit DllInit = nullptr;
    TAcquisitionDllRelease DllRelease = nullptr;
};

std::string TrophyAcqStateName(uint8_t State)
{
    // Indexed by the numeric state, so the order must match TTrophyAcqState, and a new state needs
    // its name at the same position. With nine names, 8 gives "tasAsyncImageDetected" and 9 falls
    // through to the text "9".
    static const char* const names[] = {"tasUnloaded",         "tasLoaded",           "tasInitialized",
                                        "tasAcquiring",        "tasLoadingImages",    "tasStartReconstTask",
                                        "tasWaitReconstructTask", "tasAsyncstarted", "tasAsyncImageDetected"};
    if (State < std::size(names)) return names[State];
    return std::to_string(State);
}

// Linear search in which the first match wins if a name was added twice. The pointer refers into
// the vector, so a later Add or Clear can invalidate it; use it before changing the list.
TImageDetectedItem* TImageDetectedList::Find(const std::string& FileName)
{
    for (TImageDetectedItem& item : items_)
        if (SameText(item.FileName, FileName)) return &item;
    return nullptr;
}

// TEntries is only declared in the header, so the constructor and destructor have to be defined
// here, after the struct is complete, for the unique_ptr to create and delete it.
TTrophyAcqDriver::TTrophyAcqDriver() : entries_(std::make_unique<TEntries>()) {}

TTrophyAcqDriver::~TTrophyAcqDriver()
{
    // Cleared first, because the lowering below passes through SetState and would otherwise call
    // back into an owner that may itself be going away.
    OnStateChange = nullptr;
    // An exception leaving a destructor would end the program, so it is logged here instead.
    try {
        SetStopState(tasUnloaded);
    } catch (const std::exception& e) {
        TrophyLog(std::string("Exception releasing Tropy Acquisition Driver: ") + e.what());
    }
}

std::string TTrophyAcqDriver::SdkFolderName() const
{
    if (SdkLocation.empty()) return TrophySdkFolder;
    // The name is checked before it is used to build a library path. A name that fails either test
    // falls back to the default folder with a log line, so a wrong setting alone does not stop
    // loading.
    if (IsPlainFolderName(SdkLocation) && TVendorLibrary(SdkLocation, TrophyAcquisitionFile).IsInstalled())
        return SdkLocation;
    TrophyLog("SdkLocation '" + SdkLocation + "' is not an installed SDK; using '" + TrophySdkFolder + "'");
    return TrophySdkFolder;
}

void TTrophyAcqDriver::SetState(uint8_t New)
{
    if (New == state_) return;
    const uint8_t old = state_;
    // Stored before the event fires, so a handler that reads State() already sees the new value.
    state_ = New;
    TrophyLog(Format("TropyAcq driver state changed from '%s' to '%s'", TrophyAcqStateName(old), TrophyAcqStateName(New)));
    if (OnStateChange) OnStateChange(this, old, New);
}

// Each pass makes one transition, so from tasUnloaded to tasInitialized takes two. A failed step
// leaves the state where it was: if InitSdk fails the driver stays in tasLoaded, and the next
// attempt repeats only the initialization. States above tasInitialized already satisfy that target
// and are left alone.
void TTrophyAcqDriver::RaiseState()
{
    while (state_ < targetState_) {
        if (state_ == tasUnloaded) {
            if (!LoadSdk()) return;
            SetState(tasLoaded);
        } else if (state_ == tasLoaded) {
            if (!InitSdk()) return;
            SetState(tasInitialized);
        } else {
            return;
        }
    }
}

// Repeats until the stop state is reached or a state has no step down. With stop state
// tasUnloaded, tasWaitReconstructTask goes to tasInitialized, then tasLoaded, then tasUnloaded.
// The release and unload helpers report standard exceptions themselves, so the state still moves
// down after one.
void TTrophyAcqDriver::LowerState()
{
    while (state_ > stopState_) {
        switch (state_) {
        case tasLoaded:
            UnloadSdk();
            SetState(tasUnloaded);
            break;
        case tasInitialized:
            ReleaseSdk();
            SetState(tasLoaded);
            break;
        case tasStartReconstTask:
            StopTimer();
            SetState(tasInitialized);
            break;
        case tasWaitReconstructTask:
            StopTimer();
            CoreEndTransferProgress(this);
            SetState(tasInitialized);
            break;
        case tasAsyncstarted:
            StopTimer();
            // Releases the library at once and skips tasInitialized. With stop state
            // tasInitialized (2) the driver therefore ends at tasLoaded (1), one below it, and the
            // next command initializes again.
            ReleaseSdk();
            SetState(tasLoaded);
            break;
        default:
            // Acquiring and handing on end by themselves.
            return;
        }
    }
}

void TTrophyAcqDriver::SetStopState(uint8_t State)
{
    stopState_ = State;
    LowerState();
}

// Compares with >= because the acquisition states are numbered higher and also count as
// initialized. The stop state is not consulted, so a driver lowered earlier is raised again.
bool TTrophyAcqDriver::EnsureInitialized()
{
    targetState_ = tasInitialized;
    RaiseState();
    return state_ >= tasInitialized;
}

bool TTrophyAcqDriver::LoadSdk()
{
    if (library_ && library_->IsLoaded()) return true;
    try {
        // The folder is resolved only when a library is loaded, so a changed SdkLocation takes
        // effect after the next unload and load.
        library_ = std::make_unique<TVendorLibrary>(SdkFolderName(), TrophyAcquisitionFile);
        TEntries& e = *entries_;
        // Each target is the address of a field inside *entries_. Resetting assigns a fresh
        // TEntries to the same object rather than replacing it, so entries_ is never null.
        const std::vector<TVendorLibrary::TEntry> entries = {
            {"Acquisition", reinterpret_cast<void**>(&e.Acquisition), false},
            {"AcquisitionXMLCreate", reinterpret_cast<void**>(&e.XmlCreate), false},
            {"AcquisitionXMLDestroy", reinterpret_cast<void**>(&e.XmlDestroy), false},
            {"AcquisitionXMLGet", reinterpret_cast<void**>(&e.XmlGet), false},
            {"AcquisitionXMLSet", reinterpret_cast<void**>(&e.XmlSet), false},
            {"AcquisitionInfo", reinterpret_cast<void**>(&e.Info), false},
            {"AcquisitionDllInit", reinterpret_cast<void**>(&e.DllInit), false},
            {"AcquisitionDllRelease", reinterpret_cast<void**>(&e.DllRelease), false},
        };
        // Bound as optional, so that the first missing one is named on its own.
        if (!library_->Load(entries)) {
            ShowErrorMsg(std::string("Error loading DLL: ") + TrophyAcquisitionFile + "\r\n\r\n" + library_->Problem());
            library_.reset();
            return false;
        }
        TrophyLog(Format("Using '%s' with product version: %s", library_->Path(), library_->VersionText()));
        for (const TVendorLibrary::TEntry& entry : entries)
            if (*entry.Target == nullptr) {
                ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", entry.Name, TrophyAcquisitionFile));
                // One missing entry point rejects the whole library. Dropping it and clearing the
                // pointers already bound means the next attempt starts from nothing.
                library_.reset();
                *entries_ = TEntries();
                return false;
            }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception in loading Tropy Acquisition Driver: ") + e.what());
        library_.reset();
        *entries_ = TEntries();
        return false;
    }
}

void TTrophyAcqDriver::UnloadSdk()
{
    TrophyLog("Unloading Tropy Acquisition Driver driver");
    try {
        // Once the library is gone its function addresses are no longer valid, so the entry points
        // are cleared right after it.
        library_.reset();
        *entries_ = TEntries();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception Unloading Tropy Acquisition Driver: ") + e.what());
    }
}

bool TTrophyAcqDriver::InitSdk()
{
    if (!library_ || !library_->IsLoaded()) return false;
    try {
        TrophyLog("Initializing Tropy Acquisition Driver driver");
        // Only the result 1 counts as success. The version queries that follow just feed the log,
        // and their failure does not fail the initialization.
        if (Call("AcquisitionDllInit", entries_->DllInit, 0) != 1) return false;
        const char* value = nullptr;
        if (Call("AcquisitionInfo", entries_->Info, "dllversion", &value) == 1 && value != nullptr)
            TrophyLog(std::string("Tropy Acquisition Dll version: ") + value);
        // Reset so that a second query which leaves the pointer unset cannot log the first answer
        // again.
        value = nullptr;
        if (Call("AcquisitionInfo", entries_->Info, "apiversion", &value) == 1 && value != nullptr)
            TrophyLog(std::string("Tropy Acquisition API version: ") + value);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception initializing Tropy Acquisition Driver: ") + e.what());
        return false;
    }
}

void TTrophyAcqDriver::ReleaseSdk()
{
    if (!library_ || !library_->IsLoaded()) return;
    try {
        TrophyLog("Releasing Tropy Acquisition Driver driver");
        Call("AcquisitionDllRelease", entries_->DllRelease, 0);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception releasing Tropy Acquisition Driver: ") + e.what());
    }
}

// Works with two library handles, one for the request and one for the answer. True means only that
// an answer handle came back; whether the command itself succeeded is decided later from the
// answer's text.
bool TTrophyAcqDriver::RunAcquisitionXml(const std::string& Request, std::string& Response)
{
    const intptr_t request = Call("AcquisitionXMLCreate", entries_->XmlCreate);
    if (request == 0) {
        ShowErrorMsg("Trophy AcquisitionXMLCreate did not return valid handle");
        return false;
    }
    bool ok = false;
    try {
        Call("AcquisitionXMLSet", entries_->XmlSet, request, Request.c_str());
        const intptr_t response = Call("Acquisition", entries_->Acquisition, request);
        if (response == 0) {
            ShowErrorMsg("Trophy Acquisition did not return a valid xml handle");
        } else {
            const char* text = Call("AcquisitionXMLGet", entries_->XmlGet, response);
            // Copied into a string before the answer handle is destroyed, since the text may not
            // outlive it. A null text becomes an empty answer and still returns true.
            Response = text == nullptr ? std::string() : std::string(text);
            Call("AcquisitionXMLDestroy", entries_->XmlDestroy, response);
            ok = true;
        }
    } catch (...) {
        // The request handle is given back here as well, before the exception travels on to the
        // caller.
        Call("AcquisitionXMLDestroy", entries_->XmlDestroy, request);
        throw;
    }
    Call("AcquisitionXMLDestroy", entries_->XmlDestroy, request);
    return ok;
}

bool TTrophyAcqDriver::ExecuteCommand(const std::string& Request, pugi::xml_document& Document,
                                      pugi::xml_node& Acquisition, bool SaveInput, bool SaveOutput)
{
    // Emptied first, so a caller never finds a node from an earlier command after a failure. On
    // success the node points into Document, which must outlive its use.
    Acquisition = pugi::xml_node();
    targetState_ = tasInitialized;
    RaiseState();
    if (state_ < tasInitialized) return false;
    TrophyLog("Acquisition: " + Request);
    std::string response;
    if (!RunAcquisitionXml(Request, response)) {
        TrophyLog("TrophyAcqAcquisition failed ");
        return false;
    }
    TrophyLog("Trophy acquisition succeeded");
    std::string problem;
    // Both files are a by-product: a failed write is logged as a warning and the command goes on.
    // They are written before the status check, so an answer that reports an error is kept too.
    if (SaveInput) {
        TrophyLog("SaveInputXml");
        if (!WritePrivateFile(TrophyTempPath(TrophyInputFileName), WithCrLf(Request), problem))
            LogDevice("Could not write " + TrophyTempPath(TrophyInputFileName) + ": " + problem, llWarning);
    }
    if (SaveOutput) {
        TrophyLog("SaveOutputXml");
        if (!WritePrivateFile(TrophyTempPath(TrophyOutputFileName), response, problem))
            LogDevice("Could not write " + TrophyTempPath(TrophyOutputFileName) + ": " + problem, llWarning);
    }
    return CheckResponseStatus(response, Document, Acquisition);
}

bool TTrophyAcqDriver::QueryDevices(const std::string& SensorType, TQueryDevices& Devices)
{
    // Cleared before the request, so a failed query leaves an empty list instead of old devices.
    Devices.Clear();
    TTrophyRequest request("querydevices");
    request.Acquisition().append_child("sensortypes").append_child("sensortype").append_attribute("id") =
        SensorType.c_str();
    pugi::xml_document document;
    pugi::xml_node acquisition;
    if (!ExecuteCommand(request.Text(), document, acquisition, false, false)) return false;
    ReadQueryDevices(acquisition, Devices);
    return true;
}

bool TTrophyAcqDriver::QueryLines(const std::string& DeviceId, TQueryLineDevices& Lines)
{
    Lines.Clear();
    TTrophyRequest request("querylines");
    request.Acquisition().append_child("devices").append_child("device").append_attribute("id") = DeviceId.c_str();
    pugi::xml_document document;
    pugi::xml_node acquisition;
    if (!ExecuteCommand(request.Text(), document, acquisition, false, false)) return false;
    ReadQueryLines(acquisition, Lines);
    return true;
}

bool TTrophyAcqDriver::FindDeviceAndLine(const std::string& SensorType, std::string& DeviceId, std::string& LineId)
{
    TQueryDevices devices;
    if (!QueryDevices(SensorType, devices) || devices.Count() == 0) return false;
    // Set before the lines are queried, so a false result can come with DeviceId filled and LineId
    // unchanged. Only the first device is tried; if no line in its answer lists the sensor type,
    // the search ends.
    DeviceId = devices.Item(0).DeviceId;
    TQueryLineDevices lines;
    if (!QueryLines(DeviceId, lines)) return false;
    for (int d = 0; d < lines.Count(); ++d)
        for (int l = 0; l < lines.Item(d).Count(); ++l)
            if (lines.Item(d).Item(l).HasSensorType(SensorType)) {
                LineId = lines.Item(d).Item(l).LineId;
                return true;
            }
    return false;
}

bool TTrophyAcqDriver::QueryImageFileInformation(const std::string& FileName, TImageInfo& Info)
{
    TTrophyRequest request("queryimagefilesinformation");
    request.Acquisition().append_child("imagefiles").append_child("imagefile").append_attribute("path") =
        FileName.c_str();
    pugi::xml_document document;
    pugi::xml_node acquisition;
    if (!ExecuteCommand(request.Text(), document, acquisition, false, false)) return false;
    // One file was asked for, so the first entry is its answer. In pugixml a missing element
    // yields an empty node, which lets the chain run through and be tested once at the end.
    const pugi::xml_node information = acquisition.child("imagefiles").first_child().child("information");
    if (!information) return false;
    Info.LoadFromInformation(information);
    return true;
}

void TTrophyAcqDriver::StartTimer()
{
    // Created and connected once, on first use, so later starts cannot make one timeout tick
    // twice. Starting a timer that is already running begins its interval of 1000 ms anew.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(TimerIntervalMs);
        // An exception must not unwind through the event loop: it is reported instead.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            try {
                TimerTick();
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        });
    }
    timer_->start();
}

void TTrophyAcqDriver::StopTimer()
{
    // The timer object is kept for the next start; it is null if polling was never started.
    if (timer_) timer_->stop();
}

bool TTrophyAcqDriver::TimerActive() const { return timer_ && timer_->isActive(); }

// TaskQueue is a plain pointer that the driver does not own, so whoever sets it must keep the
// queue alive while the driver uses it.
TTrophyTaskQueueDriver& TTrophyAcqDriver::Queue() { return TaskQueue != nullptr ? *TaskQueue : SharedTrophyTaskQueue(); }

}  // namespace orbenta::ObDrvAcqKodak
