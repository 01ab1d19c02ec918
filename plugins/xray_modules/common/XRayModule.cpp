/*
 * Carries a module from construction to disposal: it keeps the configured devices and their
 * connections, moves the devices' settings to and from ini sections, and passes acquisition calls
 * on to the vendor's hooks. The host's assignments are matched to the module's own instances by
 * InstanceID, as the host may have assigned another module's device. CurrentInstance points into
 * Instances, and the instances point at connections, so clearing goes in that order. The list of
 * live modules and the message box route are shared by the whole library, and the constructor
 * enters the new module in both.
 */
#include "plugins/xray_modules/common/XRayModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxModuleBase {
namespace {

// The position is the enum value, as both conversion functions cast between index and category.
// The names are also what the ini key "DeviceCategory" holds, so renaming one makes saved files
// fall back to dtIntraOral.
constexpr const char* kCategoryEnumNames[XrayDeviceCategoryCount] = {
    "dtIntraOral", "dtPan", "dtCeph", "dtTmj", "dtTomo", "dtOcclusal", "dtColor", "dtDoc"};

// The module that routes the library's message boxes: the one created last.
TXRayModule* HookModule = nullptr;

// Every module of the library not yet deleted, so that the library can dispose of them before it
// is unloaded.
std::vector<TXRayModule*>& LiveModules()
{
    // Built on first use, so it is ready even for a module created during static initialisation.
    static std::vector<TXRayModule*> modules;
    return modules;
}

TModalResult RouteToHookModule(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx)
{
    if (HookModule == nullptr) return MessageDlg(Text, DlgType, Buttons, HelpCtx);
    return HookModule->RouteMessageDlg(Text, DlgType, HelpCtx, Buttons);
}

// Compares the function pointer stored in the hook. target gives null when the hook is empty or
// holds another kind of callable, so a route set by other code is not taken for this one.
bool HookIsModuleRouter()
{
    using TRouter = TModalResult (*)(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t);
    const TRouter* target = MessageDlgHook.target<TRouter>();
    return target != nullptr && *target == &RouteToHookModule;
}

// The numbers below Count of the instance sections "<Section>;<n>" the file holds, ascending: a
// number without its section would be skipped anyway, and a count from a damaged file must not
// make the reader walk billions of them.
std::vector<int32_t> InstanceSectionNumbers(const TCustomIniFile& Ini, const std::string& Section, int32_t Count)
{
    TStringList sections;
    Ini.ReadSections(sections);
    std::vector<int32_t> numbers;
    const std::string prefix = Section + ";";
    for (int k = 0; k < sections.Count(); ++k) {
        const std::string& name = sections[k];
        // The size test drops a name that is only the prefix with no number after it.
        if (name.size() <= prefix.size() || CompareIniNames(name.substr(0, prefix.size()), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        int32_t number = -1;
        // Turning the number back into text rejects forms such as "07": the caller builds the
        // section name from the number and would look for ";7". With Count 3 and sections ;2, ;0,
        // ;02 and ;5, the result is 0, 2.
        if (!TryStrToInt(digits, number) || number < 0 || number >= Count || std::to_string(number) != digits) continue;
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    // unique removes only neighbouring duplicates, so it depends on the sort above. Equal numbers
    // can come from section names that differ only in letter case.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Copies the keys of one section under another name; a key the ini form cannot hold is left out.
void CopySection(const TCustomIniFile& From, const std::string& FromSection, TCustomIniFile& To,
                 const std::string& ToSection)
{
    TStringList values;
    From.ReadSectionValues(FromSection, values);
    for (int k = 0; k < values.Count(); ++k) {
        // The try stands inside the loop so that one refused key does not cost the keys after it.
        try {
            To.WriteString(ToSection, values.Names(k), values.ValueFromIndex(k));
        } catch (const EIniFileException&) {
            // Such a key reads back as nothing either way.
        }
    }
}

}  // namespace

std::string CategoryEnumName(TXrayDeviceCategory Category)
{
    const auto index = static_cast<size_t>(Category);
    return index < std::size(kCategoryEnumNames) ? kCategoryEnumNames[index] : kCategoryEnumNames[0];
}

TXrayDeviceCategory CategoryFromEnumName(const std::string& Name)
{
    for (size_t i = 0; i < std::size(kCategoryEnumNames); ++i)
        if (SameText(Name, kCategoryEnumNames[i])) return static_cast<TXrayDeviceCategory>(i);
    return TXrayDeviceCategory::dtIntraOral;
}

// Instances, DevicesInfo and ToothStatus receive this while the module is still being built, when
// the vendor's overrides cannot be reached yet. ToothStatus only stores the pointer and asks the
// module for its name and defaults later, when it loads or saves.
TXRayModule::TXRayModule(IMxXRayModuleManager* Host)
    : Instances(this), DevicesInfo(this), Host(Host), ToothStatus(this)
{
    if (Host != nullptr) CommandController = Host->GetDeviceCommandController();
    InstallMessageHook();
    LiveModules().push_back(this);
}

TXRayModule::~TXRayModule()
{
    // Does nothing after _Release, which has already disposed the module; it matters for a module
    // destroyed by another route.
    Dispose();
    std::erase(LiveModules(), this);
}

void DisposeAllModules()
{
    // Loops over a copy, because a module's destructor erases it from the live list and would
    // invalidate the iterators. Free itself leaves the module in the list until it is deleted.
    for (TXRayModule* module : std::vector<TXRayModule*>(LiveModules())) module->Free();
}

void TXRayModule::InstallMessageHook()
{
    HookModule = this;
    MessageDlgHook = &RouteToHookModule;
}

void TXRayModule::RemoveMessageHook()
{
    // Only the module that currently routes may clear the hook. If A and then B are created,
    // disposing A leaves B's route in place; disposing B clears it, and message boxes do not go
    // back to A.
    if (HookModule != this || !HookIsModuleRouter()) return;
    MessageDlgHook = nullptr;
    HookModule = nullptr;
}

void TXRayModule::Dispose()
{
    if (disposed_) return;
    // Set before anything is released, so a call that comes back here while devices are closing
    // returns at once.
    disposed_ = true;
    // Instances go before the connections they point to; each connection closes itself and
    // releases its lock.
    CurrentInstance = nullptr;
    Instances.Clear();
    DevicesInfo.Clear();
    CommandController = nullptr;
    Host = nullptr;
    Opened = false;
    // Comes last, so that if this module is the router, a box shown while its devices close can
    // still find it; Host is still set during the two Clear calls, so such a box can go through
    // the link.
    RemoveMessageHook();
}

void TXRayModule::Free() { Dispose(); }

HRESULT TXRayModule::QueryInterface(const TGUID& iid, void** obj) { return QueryInterfaceOf<IXRayModule>(this, iid, obj); }

int32_t TXRayModule::_AddRef() { return ++refCount_; }

int32_t TXRayModule::_Release()
{
    // The result is kept in a local, because refCount_ no longer exists after the delete.
    const int32_t left = --refCount_;
    if (left == 0) {
        // While the vendor's class is still whole: its connections' closing hooks may use it.
        Dispose();
        delete this;
    }
    return left;
}

// ---- configuration ----

void TXRayModule::LoadConfigFromFile(const std::string& FileName, bool LoadInstances, bool ClearFirst,
                                     IInformConfig* InstanceFilter)
{
    if (FileName.empty()) return;
    try {
        const TMemIniFile ini(FileName);
        LoadConfig(ini, LoadInstances, InstanceFilter, ClearFirst);
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

void TXRayModule::SaveConfigToFile(const std::string& FileName, bool SaveInstances)
{
    if (FileName.empty()) return;
    try {
        // Starts from what the file already holds, so sections that SaveConfig does not write,
        // such as the tooth status, are kept.
        TMemIniFile ini(FileName);
        SaveConfig(ini, SaveInstances);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

void TXRayModule::LoadConfigFromIni(TCustomIniFile& IniFile, bool LoadInstances, bool ClearFirst,
                                    IInformConfig* InstanceFilter)
{
    try {
        LoadConfig(IniFile, LoadInstances, InstanceFilter, ClearFirst);
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

void TXRayModule::SaveConfigToIni(TCustomIniFile& IniFile, bool SaveInstances)
{
    try {
        SaveConfig(IniFile, SaveInstances);
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

// Adds to or updates the instance list from the file. Without ClearFirst, an instance whose
// InstanceID is already known is kept and only rereads its settings; the others are created.
// Sections are skipped when they lack an InstanceID, are not in Filter, or name a device the
// vendor does not know.
void TXRayModule::LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter, bool ClearFirst)
{
    if (ClearFirst) ClearDeviceInstances();
    const std::string section = ModuleName();
    if (StoresCategory) DeviceCategory = CategoryFromEnumName(Ini.ReadString(section, "DeviceCategory", ""));
    if (LoadInstances) {
        const int32_t count = Ini.ReadInteger(section, "InstanceCount", 0);
        for (const int32_t i : InstanceSectionNumbers(Ini, section, count)) {
            const std::string instanceSection = Format("%s;%d", section, i);
            const std::string deviceID = Ini.ReadString(instanceSection, "DeviceID", "");
            const std::string instanceID = Ini.ReadString(instanceSection, "InstanceID", "");
            int32_t position = 0;
            if (instanceID.empty() || (Filter != nullptr && !Filter->FindInstance(instanceID, position))) continue;
            TXRayDeviceInstance* instance = Instances.FindByID(instanceID);
            if (instance == nullptr) {
                // CreateDeviceInstance has already put the new instance in Instances, which owns
                // it, so the plain pointer stays valid after made goes. It is then given the
                // InstanceID from the file, by which the host's assignments find it.
                const IntfPtr<IXrayDeviceInstance> made = CreateDeviceInstance(deviceID);
                instance = made ? static_cast<TXRayDeviceInstance*>(made->GetInstanceObject()) : nullptr;
                if (instance != nullptr) instance->InstanceID = instanceID;
            }
            if (instance == nullptr) continue;
            // The instance reads the section of its position in the list, which the file's
            // numbering need not match (a section skipped above): it gets its own section's keys
            // under that name.
            if (Instances.IndexOf(instance) == i) {
                instance->LoadSettings(Ini);
            } else {
                // For example, with sections ;0 and ;2 and an empty list, the second device lands
                // at position 1, so the keys of ;2 are copied to ;1 in a temporary ini and read
                // from there.
                TMemIniFile own("");
                CopySection(Ini, instanceSection, own, instance->GetSectionName());
                instance->LoadSettings(own);
            }
        }
    }
    // Adding instances has set the flag, but what was just read from the file is not a change to
    // save.
    Modified = false;
}

void TXRayModule::SaveConfig(TCustomIniFile& Ini, bool SaveInstances)
{
    const std::string section = ModuleName();
    if (StoresCategory) Ini.WriteString(section, "DeviceCategory", CategoryEnumName(DeviceCategory));
    if (SaveInstances) {
        // Sections left over from a longer list are not erased here. After going from three
        // devices to two, ;2 may remain in the file, but the count of 2 makes LoadConfig ignore
        // it.
        Ini.WriteInteger(section, "InstanceCount", Instances.Count());
        for (int i = 0; i < Instances.Count(); ++i) {
            TXRayDeviceInstance* instance = Instances.Item(i);
            // A device whose settings cannot be written (sections named by an ID no section name
            // can hold) is reported; the devices after it are still saved.
            try {
                const std::string instanceSection = instance->GetSectionName();
                Ini.WriteString(instanceSection, "DeviceID", instance->GetDeviceID());
                Ini.WriteString(instanceSection, "InstanceID", instance->InstanceID);
                instance->SaveSettings(Ini);
            } catch (const std::exception& e) {
                ReportModuleException(e);
            }
        }
    }
    Modified = false;
}

void TXRayModule::SaveToothNames(const std::string& FileName)
{
    try {
        ToothStatus.SaveToFile(FileName);
        // Runs after SaveToFile has written the file, so a vendor hook that opens the same file
        // finds the tooth status in it. If that write throws, the hook is not called.
        DoSaveToothNames(FileName);
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

void TXRayModule::SaveToothNamesToIni(TCustomIniFile& IniFile)
{
    try {
        ToothStatus.SaveToIni(IniFile);
        DoSaveToothNamesToIni(IniFile);
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

// ---- instances and connections ----

IntfPtr<IXrayDeviceInstance> TXRayModule::GetActiveInstanceOfDevice(const std::string& DeviceID)
{
    TXRayDeviceInfo* connection = DevicesInfo.FindByDeviceID(DeviceID);
    return connection != nullptr ? IntfPtr<IXrayDeviceInstance>(connection->ActiveInstance) : nullptr;
}

IntfPtr<IXrayDeviceInstance> TXRayModule::CreateDeviceInstance(const std::string& DeviceID)
{
    // Dispose empties the lists only once, so an instance added afterwards would miss the ordered
    // release of instances before connections.
    if (disposed_) return {};
    std::unique_ptr<TXRayDeviceInstance> made = MakeDeviceInstance(DeviceID);
    if (!made) return {};
    return AddDeviceInstance(std::move(made));
}

TXRayDeviceInstance* TXRayModule::AddDeviceInstance(std::unique_ptr<TXRayDeviceInstance> Instance)
{
    // Runs before the list takes the instance: if it throws, the instance is destroyed with the
    // parameter, and the list, CurrentInstance and Modified stay as they were.
    Instance->Initialize();
    TXRayDeviceInstance* instance = Instance.get();
    Modified = true;
    Instances.Add(std::move(Instance));
    if (CurrentInstance == nullptr) CurrentInstance = instance;
    return instance;
}

bool TXRayModule::OfferDetectedInstance(std::unique_ptr<TXRayDeviceInstance> Device, IInformConfig& Config)
{
    // A refused device is destroyed on return, as Device is passed by value. One occupied category
    // is enough to refuse it: a connection for dtPan and dtCeph is dropped when Config already has
    // a dtCeph device, even if dtPan is free.
    if (!Device || Device->Connection == nullptr || Config.ContainsDeviceID(Device->GetDeviceID())) return false;
    for (int category = 0; category < XrayDeviceCategoryCount; ++category) {
        const auto kind = static_cast<TXrayDeviceCategory>(category);
        if (!Device->Connection->Supports(kind)) continue;
        if (kind == TXrayDeviceCategory::dtIntraOral) {
            for (int32_t place = 0; place < 4; ++place)
                if (!Config.GetIntraOralInstanceID(place).empty()) return false;
        } else if (!Config.GetInstanceID(kind).empty()) {
            return false;
        }
    }
    TXRayDeviceInstance* added = AddDeviceInstance(std::move(Device));
    Config.AssignInstance(added, -1);
    return true;
}

// The host is told while the instance still exists. The ID is then copied and the caller's pointer
// cleared before the list destroys the object, so no release reaches a deleted instance. The
// lookup by ID also means that an instance this module does not own is not removed from any list.
void TXRayModule::DeleteDeviceInstance(IntfPtr<IXrayDeviceInstance>& Instance)
{
    if (Instance && Host != nullptr) Host->InstanceDeleted(Instance.get());
    const std::string instanceID = Instance ? Instance->GetInstanceID() : std::string();
    Instance.reset();
    if (TXRayDeviceInstance* own = Instances.FindByID(instanceID)) {
        if (own == CurrentInstance) CurrentInstance = nullptr;
        Instances.Remove(own);
    }
    Modified = true;
}

void TXRayModule::ClearDeviceInstances()
{
    CurrentInstance = nullptr;
    Instances.Clear();
    DeviceCategory = TXrayDeviceCategory::dtIntraOral;
    Modified = false;
}

// Hands a stop request for each instance to the host's command controller instead of stopping the
// devices directly; without a controller nothing happens.
void TXRayModule::StopAllDevices()
{
    if (CommandController == nullptr) return;
    for (int i = 0; i < Instances.Count(); ++i) CommandController->AddStopDevice(Instances.Item(i));
}

IntfPtr<IXrayDeviceInstance> TXRayModule::GetDeviceInstance(int32_t Index) { return Instances.Item(Index); }

IntfPtr<IXrayDeviceInstance> TXRayModule::GetDeviceInstanceByID(const std::string& InstanceID)
{
    return Instances.FindByID(InstanceID);
}

IntfPtr<IXRayDeviceInfo> TXRayModule::GetDeviceInfo(int32_t Index) { return DevicesInfo.Item(Index); }

IntfPtr<IXrayDeviceInstance> TXRayModule::GetCurrentDeviceInstance() { return CurrentInstance; }

void TXRayModule::SetCurrentDeviceInstance(const std::string& InstanceID)
{
    // An InstanceID this module does not have leaves it with no current instance.
    CurrentInstance = Instances.FindByID(InstanceID);
}

IntfPtr<IXRayDeviceInfo> TXRayModule::GetDeviceInfoByNumber(int32_t Number)
{
    return DevicesInfo.FindByDeviceNumber(Number);
}

int32_t TXRayModule::GetOpenConnectionCount()
{
    int32_t count = 0;
    for (int i = 0; i < DevicesInfo.Count(); ++i)
        if (DevicesInfo.Item(i)->ConnectionState != csClosed) ++count;
    return count;
}

IntfPtr<IToothStatus> TXRayModule::GetToothStatus() { return &ToothStatus; }

// ---- categories ----

void TXRayModule::SetDeviceCategory(TXrayDeviceCategory Category)
{
    if (Category == DeviceCategory) return;
    LogDevice("Current device category changed", llInfo);
    // Read before the StopDevices calls, which may change the answer; it decides at the end
    // whether the devices are started again.
    const bool wasPrepared = Host != nullptr && Host->IsAcquisitionPrepared();
    // Devices are restarted only when the current connection cannot serve the new category. With
    // one that supports dtPan and dtCeph, switching between those two leaves the devices running,
    // while switching to dtIntraOral stops them.
    const bool restart = CurrentInstance == nullptr || CurrentInstance->Connection == nullptr ||
                         !CurrentInstance->Connection->Supports(Category);
    if (restart && Host != nullptr) {
        Host->StopDevices(1, false);
        Host->StopDevices(2, false);
    }
    // Must precede SaveConfig, which writes this field, and the notifications below, whose
    // receivers may ask for the category.
    DeviceCategory = Category;
    // Only the category is kept in the module's own file; nothing else to write without it.
    if (StoresCategory) {
        TMemIniFile ini(ModuleIniFileName());
        SaveConfig(ini, false);
        // UpdateFile needs the folder to exist, and a module that has never saved may not have one
        // yet.
        MakeFolders(ExtractFilePath(ini.FileName()));
        ini.UpdateFile();
    }
    Modified = false;
    if (Host != nullptr) Host->DeviceCategoryChanged(Category);
    DoCategoryChanged();
    if (wasPrepared && restart && Host != nullptr) {
        Host->StartDevices(1);
        Host->StartDevices(2);
    }
}

uint8_t TXRayModule::GetDefaultAcquisitionMode()
{
    // Masks out the intra-oral bit: intra-oral alone leaves 0 and gives mode 1, intra-oral with
    // dtPan leaves a bit set and gives mode 2.
    const bool otherCategory = (DevicesInfo.Categories & ~CategoryBit(TXrayDeviceCategory::dtIntraOral)) != 0;
    return DevicesInfo.Count() > 0 && otherCategory ? 2 : 1;
}

TXRayDeviceInstance* TXRayModule::GetAssignedInstance(TXrayDeviceCategory Category)
{
    if (Host == nullptr) return nullptr;
    const IntfPtr<IXrayDeviceInstance> assigned = Host->GetAssignedInstance(Category);
    // The host returns an interface that may belong to another module. Looking its ID up in the
    // own list gives the module's own object, or nullptr for a foreign device.
    return assigned ? Instances.FindByID(assigned->GetInstanceID()) : nullptr;
}

TXRayDeviceInstance* TXRayModule::FindAssignedInstanceByDeviceID(const std::string& DeviceID)
{
    if (Host == nullptr) return nullptr;
    const IntfPtr<IXrayDeviceInstance> assigned = Host->FindAssignedInstanceByDeviceID(DeviceID);
    return assigned ? Instances.FindByID(assigned->GetInstanceID()) : nullptr;
}

double TXRayModule::GetDefaultScaleFactor(TXrayDeviceCategory Category)
{
    static constexpr double defaults[XrayDeviceCategoryCount] = {1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0};
    const auto index = static_cast<size_t>(Category);
    if (index >= std::size(defaults)) return 1.0;
    TXRayDeviceInstance* assigned = GetAssignedInstance(Category);
    // The assigned connection's factor wins over the table: dtPan gives 1.3 only while no instance
    // of this module with a connection is assigned to it.
    if (assigned != nullptr && assigned->Connection != nullptr) return assigned->Connection->DefaultScaleFactors[index];
    return defaults[index];
}

// ---- acquisition ----

bool TXRayModule::PrepareXray()
{
    try {
        return DoPrepareXray();
    } catch (const std::exception& e) {
        ReportModuleException(e);
        return false;
    }
}

bool TXRayModule::OpenModule()
{
    try {
        // The host's application handle is passed on before DoOpen, so vendor code that needs it
        // finds the current one.
        if (IConfigLink* link = PluginLink()) SetPluginAppHandle(link->GetApplicationHandle());
        // A module with vendor libraries loads them by full path from ModuleVendorFolder(Sdk); the
        // search path stays as it is.
        Opened = DoOpen();
        return Opened;
    } catch (const std::exception& e) {
        ReportModuleException(e);
        return false;
    }
}

void TXRayModule::CloseModule()
{
    try {
        // Cleared first, so the module counts as closed even when DoClose throws.
        Opened = false;
        if (IConfigLink* link = PluginLink()) SetPluginAppHandle(link->GetApplicationHandle());
        DoClose();
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

bool TXRayModule::StartXray(uint8_t XrayMode, TXrayDeviceCategory Category, uint8_t Option,
                            IXrayDeviceInstance* Instance)
{
    try {
        return DoStartXray(XrayMode, Category, Option, Instance);
    } catch (const std::exception& e) {
        ReportModuleException(e);
        return false;
    }
}

void TXRayModule::StopXray()
{
    try {
        DoStopXray();
    } catch (const std::exception& e) {
        ReportModuleException(e);
    }
}

void TXRayModule::PollDevices() { DoPollDevices(); }

void TXRayModule::DoPollDevices()
{
    for (int i = 0; i < DevicesInfo.Count(); ++i)
        if (DevicesInfo.Item(i)->ConnectionState == csOpened) DevicesInfo.Item(i)->Poll();
}

void TXRayModule::InformSelected()
{
    if (Host == nullptr) return;
    for (int i = 0; i < Instances.Count(); ++i)
        if (Host->IsInstanceAssigned(Instances.Item(i))) Instances.Item(i)->DoInformSelected();
    // The current instance follows the host's device for the module's category. If that device
    // belongs to another module, the lookup by ID finds nothing and the module has no current
    // instance.
    const TInformDevice* entry = Host->GetInformDevice(DeviceCategory);
    if (entry != nullptr && entry->Instance != nullptr)
        SetCurrentDeviceInstance(entry->Instance->GetInstanceID());
    else
        CurrentInstance = nullptr;
}

bool TXRayModule::LoadLastImages()
{
    if (Host != nullptr) Host->LoadLastSavedImages();
    return true;
}

bool TXRayModule::GetModuleDescriptionEx(int32_t, std::string& Text)
{
    Text = ModuleDescription();
    return true;
}

// ---- the library ----

std::string TXRayModule::GetModuleFileName() { return ModuleLibraryPath(); }

TObHandle TXRayModule::GetModuleInstanceHandle()
{
    // The loader's handle of this library, without keeping a reference of its own.
    void* handle = ::dlopen(ModuleLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD, dlopen loads nothing and returns null if the library is not loaded, but on
    // success it still raises the loader's count. dlclose takes that back, and the handle stays
    // usable as long as the library remains loaded.
    if (handle != nullptr) ::dlclose(handle);
    return handle;
}

void TXRayModule::LoadXraySettings(IInformConfig* Config, const std::string& FileName, const std::string& OldCode)
{
    TMemIniFile ini(FileName);
    if (Config != nullptr) {
        Config->SetEnableAutoSave(ini.ReadBool("Xray", "AutoSave", false));
        // Keys guarded by ValueExists leave Config's setting alone when the old file lacks them;
        // the unguarded ones are set to the default given here.
        if (ini.ValueExists("Xray", "EnableAutoAcquire"))
            Config->SetEnableAutoAcquire(ini.ReadBool("Xray", "EnableAutoAcquire", true));
        Config->SetViewLargeFilmButtons(ini.ReadBool("Xray", "ViewLargeFilmButtons", false));
        Config->SetViewImageSequences(ini.ReadBool("Xray", "ViewImageSequences", true));
        if (ini.ValueExists("Xray", "EnableMultiImage"))
            Config->SetEnableMultiImage(ini.ReadBool("Xray", "EnableMultiImage", false));
        Config->SetBrightnessOffset(ini.ReadInteger("Xray", "BrightnessOffset", 0));
    }
    // Also runs when Config is null, so an override has to accept a null pointer.
    LoadLegacySettings(Config, ini, OldCode);
    // The old tooth status lies in the sections without a module prefix.
    TToothStatusData old(nullptr);
    old.LoadFromIni(ini);
    // Replaces all the records, with defaults where the old file had none. ToothStatus keeps its
    // module, so the next save writes them under the module's own prefix.
    ToothStatus.Record = old.Record;
}

IntfPtr<IXRayModule> TXRayModule::CloneModule(IMxXRayModuleManager* NewHost)
{
    // The clone is bound to NewHost by its constructor, which also makes it the router of the
    // library's message boxes. The cast from void* relies on GetModuleObject returning a
    // TXRayModule pointer.
    IntfPtr<IXRayModule> clone(NewOfSameClass(NewHost));
    static_cast<TXRayModule*>(clone->GetModuleObject())->AssignFrom(*this);
    return clone;
}

void TXRayModule::AssignFrom(TXRayModule& Source)
{
    CurrentInstance = nullptr;
    // The instances point at the connections: they go first.
    Instances.Clear();
    // Connections are copied before the instances that point at them. Host and CommandController
    // are not copied: the clone keeps those of its own host.
    DevicesInfo.AssignFrom(Source.DevicesInfo);
    Instances.AssignFrom(Source.Instances);
    ToothStatus.Record = Source.ToothStatus.Record;
    DeviceCategory = Source.DeviceCategory;
    Opened = Source.Opened;
    ModuleOpenMode = Source.ModuleOpenMode;
    UsesAllDevices = Source.UsesAllDevices;
    DeviceStartMode = Source.DeviceStartMode;
    PollMode = Source.PollMode;
    XrayTriggerMode = Source.XrayTriggerMode;
    NeedsModulePath = Source.NeedsModulePath;
    VendorValues = Source.VendorValues;
    Modified = Source.Modified;
    // Source's pointer refers to Source's list, so the matching copy is found by InstanceID.
    if (Source.CurrentInstance != nullptr) CurrentInstance = Instances.FindByID(Source.CurrentInstance->InstanceID);
}

// ---- messages ----

TModalResult TXRayModule::RouteMessageDlg(const std::string& Msg, TMsgDlgType DlgType, int32_t HelpCtx,
                                          TMsgDlgButtons Buttons)
{
    IConfigLink* link = PluginLink();
    // Dispose clears Host, so a disposed module uses the plain dialog. The link takes the
    // arguments in another order, with the type as an integer and the buttons as a bit set.
    if (Host == nullptr || link == nullptr) return MessageDlg(Msg, DlgType, Buttons, HelpCtx);
    return link->MessageDialog(Msg, static_cast<int32_t>(DlgType), HelpCtx, Buttons.Bits());
}

void TXRayModule::ReportModuleException(const std::exception& E)
{
    // The function is static and has no module to name, so the message gives the library's path.
    AppMessageDlg(Format("Exception occurred in module '%s' with message:%s%s", ModuleLibraryPath(), "\r\n\r\n",
                         E.what()),
                  TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace orbenta::MxModuleBase
