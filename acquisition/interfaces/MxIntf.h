// The boundary between the program and its X-ray sensor modules: the four functions a module
// library exports, the interfaces each side implements for the other, the records and small
// enumerations that cross, and the helpers both sides share.
//
// Calls. Everything here is called on the program's main thread. The host calls GetMxInterfaceVersion,
// then InitObDLL, then CreateModule any number of times, then ExitObDLL, and unloads the library;
// no module object is used after ExitObDLL. The host wraps every call into a module: an
// exception thrown inside one (all of ours derive from std::exception) is caught and reported on
// the host side, never passed on.
//
// Lifetime. Module objects (module, connections, instances, tooth status) are reference counted
// by the module's own rules. The host objects a module reaches (module manager, command buffer,
// input-form configurations) are not counted: their _AddRef and _Release answer -1, and the host
// keeps them alive while any module is loaded.
//
// Texts are std::string in UTF-8 (host and modules are built in one tree with one compiler and
// one C++ library). Fixed-length texts of the records are NUL-terminated arrays cut on a character
// boundary by the setters below.
//
// Image memory that changes owner lives in the boundary library (MxBlock.h): a module allocates
// with MxBlockAlloc, and once NewImage is called the block is the host's, which frees it with
// MxBlockFree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/interfaces/MxExport.h"
#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"
#include "viewer/status/ToothStatusHost.h"

namespace orbenta {

class TCustomIniFile;

// The interface version of this header; a library that reports another is refused.
inline constexpr int32_t MxInterfaceVersion = 15;

// ---- enumerations ------------------------------------------------------------------------------

// A set of TXrayDeviceCategory: bit n for category n.
using TXrayDeviceCategories = uint8_t;
constexpr TXrayDeviceCategories CategoryBit(TXrayDeviceCategory Category)
{
    return static_cast<TXrayDeviceCategories>(1u << static_cast<unsigned>(Category));
}
inline constexpr int XrayDeviceCategoryCount = 8;

// Device connection states (IXRayDeviceInfo::GetConnectionState).
inline constexpr uint8_t csClosed = 0, csClosing = 1, csOpening = 2, csOpened = 3, csError = 4;

// Acquire states. 3 and 7 both mean exposing; 12 and above count as idle.
inline constexpr uint8_t as_idle = 0, as_Prepare = 1, as_Prepared = 2, as_expose = 3, as_expose2 = 7,
                         as_waitforready = 10;

// X-ray modes: the first argument of an acquisition start.
inline constexpr uint8_t xmNormal = 0, xmMultiple = 1, xmQuick = 2, xmSequenceStep = 3;

// Image block formats of TMxImageRecord::Format.
inline constexpr int32_t MxFormatImageFile = 1;  // an image file of any format the image library reads
inline constexpr int32_t MxFormatDib = 2;        // a packed device-independent bitmap

// ---- records -----------------------------------------------------------------------------------

// The look of a device's button, inside the module's connection object.
struct TButtonAppearance {
    static constexpr size_t TextLimit = 100;
    uint8_t Style = 2;         // 2 normal, 4 message, 5 message with sound
    uint32_t Color = 0;        // button colour; 0 leaves the host's button face colour
    uint32_t TextColor = 0;
    char Text[TextLimit + 1] = {};
};

struct IXRayDeviceInfo;
struct IXrayDeviceInstance;
struct IXRayModule;
struct IInformConfig;

// The connection and instance an input-form configuration assigns to one category; the manager's
// GetInformDevice points into an array of these, connection first.
struct TInformDevice {
    IXRayDeviceInfo* DeviceInfo = nullptr;
    IXrayDeviceInstance* Instance = nullptr;
};
using TXrayDeviceArray = TInformDevice[XrayDeviceCategoryCount];
using TIntraOralDeviceArray = IXrayDeviceInstance* [4];

// Whether and where an instance is assigned in one input-form configuration.
struct TInstanceAssignment {
    bool Assigned = false;
    int32_t Position = 0;  // the intra-oral position 0..3
};
using TInstanceAssignments = TInstanceAssignment[4];

// Gamma correction of an instance for one category.
struct TGammaSetting {
    bool Enabled = false;
    double Gamma = 0;
};

// One acquired image handed from a module to the host. Built with MxInitImageRecord; read by the
// host only through MxReadImageRecord, which applies the display defaults to a record whose
// Size ends before Shadow (one built against an earlier form of this record).
struct TMxImageRecord {
    static constexpr size_t DeviceIDLimit = 30;
    static constexpr size_t ToothPositionLimit = 15;
    static constexpr size_t NotesLimit = 50;

    int32_t Size = 0;                         // size of the record as the module built it
    char DeviceID[DeviceIDLimit + 1] = {};    // DeviceID of the delivering connection
    HMXBLOCK Memory = nullptr;                // the image; owned by the host once NewImage is called
    int64_t MemorySize = 0;                   // MxBlockSize of that block
    int32_t Format = 0;                       // MxFormatImageFile or MxFormatDib
    uint8_t Category = 0;                     // TXrayDeviceCategory; not 0: chooses the tooth-status item
    double PixelSizeX = 0;                    // micrometres
    double PixelSizeY = 0;
    bool PixelSizeFromBitmap = false;         // take the pixel size from the bitmap header
    double DeviceFactor = 1.0;                // supplied by the module; the host does not read it
    TDateTime AcquisitionTime = 0;            // 0: the host takes the current time
    char ToothPosition[ToothPositionLimit + 1] = {};  // tooth codes separated by blanks (Category 0)
    char Notes[NotesLimit + 1] = {};
    // The display enhancement; only present when Size > MxImageRecordBaseSize.
    double Shadow = 0;
    double Highlight = 1.0;
    double ParmC = 0;
    double Gamma = 0;
};
// A record whose Size is at most this ends before Shadow.
inline constexpr int32_t MxImageRecordBaseSize = static_cast<int32_t>(offsetof(TMxImageRecord, Shadow));

// Zero bytes, then Size and the defaults (no pixel size from the bitmap, DeviceFactor 1,
// AcquisitionTime 0, Shadow 0, Highlight 1, ParmC 0, Gamma 0).
OB_MX_API void MxInitImageRecord(TMxImageRecord& Record);
// The record as the host reads it: the display fields default when Size ends before them, and
// every text gets its terminator back.
OB_MX_API TMxImageRecord MxReadImageRecord(const TMxImageRecord& Record);

// Copies Text into a fixed text field, cut to its limit on a character boundary.
OB_MX_API void MxSetText(char* Field, size_t Limit, std::string_view Text);
template <size_t N>
void MxSetText(char (&Field)[N], std::string_view Text)
{
    MxSetText(Field, N - 1, Text);
}

// ---- interfaces --------------------------------------------------------------------------------

struct IToothStatus;
struct IMxXRayModuleManager;
struct IDeviceCommandController;

struct IXRayModule : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5A7BE344-0AEA-4FD1-ABBC-8E5622B023D3}");

    virtual void LoadConfigFromFile(const std::string& FileName, bool LoadInstances, bool ClearFirst,
                                    IInformConfig* InstanceFilter) = 0;
    virtual void SaveConfigToFile(const std::string& FileName, bool SaveInstances) = 0;
    virtual void SaveToothNames(const std::string& FileName) = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetActiveInstanceOfDevice(const std::string& DeviceID) = 0;
    virtual IntfPtr<IXrayDeviceInstance> CreateDeviceInstance(const std::string& DeviceID) = 0;
    virtual void DeleteDeviceInstance(IntfPtr<IXrayDeviceInstance>& Instance) = 0;
    virtual bool PrepareXray() = 0;
    virtual bool OpenModule() = 0;
    virtual void CloseModule() = 0;
    virtual void StopAllDevices() = 0;
    virtual int32_t GetDeviceInstanceCount() = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetDeviceInstance(int32_t Index) = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string& InstanceID) = 0;
    virtual int32_t GetDeviceInfoCount() = 0;
    virtual IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t Index) = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetCurrentDeviceInstance() = 0;
    virtual void SetCurrentDeviceInstance(const std::string& InstanceID) = 0;
    virtual bool IsModuleOpen() = 0;
    virtual TXrayDeviceCategory GetDeviceCategory() = 0;
    virtual void SetDeviceCategory(TXrayDeviceCategory Category) = 0;
    virtual uint8_t GetDeviceStartMode() = 0;
    virtual IntfPtr<IToothStatus> GetToothStatus() = 0;
    virtual std::string GetModuleName() = 0;
    virtual TObHandle GetModuleInstanceHandle() = 0;
    virtual bool IsModified() = 0;
    virtual void SetModified(bool Value) = 0;
    virtual uint8_t GetPollMode() = 0;
    virtual bool GetUsesAllDevices() = 0;
    virtual uint8_t GetModuleOpenMode() = 0;
    virtual IntfPtr<IXRayModule> CloneModule(IMxXRayModuleManager* Host) = 0;
    virtual void NotifyReserved1() = 0;
    virtual void InformSelected() = 0;
    virtual void SelectPort(int32_t Port) = 0;
    virtual void ToothSelected(int32_t Tooth) = 0;
    virtual void SetBrightnessOffset(int32_t Offset) = 0;
    virtual uint8_t GetXrayTriggerMode() = 0;
    virtual bool StartXray(uint8_t XrayMode, TXrayDeviceCategory Category, uint8_t Option,
                           IXrayDeviceInstance* Instance) = 0;
    virtual void StopXray() = 0;
    virtual void PollDevices() = 0;
    virtual IntfPtr<IXRayDeviceInfo> GetDeviceInfoByNumber(int32_t Number) = 0;
    virtual bool GetModuleDescriptionEx(int32_t Reserved, std::string& Text) = 0;
    virtual std::string GetModuleFileName() = 0;
    virtual int32_t GetOpenConnectionCount() = 0;
    virtual void* GetModuleObject() = 0;
    virtual bool LoadLastImages() = 0;
    virtual void LoadXraySettings(IInformConfig* Config, const std::string& FileName, const std::string& OldCode) = 0;
    virtual void ClearDeviceInstances() = 0;
    virtual std::string GetStatusText() = 0;
    virtual bool DetectDevices(IInformConfig* Config) = 0;
    virtual std::string GetModuleCode() = 0;
    virtual bool HasModuleConfigFrame() = 0;
    virtual bool ShowModuleConfigDialog() = 0;
    virtual bool IsModuleConfigDialogOpen() = 0;
    virtual void CloseModuleConfigDialog() = 0;
    virtual IMxXRayModuleManager* GetModuleManager() = 0;
    // Runs the vendor's driver set-up from SourceFolder; a module may ignore any argument.
    virtual bool InstallDriver(IInformConfig* Config, const std::string& SourceFolder,
                               const std::string& TargetFolder) = 0;
    virtual void InformOpening() = 0;
    virtual void InformClosing() = 0;
    virtual void AppOpening() = 0;
    virtual void AppClosing() = 0;
    virtual void PatientOpened() = 0;
    virtual void PatientClosed() = 0;
    virtual std::string GetModuleDescription() = 0;
    virtual void LoadConfigFromIni(TCustomIniFile& IniFile, bool LoadInstances, bool ClearFirst,
                                   IInformConfig* InstanceFilter) = 0;
    virtual void SaveConfigToIni(TCustomIniFile& IniFile, bool SaveInstances) = 0;
    virtual void SaveToothNamesToIni(TCustomIniFile& IniFile) = 0;
};

// One device connection type of a module. The capability code of each capability query is in
// brackets; with two outputs the result says whether the function is supported, Forced that the
// user cannot switch it, Default its initial state.
struct IXRayDeviceInfo : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{C555191B-72B8-481F-A3F2-0C6562CF71FC}");

    virtual std::string GetDeviceName() = 0;   // up to 25 characters
    virtual std::string GetDescription() = 0;  // up to 100 characters
    virtual TXrayDeviceCategories GetSupportedCategories() = 0;
    virtual int32_t GetDeviceNumber() = 0;
    virtual int32_t GetSetting2() = 0;
    virtual TButtonAppearance* GetButtonAppearance() = 0;
    virtual std::string GetDeviceID() = 0;
    virtual uint8_t GetAcquireState() = 0;
    virtual uint8_t GetConnectionState() = 0;
    virtual IntfPtr<IXRayModule> GetModule() = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetActiveInstance() = 0;
    virtual bool OpenConnection() = 0;
    virtual void CloseConnection(bool Force) = 0;
    virtual void StartXray(uint8_t XrayMode, uint8_t Option) = 0;
    virtual void StopXray() = 0;
    virtual int32_t GetSensorPortCount() = 0;
    virtual bool GetAutoAcquireSupport(bool& Forced, bool& Default) = 0;  // [1]
    virtual bool GetMultiImageSupport(bool& Forced, bool& Default) = 0;   // [2]
    virtual bool SupportsXrayCommand() = 0;                               // [3]
    virtual bool GetCapability4() = 0;                                    // [4] reserved
    virtual bool SupportsPortSelection() = 0;                             // [5]
    virtual bool SupportsSensorSelection() = 0;                           // [6]
    virtual bool SupportsQuickXray() = 0;                                 // [7]
    virtual bool SupportsMultiXray() = 0;                                 // [8]
    virtual bool GetAutoSaveSupport(bool& Forced, bool& Default) = 0;     // [9]
    virtual bool GetCapability10() = 0;                                   // [10] brightness offset
    virtual bool GetCapability11() = 0;                                   // [11] reserved
    virtual bool GetExposureSoundSupport() = 0;                           // [12]
    virtual void* GetConnectionObject() = 0;
};

struct IXRayDeviceInfoEx : virtual IXRayDeviceInfo {
    static constexpr TGUID IID = TGUID::Literal("{9E01204E-C26E-4EEA-907A-0E3AD1997AC5}");

    virtual bool GetAcquireOnToothSelect(bool& Value) = 0;  // [13]
};

struct IXrayDeviceInstance : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{26280F80-755C-4257-BD48-DCF2D53D44B6}");

    virtual std::string GetInstanceID() = 0;
    virtual std::string GetDescription() = 0;
    virtual void SetDescription(const std::string& Text) = 0;
    virtual std::string GetDeviceID() = 0;
    virtual TButtonAppearance* GetButtonAppearance() = 0;
    virtual TGammaSetting* GetGammaSetting(TXrayDeviceCategory Category) = 0;
    virtual IntfPtr<IXRayDeviceInfo> GetDeviceInfo() = 0;
    virtual IntfPtr<IXRayModule> GetModule() = 0;
    virtual uint8_t GetAcquireState() = 0;
    virtual void SetAcquireState(uint8_t State) = 0;
    virtual void QueueStopDevice() = 0;
    virtual void ApplySettings() = 0;
    virtual void Activate() = 0;
    virtual bool OpenDevice() = 0;
    // Mode 1 from the host's configuration dialogs, 0 from the input form; the dialog may change
    // the four assignments.
    virtual bool ShowConfigDialog(int32_t Mode, TInstanceAssignment* Assignments) = 0;
    virtual bool IsConfigDialogOpen() = 0;
    virtual void CloseConfigDialog() = 0;
    virtual std::string GetDisplayName() = 0;
    virtual void SaveSettings() = 0;
    virtual void* GetInstanceObject() = 0;
};

struct IXrayDeviceInstanceEx : virtual IXrayDeviceInstance {
    static constexpr TGUID IID = TGUID::Literal("{B189A895-00F8-4E0F-B411-C20C1EA5E957}");

    virtual std::string GetLockFileName() = 0;
};

// Offered by connections that can simulate an exposure.
struct IXRayDeviceSimulation : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{87FF9EE6-6908-4C03-92F4-C0D217DCCE2A}");

    virtual void SimulateStartXray(uint8_t XrayMode, uint8_t Option) = 0;
    virtual void SimulateStopXray() = 0;
    virtual void SimulateExposure() = 0;
};

// Offered by device instances with a configuration of their own for the host's hardware
// configuration: shown instead of ShowConfigDialog; true when the user confirmed it.
struct IXrayDeviceInstanceConfig : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{6D4524E3-7C90-4A24-93CA-13F00A40829E}");

    virtual bool ShowInstanceConfig() = 0;
};

// Offered by device instances that know which physical device they reach (an address, a serial
// number); the host keeps it with the device connection.
struct IXrayDeviceIdentifier : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{40ADEEB3-C48D-4568-B01C-35F091376CC4}");

    virtual std::string GetDeviceIdentifier() = 0;
};

// A module's tooth-status block; the pointers stay valid while the object lives.
struct IToothStatus : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{9F72BE48-FC15-44B9-BF7F-E2734D1D32A5}");

    virtual TToothStatusRec* GetAdultTeeth() = 0;       // the 36 permanent records
    virtual TToothStatusRec* GetInfantTeeth() = 0;      // the 24 primary records
    virtual TToothStatusRec* GetExtraImageTypes() = 0;  // the 6 other image types
    virtual TToothStatusRec* GetAll() = 0;              // all 66
    virtual void LoadFromFile(const std::string& FileName) = 0;
    virtual void SaveToFile(const std::string& FileName) = 0;
    virtual void Assign(const TToothStatusRec* Source) = 0;  // 66 records
    virtual void LoadFromIni(TCustomIniFile& IniFile) = 0;
    virtual void SaveToIni(TCustomIniFile& IniFile) = 0;
};

// Offered by connections whose device keeps its images: the host asks it to deliver them again
// (through NewImage, onto the multi-image list).
struct IXRayLoadImages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4B4554F2-52C1-484F-BDB9-74F481832AF9}");

    virtual void LoadImages() = 0;
};

// The host's device command buffer.
struct IDeviceCommandController : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{931D90AD-E314-44F1-9DEF-713496792719}");

    virtual void AddStartDevice(IXrayDeviceInstance* Instance) = 0;
    virtual void AddStopDevice(IXrayDeviceInstance* Instance) = 0;
    virtual void AddStartXray(uint8_t Option, uint8_t XrayMode) = 0;
    virtual void AddStopXray() = 0;
    virtual bool HasPendingCommands() = 0;
    virtual void ExecuteCommands() = 0;
};

// One input-form configuration of the host; reached only through the module manager.
struct IInformConfig : virtual IInterface {
    virtual void Clear() = 0;
    virtual bool ContainsDeviceID(const std::string& DeviceID) = 0;
    virtual int32_t IndexOfIntraOralInstance(const std::string& InstanceID) = 0;
    virtual void SetCurrentIntraOralIndex(int32_t Index) = 0;
    virtual void AssignInstance(IXrayDeviceInstance* Instance, int32_t IntraOralPosition) = 0;
    virtual void SetInstanceEnabled(const std::string& InstanceID, bool Enabled) = 0;
    virtual int32_t GetIndex() = 0;
    virtual bool FindInstance(const std::string& InstanceID, int32_t& IntraOralPosition) = 0;
    virtual std::string GetModuleName() = 0;
    virtual std::string GetIntraOralInstanceID(int32_t Index) = 0;
    virtual std::string GetInstanceID(TXrayDeviceCategory Category) = 0;
    virtual std::string GetDeviceID(TXrayDeviceCategory Category) = 0;
    virtual bool IsCategoryEnabled(TXrayDeviceCategory Category) = 0;
    virtual void RemoveInstance(const std::string& InstanceID) = 0;
    virtual bool HasFreeSlotFor(TXrayDeviceCategories Categories) = 0;
    virtual bool GetEnableBrightnessOffset() = 0;
    virtual int32_t GetBrightnessOffset() = 0;
    virtual bool GetEnableMultiImage() = 0;
    virtual bool GetEnableAutoSave() = 0;
    virtual bool GetEnableAutoAcquire() = 0;
    virtual int32_t GetSensorPortNumber() = 0;
    virtual void SetEnableBrightnessOffset(bool Value) = 0;
    virtual void SetBrightnessOffset(int32_t Value) = 0;
    virtual void SetEnableMultiImage(bool Value) = 0;
    virtual void SetEnableAutoSave(bool Value) = 0;
    virtual void SetEnableAutoAcquire(bool Value) = 0;
    virtual void SetSensorPortNumber(int32_t Value) = 0;
    virtual bool GetViewLargeFilmButtons() = 0;
    virtual void SetViewLargeFilmButtons(bool Value) = 0;
    virtual bool GetViewImageSequences() = 0;
    virtual void SetViewImageSequences(bool Value) = 0;
    virtual std::string GetModuleDescription() = 0;
};

// The next simulation image as raw pixels: Height rows of Width x bytes-per-pixel bytes, no gap
// between rows, top row first.
struct TMxSimulationImageInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSizeX = 0;   // micrometres, as stored with the image
    double PixelSizeY = 0;
    int64_t DataSize = 0;    // bytes of the pixel buffer
    TDateTime ImageTime = 0;
    int32_t PixelFormat = 0; // pixel-format code of the image library; always one channel
};

// The host as the modules see it.
struct IMxXRayModuleManager : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{DC4CC03D-F437-44A3-A0AD-0DCDBC134319}");

    // A block the user picked through the input form; the caller owns it.
    virtual bool ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date) = 0;
    virtual void DeviceStateChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void DeviceAppearanceChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void RequestXray(IXrayDeviceInstance* Instance) = 0;
    virtual void RequestSaveImage(IXrayDeviceInstance* Instance) = 0;
    virtual IDeviceCommandController* GetDeviceCommandController() = 0;
    virtual int32_t GetIntraOralIndex(IXrayDeviceInstance* Instance) = 0;
    virtual bool IsAcquisitionPrepared() = 0;
    virtual void StopAcquisition() = 0;
    virtual void StartAcquisition(uint8_t XrayMode, uint8_t Option) = 0;
    virtual bool IsInstanceAssigned(IXrayDeviceInstance* Instance) = 0;
    virtual void StartDevices(uint8_t StartMode) = 0;
    virtual void StopDevices(uint8_t StartMode, bool Force) = 0;
    virtual TInformDevice* GetInformDevice(TXrayDeviceCategory Category) = 0;
    virtual void CloseConfigDialogs() = 0;
    virtual void SetInformDevices(const TXrayDeviceArray& Devices, const TIntraOralDeviceArray& IntraOral) = 0;
    virtual void InstanceActivated(IXrayDeviceInstance* Instance) = 0;
    virtual void InstanceChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void XrayStarted(IXrayDeviceInstance* Instance) = 0;
    virtual void XrayFinished(IXrayDeviceInstance* Instance) = 0;
    virtual void InstanceDeleted(IXrayDeviceInstance* Instance) = 0;
    virtual IntfPtr<IXrayDeviceInstance> FindAssignedInstanceByDeviceID(const std::string& DeviceID) = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetAssignedInstance(TXrayDeviceCategory Category) = 0;
    virtual int32_t GetCurrentInformIndex() = 0;
    virtual IInformConfig* GetInformDeviceList() = 0;
    // Hands over an image: from this call on Record.Memory is the host's. The record is valid
    // only during the call.
    virtual void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) = 0;
    virtual void DeviceDisplayNameChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void DeviceCategoryChanged(TXrayDeviceCategory Category) = 0;
    virtual void EnableInputForm(bool Enabled) = 0;
    virtual TObHandle GetInputFormHandle() = 0;
    virtual void LoadLastSavedImages() = 0;
    virtual IntfPtr<IXrayDeviceInstance> GetModuleDeviceInstance(const std::string& ModuleName,
                                                                 const std::string& InstanceID) = 0;
    virtual IInformConfig* GetInformDeviceListOf(int32_t Index) = 0;
    virtual IntfPtr<IXRayModule> FindModuleByName(const std::string& Name) = 0;
    virtual int32_t FindFreeInformSlot(IXrayDeviceInstance* Instance, int32_t& Position) = 0;
    virtual void GetInstanceAssignments(IXrayDeviceInstance* Instance, TInstanceAssignments& Assignments) = 0;
    virtual void SetInstanceAssignments(IXrayDeviceInstance* Instance, const TInstanceAssignments& Assignments) = 0;
    virtual bool GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth) = 0;
    virtual bool GetImageSequence(std::string& Name, std::string& Steps) = 0;
    virtual bool FindInformConfig(const std::string& ModuleName, const std::string& DeviceID, int32_t& Index) = 0;
    virtual void CancelAutoSave(IXrayDeviceInstance* Instance) = 0;
    virtual void SetAutoSaveInterval(IXrayDeviceInstance* Instance, int32_t Interval) = 0;
    // The next simulation image as an image object of the image library; the caller frees it.
    virtual void* LoadSimulationImage() = 0;
    // The next simulation image as raw pixels, described by Info; nullptr (Info untouched) when
    // there is none. The buffer comes from std::malloc (one C heap per process) and the caller
    // frees it with std::free.
    virtual void* GetSimulationImageData(bool Invert, bool FlipVertical, TMxSimulationImageInfo& Info) = 0;
    virtual void GetNextSimulationFile(std::string& FileName) = 0;
    virtual void UpdateAcquireButtons() = 0;
    virtual void RefreshAcquireButtons() = 0;
    virtual void GetNextSimulationCt(std::string& Folder) = 0;
};

// The input form as the module manager's event sink.
struct IModuleManagerEvents : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{441FA0D1-F4BE-4248-A862-5BE6503AAA2C}");

    virtual void FinishDeviceConfigEdit() = 0;
    virtual void InformDevicesChanged() = 0;
    virtual void InstanceActivated(IXrayDeviceInstance* Instance) = 0;
    virtual void InstanceChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void XrayStarted(IXrayDeviceInstance* Instance) = 0;
    virtual void XrayFinished(IXrayDeviceInstance* Instance) = 0;
    virtual void DeviceStateChanged(uint8_t Slot, IXrayDeviceInstance* Instance) = 0;
    virtual void DeviceAppearanceChanged(uint8_t Slot, IXrayDeviceInstance* Instance) = 0;
    virtual void DeviceCategoryChanged(TXrayDeviceCategory Category) = 0;
    virtual void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) = 0;
    virtual void RequestSaveImage(IXrayDeviceInstance* Instance) = 0;
    virtual void CancelAutoSave(IXrayDeviceInstance* Instance) = 0;
    virtual void SetAutoSaveInterval(IXrayDeviceInstance* Instance, int32_t Interval) = 0;
    virtual void RequestXray(IXrayDeviceInstance* Instance) = 0;
    virtual bool ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date) = 0;
    virtual void DeviceDisplayNameChanged(IXrayDeviceInstance* Instance) = 0;
    virtual void EnableInputForm(bool Enabled) = 0;
    virtual void LoadLastSavedImages() = 0;
    virtual bool GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth) = 0;
    virtual bool GetImageSequence(std::string& Name, std::string& Steps) = 0;
};

// Offered by a device connection type whose running acquisition the input form stops when the
// program is activated again (the user came back from the device's own program).
struct ICloseOnFormActivate : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{054AC61D-CAD5-4264-8786-DB8BEAE3C94F}");
};

// Lets modules and the input form hand a CT recording to the CT view manager; reached by
// querying the module manager.
struct ICtRecordingImport : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{73C7A494-422E-4E68-B093-55BF7E4E6D9F}");

    virtual bool ImportCtRecording(const std::string& CtID, const std::string& Folder) = 0;
    virtual bool IsCtRecordingKnown(const std::string& CtID) = 0;
};

// ---- helpers both sides share ------------------------------------------------------------------

// "Intra", "Pan", "Ceph", "TMJ", "Tomo", "Occlusal", "Color", "Document" for 0..7 (the top bit
// ignored), empty otherwise; used in ini keys.
OB_MX_API std::string ImageKindName(uint8_t Category);
// The tooth-status code an image of the category selects: "pan" (pan and TMJ), "ceph", "tomo",
// "col"; empty otherwise. The top bit is ignored.
OB_MX_API std::string ImageKindCode(uint8_t Category);
// "pan", "ceph" or "tomo" for "Pan", "Ceph", "Tomo" in any letter case; empty otherwise.
OB_MX_API std::string ImageKindCodeFromName(std::string_view Name);
// "Closed", "Closing", "Opening", "Opened", "Error"; other values as their number.
OB_MX_API std::string ConnectionStateName(uint8_t State);
// The connection's description, with " (display name)" when the instance has one; empty for no
// instance.
OB_MX_API std::string DeviceInstanceCaption(IXrayDeviceInstance* Instance);
// The answer of the capability query with Code (1..13); false for 0 and codes above 13, which
// leave Forced and Default as they were. Code 13 answers true on a connection without
// IXRayDeviceInfoEx. Capabilities without outputs leave Forced and Default unchanged.
OB_MX_API bool DeviceCapability(uint8_t Code, IXRayDeviceInfo* Connection, bool& Forced, bool& Default);
// Visits the module's connections in index order (only those Config lists, when given) and lets
// Result take each differing answer; stops once a changed answer comes with Forced. The caller
// presets Result (and Forced for capabilities without outputs). No module: Result false.
OB_MX_API void ScanModuleCapability(uint8_t Code, IXRayModule* Module, IInformConfig* Config, bool& Result,
                                    bool& Forced, bool& Default);

}  // namespace orbenta

// ---- the exports of a module library -----------------------------------------------------------

extern "C" {
using TGetMxInterfaceVersion = int32_t (*)();
using TInitObDLL = void (*)(orbenta::TObHandle AppHandle, orbenta::IConfigLink* Link);
using TCreateModule = void (*)(orbenta::IXRayModule*& Module, orbenta::IMxXRayModuleManager* Host);
using TExitObDLL = void (*)();
}
