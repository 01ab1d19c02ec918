/*
 * Drives the sensor through a ladder of states whose targets are set by ClimbTo and DescendTo,
 * while StepUp and StepDown move one rung at a time and SetState does the work tied to leaving a
 * rung. Climbing binds the vendor entries into one shared table, opens the unit, configures it and
 * arms a capture into a buffer that the driver owns. From then on the poll timer has control: its
 * tick notices a lost unit, a timeout or a finished frame, hands the image on and takes the ladder
 * down again. Failed rungs are shown to the user and leave the state where it was, so callers
 * check State() after a climb.
 */
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuDriver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensHamamatsu {

namespace {

// This is also the resolution of the capture timeout and of noticing a finished frame, as both are
// looked at only in a tick.
constexpr int32_t kPollIntervalMs = 500;
// Room for 100 characters and the closing NUL.
constexpr int32_t kTextBufferSize = 101;
constexpr const char* kTiffFileName = "HamamatsuImg.tif";

void DcamLog(const std::string& Text) { LogDevice(Text, llInfo); }

// A value without a name still gives a useful log line: TriggerModeName(7) returns "7".
std::string Named(const std::map<int32_t, const char*>& Names, int32_t Value)
{
    const auto found = Names.find(Value);
    return found != Names.end() ? std::string(found->second) : std::to_string(Value);
}

// One row ties an exported name to the field of TDcamEntries that receives its address. The target
// points into the driver's own table, so rows are built when needed and not kept.
struct TBinding {
    const char* Name;
    void** Target;
    bool Required;
};

// dlsym answers an untyped address, so each typed function pointer is filled through a void** view
// of its field. This relies on function and data pointers having the same representation, which
// POSIX requires for dlsym.
template <typename T>
void** DcamSlot(T& Entry)
{
    return reinterpret_cast<void**>(&Entry);
}

// The same table serves Bind and Unbind, so an entry added here is both resolved on load and
// cleared on unload. Rows marked false may stay null, and code that calls them has to test the
// pointer first. The setters for CCD type and model number are both optional here because
// ConfigureAndCapture needs only one of them.
std::vector<TBinding> CameraBindings(TDcamEntries& E)
{
    return {{"DcamInitialize", DcamSlot(E.DcamInitialize), true},
            {"DcamUninitialize", DcamSlot(E.DcamUninitialize), true},
            {"DcamOpen", DcamSlot(E.DcamOpen), true},
            {"DcamClose", DcamSlot(E.DcamClose), true},
            {"DcamGetImageSize", DcamSlot(E.DcamGetImageSize), true},
            {"DcamGetBitPerPixel", DcamSlot(E.DcamGetBitPerPixel), true},
            {"DcamGetFrameBytes", DcamSlot(E.DcamGetFrameBytes), true},
            {"DcamCapture", DcamSlot(E.DcamCapture), true},
            {"DcamCaptureReverseX", DcamSlot(E.DcamCaptureReverseX), true},
            {"DcamStop", DcamSlot(E.DcamStop), true},
            {"DcamWait", DcamSlot(E.DcamWait), true},
            {"DcamSetGain", DcamSlot(E.DcamSetGain), true},
            {"DcamGetGain", DcamSlot(E.DcamGetGain), true},
            {"DcamSetOffset", DcamSlot(E.DcamSetOffset), true},
            {"DcamGetOffset", DcamSlot(E.DcamGetOffset), true},
            {"DcamSetDriveMode", DcamSlot(E.DcamSetDriveMode), true},
            {"DcamGetDriveMode", DcamSlot(E.DcamGetDriveMode), true},
            {"DcamSetBinning", DcamSlot(E.DcamSetBinning), true},
            {"DcamGetBinning", DcamSlot(E.DcamGetBinning), true},
            {"DcamSetTriggerMode", DcamSlot(E.DcamSetTriggerMode), true},
            {"DcamGetTriggerMode", DcamSlot(E.DcamGetTriggerMode), true},
            {"DcamSetTriggerPolarity", DcamSlot(E.DcamSetTriggerPolarity), true},
            {"DcamGetTriggerPolarity", DcamSlot(E.DcamGetTriggerPolarity), true},
            {"DcamSetExposureTime", DcamSlot(E.DcamSetExposureTime), true},
            {"DcamGetExposureTime", DcamSlot(E.DcamGetExposureTime), true},
            {"DcamSetModelNumber", DcamSlot(E.DcamSetModelNumber), false},
            {"DcamGetModelNumber", DcamSlot(E.DcamGetModelNumber), false},
            {"DcamSetCCDType", DcamSlot(E.DcamSetCCDType), false},
            {"DcamGetCCDType", DcamSlot(E.DcamGetCCDType), false},
            {"DcamLoadParameters", DcamSlot(E.DcamLoadParameters), true},
            {"DcamStoreParameters", DcamSlot(E.DcamStoreParameters), true},
            {"DcamGetVersion", DcamSlot(E.DcamGetVersion), true},
            {"DcamGetDriverVersion", DcamSlot(E.DcamGetDriverVersion), true},
            {"DcamGetFirmwareVersion", DcamSlot(E.DcamGetFirmwareVersion), true},
            {"DcamGetUnitInformation", DcamSlot(E.DcamGetUnitInformation), false},
            {"DcamGetTransferRateType", DcamSlot(E.DcamGetTransferRateType), true},
            {"DcamGetUnitState", DcamSlot(E.DcamGetUnitState), false},
            {"DcamGetDeviceState", DcamSlot(E.DcamGetDeviceState), false},
            {"DcamGetLastError", DcamSlot(E.DcamGetLastError), true}};
}

std::vector<TBinding> ImageBindings(TDcamEntries& E)
{
    return {{"DcamImgTiffGetInfo", DcamSlot(E.DcamImgTiffGetInfo), true},
            {"DcamImgTiffLoad", DcamSlot(E.DcamImgTiffLoad), true},
            {"DcamImgTiffSave", DcamSlot(E.DcamImgTiffSave), true},
            {"DcamImgTiffSave8", DcamSlot(E.DcamImgTiffSave8), true},
            {"DcamImgBmpSave8", DcamSlot(E.DcamImgBmpSave8), true},
            {"DcamImgGetLastError", DcamSlot(E.DcamImgGetLastError), true}};
}

// The library's entries; raises "Entry point %s is missing in DLL %s." for the first required
// one it lacks.
void Bind(void* Library, const std::vector<TBinding>& Bindings, const std::string& FileName)
{
    // When a required entry is missing, the rows before it are already filled. LoadLibraries
    // clears them through UnloadLibraries, so a caller must not use the table after this raises.
    for (const TBinding& b : Bindings) {
        *b.Target = ::dlsym(Library, b.Name);
        if (*b.Target == nullptr && b.Required)
            throw Exception(Format("Entry point %s is missing in DLL %s.", b.Name, FileName));
    }
}

void Unbind(const std::vector<TBinding>& Bindings)
{
    // Only the pointers are cleared; the library itself is closed by UnloadLibraries.
    for (const TBinding& b : Bindings) *b.Target = nullptr;
}

// The library File of Folder; raises "Error loading DLL: <file>" with the reason.
void* LoadVendorLibrary(const std::string& Folder, const std::string& File)
{
    const std::string path = (std::filesystem::path(Folder) / File).string();
    std::error_code error;
    std::string reason = "it is not installed";
    // The error-code overload keeps a failing file query from raising its own exception. If the
    // file is absent, the preset reason stands; otherwise LoadPluginLibrary is given the text to
    // fill in.
    void* handle = std::filesystem::is_regular_file(path, error) ? LoadPluginLibrary(path, reason) : nullptr;
    if (handle == nullptr) throw Exception("Error loading DLL: " + File + "\r\n\r\n" + VendorLibraryProblem(path, reason));
    return handle;
}

}  // namespace

std::string HamamatsuStateName(int32_t State)
{
    // The map is built once and kept, as every state change asks for two names.
    static const std::map<int32_t, const char*> names = {{0, "hsUnloaded"},  {1, "hsLoaded"},    {2, "hsInitialized"},
                                                         {3, "hsOpened"},    {4, "hsCapturing"}, {5, "hsTransferringimage"}};
    const auto found = names.find(State);
    return found != names.end() ? std::string(found->second) : Format("Unknown Hamamatsu state %d", State);
}

std::string BinningName(int32_t Value) { return Named({{0, "DCAM_BINNING_1X1"}, {1, "DCAM_BINNING_2X2"}}, Value); }

std::string TriggerModeName(int32_t Value)
{
    return Named({{0, "DCAM_TRIGMODE_INT: Internal Mode"},
                  {1, "DCAM_TRIGMODE_EXT_EDGE2: External Mode 1"},
                  {2, "DCAM_TRIGMODE_EXT_LEVEL1: External Trigger Level Mode"},
                  {3, "DCAM_TRIGMODE_EXT_LEVEL2: External Mode 3"},
                  {4, "DCAM_TRIGMODE_EXT_EDGE1: External Trigger Edge Mode"}},
                 Value);
}

std::string TriggerPolarityName(int32_t Value)
{
    return Named({{0, "DCAM_TRIGPOL_POSITIVE"}, {1, "DCAM_TRIGPOL_NEGATIVE"}}, Value);
}

std::string DriveModeName(int32_t Value) { return Named({{0, "DCAM_CCDDRVMODE_IDLE"}, {1, "DCAM_CCDDRVMODE_STANDBY"}}, Value); }

std::string ModelNameLong(int32_t Value)
{
    return Named({{0, "C10153-01/S8981-02, 1508 x 1002 ( 1500 x 1000 )"},
                  {1, "C10153-03/S10127, 1708 x 1202 ( 1700 x 1200 )"},
                  {4, "C10153-02/S8985-02, 1508 x 1002 ( 1500 x 1000 )"},
                  {5, "C10153-04/S10128, 1708 x 1202 ( 1700 x 1200 )"}},
                 Value);
}

std::string ModelNameShort(int32_t Value)
{
    return Named({{0, "C10153-01/S8981-02"}, {1, "C10153-03/S10127"}, {4, "C10153-02/S8985-02"}, {5, "C10153-04/S10128"}},
                 Value);
}

std::string CcdTypeName(int32_t Value)
{
    return Named({{0, "1500 x 1000"}, {1, "1700 x 1200"}, {2, "600 x  400"}, {3, "1758 x 1202"}}, Value);
}

// The list shows the models in the order 0, 4, 1, 5, so model 4 is at position 1 and model 5 at
// position 3. ListPositionToModel is the exact inverse for these four; anything else falls back to
// the first row. Both lines must change together.
int32_t ModelToListPosition(int32_t Model) { return Model == 1 ? 2 : Model == 4 ? 1 : Model == 5 ? 3 : 0; }
int32_t ListPositionToModel(int32_t Position) { return Position == 1 ? 4 : Position == 2 ? 1 : Position == 3 ? 5 : 0; }
// Types 0 to 3 are their own positions and anything outside becomes 0, which is why the reverse
// direction can reuse this function.
int32_t CcdTypeToListPosition(int32_t CcdType) { return CcdType >= 1 && CcdType <= 3 ? CcdType : 0; }
int32_t ListPositionToCcdType(int32_t Position) { return CcdTypeToListPosition(Position); }
// Modes 0 to 4 are their own positions; any other value becomes 2, which is also the driver's
// default TriggerMode.
int32_t TriggerModeToListPosition(int32_t Mode) { return Mode == 0 || Mode == 1 || Mode == 3 || Mode == 4 ? Mode : 2; }
int32_t ListPositionToTriggerMode(int32_t Position) { return TriggerModeToListPosition(Position); }
// Matches the two name tables: models 1 and 5 are the 1700 x 1200 sensors, which is CCD type 1,
// and models 0 and 4 are 1500 x 1000, type 0.
int32_t CcdTypeOfModel(int32_t Model) { return Model == 1 || Model == 5 ? 1 : 0; }

// The codes have gaps, so 7 gives "Unknown error 7". CheckDcam also uses code 1 when the library's
// error entry is not bound.
std::string DcamErrorText(int32_t Code)
{
    static const std::map<int32_t, const char*> texts = {
        {0, "Ended Successfully"},  {1, "An unknown error has occurred"}, {2, "Library is not initialized"},
        {3, "Already used by other"}, {4, "No sensor (driver) was found."}, {5, "Memory is insufficient"},
        {6, "Not connected"},        {9, "Invalid parameter"},              {100, "Unit Anomaly"},
        {110, "Overrun error"},      {111, "Timeout error"},                {120, "Already started"}};
    const auto found = texts.find(Code);
    return found != texts.end() ? std::string(found->second) : Format("Unknown error %d", Code);
}

std::string DcamImgErrorText(int32_t Code)
{
    static const std::map<int32_t, const char*> texts = {{0, "Normal termination"},
                                                         {1, "An unknown error has occured"},
                                                         {2, "Invalid file name"},
                                                         {3, "Invalid parameter"},
                                                         {4, "An error occured while opening the file"},
                                                         {5, "An error occured while reading the file"},
                                                         {6, "Memory is insufficient"},
                                                         {7, "An error occured while loading the file"},
                                                         {8, "An error occured while saving the file"}};
    const auto found = texts.find(Code);
    return found != texts.end() ? std::string(found->second) : Format("Unknown error %d", Code);
}

THamamatsuEnvironment DefaultHamamatsuEnvironment()
{
    // WorkFolder stays empty here; PrepareTiffFile then asks for the temporary folder at each
    // exposure.
    THamamatsuEnvironment environment;
    environment.LibraryFolder = MxModuleBase::ModuleVendorFolder(DcamSdkName);
    // A steady clock keeps a change of the system time from shortening or stretching the capture
    // timeout.
    environment.Now = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    return environment;
}

THamamatsuDriver::THamamatsuDriver(THamamatsuEnvironment Environment) : environment_(std::move(Environment))
{
    // Only the interval is set here; SetState starts the timer once the sensor has been opened.
    // The callback may hold this because the timer is a member and its connection ends with it.
    pollTimer_.setInterval(kPollIntervalMs);
    QObject::connect(&pollTimer_, &QTimer::timeout, [this] { PollTimerTick(); });
}

THamamatsuDriver::~THamamatsuDriver()
{
    // The descent below goes through SetState, which would otherwise call handlers whose owner may
    // already be gone.
    OnStateChanged = nullptr;
    OnImageFile = nullptr;
    DescendTo(hsUnloaded);
    pollTimer_.stop();
    FreeBuffer();
}

void THamamatsuDriver::ClimbTo(THamamatsuState Target)
{
    // The target is a member that StepUp reads again at every rung. A target at or below the
    // current state does nothing; it never lowers the ladder.
    targetUp_ = Target;
    StepUp();
}

void THamamatsuDriver::DescendTo(THamamatsuState Target)
{
    // Works like ClimbTo in the other direction: a target at or above the current state changes
    // nothing.
    targetDown_ = Target;
    StepDown();
}

bool THamamatsuDriver::SupportsCcdType()
{
    // QuietLoad is cleared on both ways out, so a later climb shows its load errors again. If
    // loading fails, the entry is still null and the answer is false. On success the driver stays
    // at hsLoaded or higher.
    QuietLoad = true;
    try {
        ClimbTo(hsLoaded);
    } catch (...) {
        QuietLoad = false;
        throw;
    }
    QuietLoad = false;
    return dcam_.DcamSetCCDType != nullptr;
}

void THamamatsuDriver::RequireState(THamamatsuState Required) const
{
    // Relies on the numeric order of THamamatsuState, so a new state has to be placed at its rung.
    if (state_ < Required)
        throw Exception(Format("Driver must be in state '%s' or higher (currently in '%s')", HamamatsuStateName(Required),
                               HamamatsuStateName(state_)));
}

std::string THamamatsuDriver::TextOf(TDcamGetText Entry)
{
    if (Entry == nullptr) return {};
    char text[kTextBufferSize] = {};
    if (Entry(text, kTextBufferSize) == 0) return {};
    // Ends the text even if the library filled all 101 bytes, so at most 100 characters come back.
    text[kTextBufferSize - 1] = '\0';
    return text;
}

std::string THamamatsuDriver::GetDriverVersion()
{
    RequireState(hsInitialized);
    return TextOf(dcam_.DcamGetDriverVersion);
}

std::string THamamatsuDriver::GetFirmwareVersion()
{
    RequireState(hsInitialized);
    return TextOf(dcam_.DcamGetFirmwareVersion);
}

std::string THamamatsuDriver::UnitInformation(int32_t Kind, const std::string& LogName)
{
    RequireState(hsInitialized);
    DcamLog("DCamGetUnitInformation(" + LogName + ")");
    // The entry is optional, so the request is logged first and an older or smaller library simply
    // yields an empty text.
    if (dcam_.DcamGetUnitInformation == nullptr) return {};
    char text[kTextBufferSize] = {};
    if (dcam_.DcamGetUnitInformation(Kind, text, kTextBufferSize) == 0) return {};
    text[kTextBufferSize - 1] = '\0';
    return text;
}

std::string THamamatsuDriver::GetUnitType() { return UnitInformation(DcamUnitType, "DCAM_UNTINF_TYPE"); }
std::string THamamatsuDriver::GetUnitSerialNumber() { return UnitInformation(DcamUnitSerialNumber, "DCAM_UNTINF_SERIALNO"); }
std::string THamamatsuDriver::GetUnitVersion() { return UnitInformation(DcamUnitVersion, "DCAM_UNTINF_VERSION"); }
std::string THamamatsuDriver::GetSensorSerialNumber()
{
    return UnitInformation(DcamSensorSerialNumber, "DCAM_UNTINF_SENSOR_LNO_SNO");
}

bool THamamatsuDriver::CheckDcam(bool Success, const std::string& Operation, bool RaiseOnError, bool ShowOnError)
{
    if (Success) return true;
    // The library keeps only a last error, so this must run directly after the failing call,
    // before another vendor call can replace it. Callers therefore make the call inside the
    // argument list.
    const int32_t code = dcam_.DcamGetLastError != nullptr ? dcam_.DcamGetLastError() : 1;
    const std::string text = Format("Error '%s' during operation '%s'", DcamErrorText(code), Operation);
    DcamLog(text);
    if (code == 0) return false;
    // Raising takes precedence over showing: with both asked for, the catcher shows the text, as
    // StepUp does, and the user sees it once.
    if (RaiseOnError) throw Exception(text);
    if (ShowOnError) ShowErrorMsg(text);
    return false;
}

bool THamamatsuDriver::CheckDcamImg(bool Success, const std::string& Operation)
{
    if (Success) return true;
    const int32_t code = dcam_.DcamImgGetLastError != nullptr ? dcam_.DcamImgGetLastError() : 1;
    const std::string text = Format("Error '%s' during operation '%s'", DcamImgErrorText(code), Operation);
    DcamLog(text);
    if (code != 0) ShowErrorMsg(text);
    return false;
}

bool THamamatsuDriver::LoadLibraries()
{
    if (!SdkPath.empty()) DcamLog("SDK folder setting ignored, the libraries load from " + environment_.LibraryFolder);
    try {
        // QuietLoad covers just the loading of the camera library, the usual case of an SDK that
        // is not installed. Nothing has been opened at that point, so the quiet return has nothing
        // to undo. A missing entry or a failing image library goes to the outer handler and is
        // shown.
        try {
            camLib_ = LoadVendorLibrary(environment_.LibraryFolder, DcamCameraLibraryFile);
        } catch (const std::exception& e) {
            loadProblem_ = e.what();
            if (QuietLoad) {
                DcamLog(loadProblem_);
                return false;
            }
            throw;
        }
        Bind(camLib_, CameraBindings(dcam_), DcamCameraLibraryFile);
        imgLib_ = LoadVendorLibrary(environment_.LibraryFolder, DcamImageLibraryFile);
        Bind(imgLib_, ImageBindings(dcam_), DcamImageLibraryFile);
    } catch (const std::exception& e) {
        loadProblem_ = e.what();
        // Closes what was opened and clears entries bound before the failure, so the next climb
        // starts from an empty table.
        UnloadLibraries();
        ShowErrorMsg(loadProblem_);
        return false;
    }
    loadProblem_.clear();
    return true;
}

void THamamatsuDriver::UnloadLibraries()
{
    // The pointers go before the libraries, so no entry is left pointing into unmapped code.
    // Calling this with one library or none loaded is fine, as each handle is tested and then
    // emptied.
    Unbind(CameraBindings(dcam_));
    Unbind(ImageBindings(dcam_));
    if (camLib_ != nullptr) ::dlclose(std::exchange(camLib_, nullptr));
    if (imgLib_ != nullptr) ::dlclose(std::exchange(imgLib_, nullptr));
}

void THamamatsuDriver::FreeBuffer()
{
    if (buffer_) DcamLog("FreeBuffer");
    buffer_.reset();
    frameBytes_ = 0;
}

void THamamatsuDriver::ConfigureAndCapture()
{
    // Starts without an old frame, so a failed call among the settings leaves no buffer behind.
    FreeBuffer();
    DcamLog(Format("DcamSetDriveMode(%s,%d)", DriveModeName(DriveMode), DriveModeParam));
    CheckDcam(dcam_.DcamSetDriveMode(DriveMode, DriveModeParam) != 0, "DcamSetDriveMode", true, true);
    DcamLog(Format("DcamSetGain(%d)", Gain));
    CheckDcam(dcam_.DcamSetGain(Gain) != 0, "DcamSetGain", true, true);
    DcamLog(Format("DcamSetOffset(%d)", Offset));
    CheckDcam(dcam_.DcamSetOffset(Offset) != 0, "DcamSetOffset", true, true);
    DcamLog(Format("DcamSetBinning(%s)", BinningName(Binning)));
    CheckDcam(dcam_.DcamSetBinning(Binning) != 0, "DcamSetBinning", true, true);
    // The presence of this entry tells the two kinds of library apart: those that take a CCD type
    // and those that take a model number. SupportsCcdType answers by the same test.
    if (dcam_.DcamSetCCDType != nullptr) {
        DcamLog(Format("DcamSetCCDType(%s)", CcdTypeName(CcdType)));
        CheckDcam(dcam_.DcamSetCCDType(CcdType) != 0, "DcamSetCCDType", true, true);
    } else {
        DcamLog(Format("DcamSetModelNumber(%s)", ModelNameLong(ModelNumber)));
        if (dcam_.DcamSetModelNumber == nullptr)
            throw Exception(Format("Entry point %s is missing in DLL %s.", "DcamSetModelNumber", DcamCameraLibraryFile));
        CheckDcam(dcam_.DcamSetModelNumber(ModelNumber) != 0, "DcamSetModelNumber", true, true);
    }
    DcamLog(Format("DcamSetTriggerPolarity(%s)", TriggerPolarityName(TriggerPolarity)));
    CheckDcam(dcam_.DcamSetTriggerPolarity(TriggerPolarity) != 0, "DcamSetTriggerPolarity", true, true);
    DcamLog(Format("DcamSetTriggerMode(%s)", TriggerModeName(TriggerMode)));
    CheckDcam(dcam_.DcamSetTriggerMode(TriggerMode) != 0, "DcamSetTriggerMode", true, true);
    DcamLog("DcamGetBitPerPixel");
    // Pixel depth, size and frame bytes are read only after all settings are in, so the buffer
    // matches what the configured sensor reports.
    CheckDcam(dcam_.DcamGetBitPerPixel(&BitsPerPixel) != 0, "DcamGetBitPerPixel", true, true);
    DcamLog(Format("ImgBpp=%d", BitsPerPixel));
    DcamLog("DcamGetImageSize");
    CheckDcam(dcam_.DcamGetImageSize(&ImageWidth, &ImageHeight) != 0, "DcamGetImageSize", true, true);
    DcamLog(Format("ImgWidth=%d, ImgHeight=%d", ImageWidth, ImageHeight));
    int32_t bytes = 0;
    DcamLog("DcamGetFrameBytes");
    CheckDcam(dcam_.DcamGetFrameBytes(&bytes) != 0, "DcamGetFrameBytes", true, true);
    DcamLog(Format("BufferSize=%d", bytes));
    // The library writes 16-bit pixels of the reported geometry into the frame: it must hold them.
    const int64_t needed = int64_t{ImageWidth} * int64_t{ImageHeight} * 2;
    // For 1500 x 1000 pixels needed is 3,000,000 bytes, so a report of 2,999,999 is refused. The
    // width and height are tested on their own because zero or two negative values could pass the
    // size test. The product is formed in 64 bits, where large sides do not wrap as they would in
    // 32.
    if (ImageWidth <= 0 || ImageHeight <= 0 || bytes < needed)
        throw Exception(Format("The sensor reports a frame of %d bytes for %d x %d pixels", bytes, ImageWidth, ImageHeight));
    try {
        // The byte count is known to be positive here, so the cast cannot turn it into a huge
        // size. The frame starts zeroed.
        buffer_.reset(new uint8_t[static_cast<size_t>(bytes)]());
        frameBytes_ = bytes;
        DcamLog("DcamCapture");
        CheckDcam(dcam_.DcamCapture(buffer_.get(), frameBytes_) != 0, "DcamCapture", true, true);
        // The timeout counts from the accepted capture, not from the start of the configuration.
        captureStart_ = environment_.Now();
    } catch (...) {
        FreeBuffer();
        throw;
    }
}

// Each successful rung recurses for the next one. ClimbTo(hsCapturing) from hsUnloaded thus loads,
// initializes, opens and arms, in four steps. A rung that fails returns without undoing the
// earlier ones: if DcamOpen fails, the driver stays at hsInitialized.
void THamamatsuDriver::StepUp()
{
    if (state_ >= targetUp_) return;
    switch (state_) {
    case hsUnloaded:
        if (!LoadLibraries()) return;
        SetState(hsLoaded);
        break;
    case hsLoaded:
        DcamLog("DcamInitialize");
        if (!CheckDcam(dcam_.DcamInitialize() != 0, "DcamInitialize", false, true)) return;
        SetState(hsInitialized);
        break;
    case hsInitialized:
        DcamLog("DcamOpen");
        if (!CheckDcam(dcam_.DcamOpen() != 0, "DcamOpen", false, true)) return;
        SetState(hsOpened);
        break;
    case hsOpened:
        // Errors end here instead of reaching the caller, since a climb may also start from the
        // timer's tick. The sensor stays open and a later climb can try to arm it again.
        try {
            ConfigureAndCapture();
        } catch (const std::bad_alloc&) {
            ShowErrorMsg("Memory is insufficient for the sensor's frame");
            return;
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
            return;
        }
        SetState(hsCapturing);
        break;
    // Reached only with hsTransferringimage as the target. A climb cannot enter that state; only a
    // finished frame does.
    case hsCapturing:
        pollTimer_.start();
        return;
    default:
        return;
    }
    StepUp();
}

// Unlike the climb, a failed vendor call does not stop the descent: it is shown and the state
// still drops, so the driver can always get down to unloading.
void THamamatsuDriver::StepDown()
{
    if (state_ <= targetDown_) return;
    switch (state_) {
    case hsLoaded:
        UnloadLibraries();
        SetState(hsUnloaded);
        return;
    case hsInitialized:
        DcamLog("DcamUninitialize");
        CheckDcam(dcam_.DcamUninitialize() != 0, "DcamUninitialize", false, true);
        SetState(hsLoaded);
        break;
    case hsOpened:
        DcamLog("DcamClose");
        CheckDcam(dcam_.DcamClose() != 0, "DcamClose", false, true);
        SetState(hsInitialized);
        break;
    case hsCapturing:
    // Both states leave through DcamStop, so a driver that is transferring goes 5, 3, 2, 1, 0 and
    // skips hsCapturing.
    case hsTransferringimage:
        DcamLog("DcamStop");
        CheckDcam(dcam_.DcamStop() != 0, "DcamStop", false, true);
        SetState(hsOpened);
        break;
    default:
        return;
    }
    StepDown();
}

void THamamatsuDriver::SetState(THamamatsuState New)
{
    if (New == state_) return;
    const THamamatsuState old = state_;
    // The new state is stored before anything else happens, so handlers that ask State() or
    // PreviousState() get the values of this change.
    previousState_ = old;
    state_ = New;
    DcamLog(Format("Hamamatsu state changed: '%s' --> '%s'", HamamatsuStateName(old), HamamatsuStateName(New)));
    // The timer starts when hsInitialized is left upwards and stops when it is left downwards. It
    // therefore keeps ticking between exposures while the sensor is open.
    if (old == hsInitialized) {
        if (New > old)
            pollTimer_.start();
        else
            pollTimer_.stop();
    }
    if (old == hsOpened && New < old) FreeBuffer();
    // The armed frame is the library's until it stops; only then may the buffer go.
    if ((old == hsCapturing || old == hsTransferringimage) && New == hsOpened) FreeBuffer();
    // The handler comes last, after the timer and buffer are settled: on a change to hsOpened from
    // hsCapturing, ImageBits() is already null.
    if (OnStateChanged) OnStateChanged(*this, New, old);
}

// The name is the same for every exposure, so the next one replaces the file. A receiver that
// wants to keep the image has to read or copy it before then.
std::string THamamatsuDriver::PrepareTiffFile()
{
    const std::string folder = environment_.WorkFolder.empty() ? GetTempDir() : environment_.WorkFolder;
    const std::string name = (std::filesystem::path(folder) / kTiffFileName).string();
    // A name left from an earlier exposure goes first (a link is removed, not followed); the file
    // is then made afresh by this user alone.
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        throw Exception("Cannot replace " + name + ": " + SysErrorMessage(errno));
    // O_EXCL makes the call fail if the name has reappeared since the unlink, and 0600 limits the
    // file to its owner. The descriptor is closed at once because the image library opens the file
    // by name.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception("Cannot create " + name + ": " + SysErrorMessage(errno));
    ::close(fd);
    return name;
}

// Runs in a fixed order: lost unit, capture timeout, frame status. The unit check comes before the
// state test, so it also works while the sensor is open but not armed.
void THamamatsuDriver::PollTimerTick()
{
    int32_t unitState = 0;
    bool unitKnown = false;
    if (dcam_.DcamGetUnitState != nullptr)
        unitKnown = dcam_.DcamGetUnitState(&unitState) != 0;
    else if (dcam_.DcamGetDeviceState != nullptr)
        unitKnown = dcam_.DcamGetDeviceState(&unitState) != 0;
    // Without either optional entry, or when the query fails, the unit counts as present. A lost
    // one takes the driver down to hsLoaded, which stops the timer but keeps the libraries for
    // another climb.
    if (unitKnown && unitState == DcamUnitLost) {
        DescendTo(hsLoaded);
        return;
    }
    if (state_ != hsCapturing) return;
    const uint64_t elapsed = environment_.Now() - captureStart_;
    // With the default of 90000 the capture ends at the first tick at or after 90 seconds. Zero or
    // a negative value is raised to 0 and ends it at the first tick; without the clamp, a negative
    // value would become a huge unsigned limit.
    if (elapsed >= static_cast<uint64_t>(std::max(CaptureTimeout, 0))) {
        DcamLog(Format("Closing after timeout of %d ms", CaptureTimeout));
        // The sensor is stopped before the message appears, so the capture does not go on while
        // the user reads it.
        DescendTo(hsOpened);
        ShowWarningMsg("Timeout waiting for exposure");
        return;
    }
    // Preset to a non-zero value, so a call that fails without writing the status counts as no
    // frame yet.
    int32_t status = -1;
    dcam_.DcamWait(&status, 0);
    DcamLog(Format("DcamWait=%d", status));
    if (status != 0) return;
    SetState(hsTransferringimage);
    // Binning value 1 is 2 x 2, which doubles the 20 micrometre pixel to 40.
    const double pixelSize = Binning == 1 ? 40.0 : 20.0;
    // The raw handler takes the place of the file. Its pointer is valid only during the call, as
    // the descent below frees the buffer. Lines are 16-bit pixels without padding: 1500 pixels
    // give 3000 bytes per line.
    if (OnImageData) {
        OnImageData(*this, buffer_.get(), ImageWidth, 2 * ImageWidth, ImageHeight, pixelSize);
    } else {
        bool saved = false;
        try {
            tiffFileName_ = PrepareTiffFile();
            DcamLog(Format("DcamImgTiffSave(%s)", tiffFileName_));
            if (Save8Bit)
                saved = CheckDcamImg(dcam_.DcamImgTiffSave8(tiffFileName_.c_str(), buffer_.get(), ImageWidth, ImageHeight, 0,
                                                            0, 0, 0) != 0,
                                     "DcamImgTiffSave8");
            else
                saved = CheckDcamImg(dcam_.DcamImgTiffSave(tiffFileName_.c_str(), buffer_.get(), ImageWidth, ImageHeight,
                                                           16, BitsPerPixel) != 0,
                                     "DcamImgTiffSave");
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        // An exposure that could not be saved is not reported through OnImageFile; the user has
        // seen the error and the sensor goes down as usual.
        if (saved && OnImageFile) {
            // A failing handler is told here; the sensor still goes down as after any image.
            try {
                OnImageFile(*this, tiffFileName_, pixelSize);
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        }
    }
    // Closing leaves the libraries loaded, so the next exposure initializes and opens again.
    // Otherwise the driver drops to hsOpened, which frees the frame, and climbs back, so the next
    // capture is configured with the settings as they are now.
    if (CloseAfterImage) {
        DescendTo(hsLoaded);
    } else {
        DescendTo(hsOpened);
        ClimbTo(hsCapturing);
    }
}

namespace {
// Holds the single driver for the functions below. A local static exists from its first use,
// whatever the order in which other statics are set up.
std::unique_ptr<THamamatsuDriver>& DriverSlot()
{
    static std::unique_ptr<THamamatsuDriver> driver;
    return driver;
}
}  // namespace

THamamatsuEnvironment& HamamatsuDriverEnvironment()
{
    static THamamatsuEnvironment environment = DefaultHamamatsuEnvironment();
    return environment;
}

THamamatsuDriver& GlobalHamamatsuDriver()
{
    // The driver takes its own copy of the environment, so later changes to it reach only a driver
    // made after ReleaseHamamatsuDriver.
    if (!DriverSlot()) DriverSlot() = std::make_unique<THamamatsuDriver>(HamamatsuDriverEnvironment());
    return *DriverSlot();
}

// Asks without creating a driver, unlike GlobalHamamatsuDriver.
bool HamamatsuDriverExists() { return DriverSlot() != nullptr; }

// Destroying the driver walks it down to hsUnloaded. References from GlobalHamamatsuDriver are
// invalid afterwards, and the next call there makes a new driver with default settings.
void ReleaseHamamatsuDriver() { DriverSlot().reset(); }

}  // namespace orbenta::MxSensHamamatsu
