/*
 * Runs acquisition and configuration through the entries of a vendor library, with state_
 * recording how far the component has been set up. A caller sets a goal and then moves: Climb
 * raises state_ step by step towards target_, Descend lowers it to floor_, and both make a step's
 * library call before SetState records, logs and announces it. A failed step leaves state_ where
 * it was, so a later call resumes there. Acquire climbs to jwDeviceTypeSet, Configure goes down or
 * up to jwLoaded, and the destructor goes down to jwUnloaded.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"

#include <array>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

void LogJwSdx(const std::string& Text) { LogDevice(Text, llInfo); }

// Ordered by error code, starting at 1: code 14 is element 13, "Timeout occurred". The order must
// not change, and the size must match the list, since a missing text would leave a null pointer
// that JwSdxErrorText turns into a string.
constexpr std::array<const char*, 39> kErrorTexts = {
    "Operation cancelled by user",
    "Parameter error",
    "File opening error",
    "File closing error",
    "File reading error",
    "File writing error",
    "File creation error",
    "File deleting error",
    "File pointer positioning error",
    "Dialog creation error",
    "Memory problems",
    "Resource problems",
    "Not enough disk space",
    "Timeout occurred",
    "Operating system error/problem",
    "(Network) Access denied",
    "(Database) Path unknown/wrong",
    "Task switch not carried through",
    "No x-ray component available",
    "System configuration error",
    "No sensor",
    "Sensor power failure",
    "Sensor invalid",
    "Sensor file missing or corrupt",
    "Unspecified database access error",
    "Unspecified module error",
    "Client not initialized",
    "X-ray component already in use",
    "X-ray component needs software Update",
    "Network Down",
    "File I/O problems",
    "Image data invalid",
    "No connection to x-ray component",
    "X-ray component was disconnected",
    "Function/data not yet implemented",
    "String/array/etc. size too long/short",
    "Value not available",
    "API not initialized",
    "Requested JWSDX_API version no. not supported",
};

}  // namespace

std::string JwSdxStateName(int32_t State)
{
    switch (State) {
    case jwUnloaded: return "jwUnloaded";
    case jwLoaded: return "jwLoaded";
    case jwInitialized: return "jwInitialized";
    case jwDeviceTypeSet: return "jwDeviceTypeSet";
    case jwAcquiring: return "jwAcquiring";
    default: return std::to_string(State);
    }
}

std::string JwSdxImageTypeName(int32_t Type)
{
    switch (Type) {
    case jwImgIntraOral: return "JWSDX_IMG_TYPE_IO";
    case jwImgPanoramic: return "JWSDX_IMG_TYPE_OP";
    case jwImgCephalometric: return "JWSDX_IMG_TYPE_CE";
    case jwImgTomo: return "JWSDX_IMG_TYPE_TS";
    default: return std::to_string(Type);
    }
}

std::string JwSdxErrorText(int32_t Code)
{
    if (Code == 0) return {};
    // Code 21 reads element 20, "No sensor"; 40 and negative codes fall through to the unknown
    // text.
    if (Code >= 1 && Code <= static_cast<int32_t>(kErrorTexts.size())) return kErrorTexts[Code - 1];
    return "Unknown error: " + std::to_string(Code);
}

TSironaJwSdxDriver::TSironaJwSdxDriver()
    : ShowError([](const std::string& Text) { ShowErrorMsg(Text); }),
      library_(std::make_unique<TVendorLibrary>(JwSdxSdkName, JwSdxFileName))
{
}

// SetState still calls OnStateChanged on the way down, so whatever the handler uses must outlive
// the driver.
TSironaJwSdxDriver::~TSironaJwSdxDriver()
{
    floor_ = jwUnloaded;
    Descend();
}

std::string TSironaJwSdxDriver::LibraryPath() const { return library_->Path(); }

void TSironaJwSdxDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    // Stored before the handler runs, so that State() already gives the new value inside it.
    state_ = State;
    LogJwSdx(Format("JwSdx state changed from '%s' to '%s'", JwSdxStateName(old).c_str(), JwSdxStateName(State).c_str()));
    if (OnStateChanged) OnStateChanged(*this, old, State);
}

// Gives no result: callers look at state_ or at the library afterwards to see how far it came.
void TSironaJwSdxDriver::Climb()
{
    while (state_ < target_) {
        switch (state_) {
        case jwUnloaded:
            if (!LoadLibrary()) return;
            SetState(jwLoaded);
            break;
        case jwLoaded:
            LogJwSdx("JWSDX_Initialize(" + appName_ + ")");
            // Zero means failure here, as it does for SetType and Acquire. The state stays
            // jwLoaded, so the next climb tries again without loading the library.
            if (entries_.Initialize(appName_.c_str()) == 0) return;
            SetState(jwInitialized);
            break;
        case jwInitialized:
            LogJwSdx("JWSDX_SetType(" + JwSdxImageTypeName(type_) + ")");
            if (entries_.SetType(type_) == 0) {
                ShowError("JWSDX_SetType failed");
                return;
            }
            typeSent_ = type_;
            SetState(jwDeviceTypeSet);
            break;
        // There is no step up from jwDeviceTypeSet; without the return a higher target would loop
        // for ever.
        default: return;
        }
    }
}

// Every state above jwLoaded is left by a single JWSDX_Uninitialize, so from jwDeviceTypeSet (3)
// the way is 3, 1, 0 and not through jwInitialized.
void TSironaJwSdxDriver::Descend()
{
    while (state_ > floor_) {
        if (state_ == jwLoaded) {
            LogJwSdx("Freeing Sirona library");
            library_->Unload();
            // The addresses point into the library just unloaded and must not be called again.
            entries_ = {};
            SetState(jwUnloaded);
        } else {
            LogJwSdx("JWSDX_Uninitialize(" + appName_ + ")");
            entries_.Uninitialize(appName_.c_str());
            typeSent_ = 0;
            SetState(jwLoaded);
        }
    }
}

bool TSironaJwSdxDriver::LoadLibrary()
{
    if (library_->IsLoaded()) return true;
    LogJwSdx("Loading Sirona library");
    try {
        void** unused = entries_.Unused;
        // Pairs each entry's name with the place its address goes to. The 14 slots of Unused take
        // the entries that are required but not called; a further one needs a larger array.
        const std::vector<TVendorLibrary::TEntry> wanted = {
            {"JWSDX_CheckVersion", reinterpret_cast<void**>(&entries_.CheckVersion)},
            {"JWSDX_Configure", reinterpret_cast<void**>(&entries_.Configure)},
            {"JWSDX_Initialize", reinterpret_cast<void**>(&entries_.Initialize)},
            {"JWSDX_Acquire", reinterpret_cast<void**>(&entries_.Acquire)},
            {"JWSDX_Uninitialize", reinterpret_cast<void**>(&entries_.Uninitialize)},
            {"JWSDX_GetLastError", reinterpret_cast<void**>(&entries_.GetLastError)},
            {"JWSDX_SetType", reinterpret_cast<void**>(&entries_.SetType)},
            {"JWSDX_SetPath", &unused[0]},
            {"JWSDX_GetPath", &unused[1]},
            {"JWSDX_SetPatient", &unused[2]},
            {"JWSDX_SetDoc", &unused[3]},
            {"JWSDX_GetDoc", &unused[4]},
            {"JWSDX_SetRegio", &unused[5]},
            {"JWSDX_GetRegio", &unused[6]},
            {"JWSDX_GetType", &unused[7]},
            {"JWSDX_SetXRayTime", &unused[8]},
            {"JWSDX_GetXRayTime", &unused[9]},
            {"JWSDX_SetTubeVoltage", &unused[10]},
            {"JWSDX_GetTubeVoltage", &unused[11]},
            {"JWSDX_SetTubeCurrent", &unused[12]},
            {"JWSDX_GetTubeCurrent", &unused[13]},
        };
        if (!library_->Load(wanted)) {
            // Told apart by the wording of Problem(): if that text changes, missing entries are
            // reported as a general loading error.
            if (library_->Problem().find(" lacks the entries ") != std::string::npos)
                ShowError("Missing entry points in DLL: " + library_->Path());
            else
                ShowError(std::string("Error loading DLL: ") + JwSdxFileName + "\r\n\r\n" + library_->Problem());
            // Drops addresses that may have been stored before the failure.
            entries_ = {};
            return false;
        }
        LogJwSdx("Sirona driver is loaded: " + library_->Path());
        int32_t version = 0;
        entries_.CheckVersion(0, &version);
        LogJwSdx("Driver version = " + std::to_string(version));
        return true;
    } catch (const std::exception& e) {
        ShowError(std::string("Exception loading Sirona dll: ") + e.what());
        // The exception may come after the library was loaded, so it is unloaded before the state
        // stays at jwUnloaded.
        library_->Unload();
        entries_ = {};
        return false;
    }
}

bool TSironaJwSdxDriver::Acquire(uintptr_t Window, const std::string& AppName, int32_t Type, void*& Header,
                                 void*& Bits)
{
    // Name, target and type are set before Climb, which reads all three.
    appName_ = AppName;
    target_ = jwDeviceTypeSet;
    type_ = Type;
    LogJwSdx("JwSdx acquire(" + JwSdxImageTypeName(Type) + ")");
    // The component keeps the type it was given: another type is sent again.
    if (state_ == jwDeviceTypeSet && typeSent_ != Type) SetState(jwInitialized);
    Climb();
    if (state_ < jwDeviceTypeSet) return false;
    // Cleared so that the caller does not see old pointers when the component sets none. If the
    // climb failed above, both are left as they were.
    Header = nullptr;
    Bits = nullptr;
    SetState(jwAcquiring);
    int32_t result = 0;
    {
        // Held in a block of its own so that it is released before the state change and a possible
        // error box.
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        LogJwSdx("JWSDX_Acquire");
        result = entries_.Acquire(Window, &Header, &Bits);
    }
    // Set after success and failure alike, so the next acquisition of the same type can start at
    // once.
    SetState(jwDeviceTypeSet);
    if (result != 0) return true;
    LogJwSdx("JWSDX_GetLastError");
    const int32_t code = entries_.GetLastError();
    // Code 1 is the user's cancellation: no error box, but the result is still false.
    if (code != 1) ShowError("Error: " + JwSdxErrorText(code));
    return false;
}

void TSironaJwSdxDriver::Configure(uintptr_t Window)
{
    // From jwDeviceTypeSet, Descend uninitialises down to jwLoaded and Climb has nothing to do;
    // from jwUnloaded it is the other way round and Climb loads the library. The next Acquire
    // therefore initialises and sends the type anew.
    floor_ = jwLoaded;
    Descend();
    target_ = jwLoaded;
    Climb();
    // LoadLibrary has already shown the error, and the entries are null.
    if (!library_->IsLoaded()) return;
    LogJwSdx("JWSDX_Configure");
    entries_.Configure(Window);
}

}  // namespace orbenta::ObDrvAcqSirona
