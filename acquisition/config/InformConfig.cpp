/*
 * Assigns a module's device instances to image categories and to four intra-oral positions, and
 * loads and saves that assignment as an ini section. Loading fills the instance IDs and options;
 * Normalize then checks the IDs with the module manager, adds the device IDs and clears the
 * configuration when no usable device is left. AssignInstance and RemoveInstance edit the same two
 * lists, IntraOralIDs and Entries. Entries[0] stands for the sensor that CurrentIntraOralIndex
 * selects, so a change to the index or the positions concerns that entry too; a negative index
 * means that no sensor is current.
 */
#include "acquisition/config/InformConfig.h"

#include <filesystem>

#include "acquisition/tooth/ToothStatus.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Entries is indexed by category. Loops that start at 1 leave out this entry, because it depends
// on the four positions and is handled separately.
constexpr int IntraOral = 0;

// The key without a number; for intra-oral it differs from the four numbered keys that PositionKey
// gives.
std::string CategoryKey(int Category) { return XrayDeviceCategoryName(static_cast<TXrayDeviceCategory>(Category), -1); }
std::string PositionKey(int Position) { return XrayDeviceCategoryName(TXrayDeviceCategory::dtIntraOral, Position); }

// The entry index of a category as modules pass it: the top bit carries no meaning.
int CategoryIndex(TXrayDeviceCategory Category) { return static_cast<int>(static_cast<uint32_t>(Category) & 0x7F); }

bool Supports(TXrayDeviceCategories Categories, int Category)
{
    return (Categories & CategoryBit(static_cast<TXrayDeviceCategory>(Category))) != 0;
}

// Keeps an absent key apart from a stored false: absent gives OptionNotSet, false gives OptionOff.
uint8_t ReadOption(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key)
{
    if (!Ini.ValueExists(Section, Key)) return OptionNotSet;
    return Ini.ReadBool(Section, Key, false) ? OptionOn : OptionOff;
}

// "inform;2" is the configuration with index 2; -1 when the section names none.
int32_t SectionIndex(const std::string& Section)
{
    const size_t at = Section.rfind(';');
    if (at == std::string::npos || at + 1 >= Section.size()) return -1;
    int32_t index = 0;
    for (size_t i = at + 1; i < Section.size(); ++i) {
        // The limit is tested before the next digit is added, so the number cannot overflow: 1000
        // may still grow to 10009, but any digit after 1001 gives -1.
        if (Section[i] < '0' || Section[i] > '9' || index > 1000) return -1;
        index = index * 10 + (Section[i] - '0');
    }
    return index;
}

// Scale factors of the tooth status records a configuration's sections do not hold: panoramic
// and cephalometric images are taken enlarged.
constexpr TCategoryScaleFactors kToothStatusScaleFactors = {1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0};
// The defaults the tooth status reader gives a missing record: no acquisition mode, no rotation.
constexpr uint8_t kToothStatusAcquisitionMode = 1;
constexpr TDefaultRotations kToothStatusRotations{};

}  // namespace

// Compares with the plain category keys. An empty or unknown name ends as dtIntraOral, so the
// caller cannot tell it from a real intra-oral name.
TXrayDeviceCategory XrayDeviceCategoryFromName(const std::string& Name)
{
    for (int i = 0; i < XrayDeviceCategoryCount; ++i)
        if (SameText(Name, CategoryKey(i))) return static_cast<TXrayDeviceCategory>(i);
    return TXrayDeviceCategory::dtIntraOral;
}

TInformConfig::TInformConfig(IMxXRayModuleManager* Manager, const TProgramSettings* Settings)
    : manager_(Manager), settings_(Settings)
{
    // Clear reads settings_ for its defaults, so the pointer has to be set before this call.
    Clear();
}

// Number, ToothStatus and the DefImg values are not reset, so they survive when Normalize clears a
// configuration that was just loaded.
void TInformConfig::Clear()
{
    ModuleName.clear();
    ModuleDescription.clear();
    ModuleFileName.clear();
    CurrentCategory = TXrayDeviceCategory::dtIntraOral;
    IntraOralIDs = {};
    // Selects position 0 although it is empty, so a sensor placed there next is the current one
    // straight away.
    CurrentIntraOralIndex = 0;
    Entries = {};
    EnableBrightnessOffset = false;
    BrightnessOffset = 0;
    SensorPortNumber = 0;
    ViewDoctors = false;
    Enabled = false;
    // The program settings count only once they are loaded. Until then sharpening and smoothing
    // are off and histogram stretching is on.
    const bool loaded = settings_ != nullptr && settings_->SettingsLoaded;
    SharpenEnabled = loaded && settings_->SharpenEnabled;
    SmootheEnabled = loaded && settings_->SmootheEnabled;
    HistStretchEnabled = loaded ? settings_->HistStretchEnabled : true;
    Auto2DImportScanInterval = 5000;
    Auto2DImportAllModalities = true;
    Auto2DImportSpecificModalities.clear();
}

// Copies field by field, so a new field has to be added here as well. The manager and the settings
// stay this object's own.
void TInformConfig::Assign(const TInformConfig& Other)
{
    if (&Other == this) return;
    IMxXRayModuleManager* const manager = manager_;
    const TProgramSettings* const settings = settings_;
    Number = Other.Number;
    ModuleName = Other.ModuleName;
    ModuleDescription = Other.ModuleDescription;
    ModuleFileName = Other.ModuleFileName;
    CurrentCategory = Other.CurrentCategory;
    ToothStatus = Other.ToothStatus;
    IntraOralIDs = Other.IntraOralIDs;
    CurrentIntraOralIndex = Other.CurrentIntraOralIndex;
    Entries = Other.Entries;
    Enabled = Other.Enabled;
    EnableBrightnessOffset = Other.EnableBrightnessOffset;
    BrightnessOffset = Other.BrightnessOffset;
    EnableMultiImage = Other.EnableMultiImage;
    EnableAutoSave = Other.EnableAutoSave;
    EnableAskImageDate = Other.EnableAskImageDate;
    EnableAutoAcquire = Other.EnableAutoAcquire;
    SensorPortNumber = Other.SensorPortNumber;
    ViewLargeFilmButtons = Other.ViewLargeFilmButtons;
    ViewImageSequences = Other.ViewImageSequences;
    ViewDoctors = Other.ViewDoctors;
    IgnoreImageScaleFactor = Other.IgnoreImageScaleFactor;
    DefImgBrightness = Other.DefImgBrightness;
    DefImgContrast = Other.DefImgContrast;
    SharpenEnabled = Other.SharpenEnabled;
    SmootheEnabled = Other.SmootheEnabled;
    HistStretchEnabled = Other.HistStretchEnabled;
    DefImgMedianFilter = Other.DefImgMedianFilter;
    DefImgSFilter = Other.DefImgSFilter;
    Auto2DImportScanInterval = Other.Auto2DImportScanInterval;
    Auto2DImportAllModalities = Other.Auto2DImportAllModalities;
    Auto2DImportSpecificModalities = Other.Auto2DImportSpecificModalities;
    DefImgEnhanceFilter = Other.DefImgEnhanceFilter;
    manager_ = manager;
    settings_ = settings;
}

void TInformConfig::LoadFromIni(const TCustomIniFile& Ini, const std::string& Section, bool Normalize)
{
    // Number counts from 1 while the section index counts from 0: "inform;2" gives Number 3. A
    // section without an index leaves Number as it was.
    if (const int32_t index = SectionIndex(Section); index >= 0) Number = index + 1;
    ModuleName = Ini.ReadString(Section, "ModuleName", "");
    // ModuleName has to be read first, because it stands in for a missing description.
    ModuleDescription = Ini.ReadString(Section, "ModuleDescription", ModuleName);
    CurrentIntraOralIndex = Ini.ReadInteger(Section, "CurrentIntraOralIndex", 0);
    bool otherCategoryAssigned = false;
    for (int j = 0; j < XrayDeviceCategoryCount; ++j) {
        const std::string key = CategoryKey(j);
        if (j == IntraOral) {
            for (int p = 0; p < 4; ++p) IntraOralIDs[static_cast<size_t>(p)] = Ini.ReadString(Section, PositionKey(p), "");
            // An ID that entry 0 already has is kept together with its enabled flag. If Normalize
            // runs afterwards, it sets the ID anew from the current position.
            if (!Entries[0].InstanceID.empty()) continue;
        }
        Entries[static_cast<size_t>(j)].InstanceID = Ini.ReadString(Section, key, "");
        Entries[static_cast<size_t>(j)].Enabled = Ini.ReadBool(Section, key + "Enabled", true);
        if (j != IntraOral && !Entries[static_cast<size_t>(j)].InstanceID.empty()) otherCategoryAssigned = true;
    }
    CurrentCategory = XrayDeviceCategoryFromName(Ini.ReadString(Section, "CurrentCategory", ""));
    // Comes after Number is set, because the prefix is derived from Number when the section name
    // has no index.
    if (const std::optional<std::string> prefix = ToothStatusPrefix(Section); prefix && StoresToothStatus())
        LoadToothStatus(&Ini, *prefix, kToothStatusScaleFactors, ToothNumberingSystem(), ToothStatus,
                        kToothStatusAcquisitionMode, kToothStatusRotations);
    Enabled = Ini.ReadBool(Section, "Enabled", false);
    EnableBrightnessOffset = Ini.ReadBool(Section, "EnableBrightnessOffset", false);
    BrightnessOffset = Ini.ReadInteger(Section, "BrightnessOffset", 0);
    EnableAutoSave = ReadOption(Ini, Section, "EnableAutoSave");
    EnableAutoAcquire = ReadOption(Ini, Section, "EnableAutoAcquire");
    EnableAskImageDate = ReadOption(Ini, Section, "EnableAskImageDate");
    EnableMultiImage = ReadOption(Ini, Section, "EnableMultiImage");
    SensorPortNumber = Ini.ReadInteger(Section, "SensorPortNumber", 0);
    // Without a stored value the large film buttons are on as soon as a category other than
    // intra-oral has an instance.
    ViewLargeFilmButtons = Ini.ReadBool(Section, "ViewLargeFilmButtons", otherCategoryAssigned);
    ViewImageSequences = Ini.ReadBool(Section, "ViewImageSequences", true);
    ViewDoctors = Ini.ReadBool(Section, "ViewDoctors", false);
    IgnoreImageScaleFactor = Ini.ReadBool(Section, "IgnoreImageScaleFactor", true);
    // The field's present value is the default, so a missing key changes nothing here, whereas the
    // options above fall back to fixed defaults.
    DefImgBrightness = Ini.ReadInteger(Section, "DefImgBrightness", DefImgBrightness);
    DefImgContrast = Ini.ReadInteger(Section, "DefImgContrast", DefImgContrast);
    const bool loaded = settings_ != nullptr && settings_->SettingsLoaded;
    SharpenEnabled = Ini.ReadBool(Section, "SharpenEnabled", loaded && settings_->SharpenEnabled);
    SmootheEnabled = Ini.ReadBool(Section, "SmootheEnabled", loaded && settings_->SmootheEnabled);
    HistStretchEnabled = Ini.ReadBool(Section, "HistStretchEnabled", loaded ? settings_->HistStretchEnabled : true);
    DefImgMedianFilter = Ini.ReadBool(Section, "DefImgMedianFilter", DefImgMedianFilter);
    DefImgEnhanceFilter = Ini.ReadBool(Section, "DefImgEnhanceFilter", DefImgEnhanceFilter);
    DefImgSFilter = Ini.ReadInteger(Section, "DefImgSFilter", DefImgSFilter);
    Auto2DImportScanInterval = Ini.ReadInteger(Section, "Auto2DImportScanInterval", 5000);
    Auto2DImportAllModalities = Ini.ReadBool(Section, "Auto2DImportAllModalities", true);
    Auto2DImportSpecificModalities = Ini.ReadString(Section, "Auto2DImportSpecificModalities", "");
    // The parameter hides the method of the same name, hence this->. Without this step the IDs
    // stay as read and no DeviceID is filled in, since none is read from the section.
    if (Normalize) this->Normalize();
}

void TInformConfig::SaveToIni(TCustomIniFile& Ini, const std::string& Section) const
{
    Ini.WriteString(Section, "ModuleName", ModuleName);
    Ini.WriteString(Section, "ModuleDescription", ModuleDescription);
    if (const std::optional<std::string> prefix = ToothStatusPrefix(Section); prefix && StoresToothStatus())
        SaveToothStatus(Ini, *prefix, ToothStatus, ToothNumberingSystem());
    IntfPtr<IXRayModule> module;
    if (manager_ != nullptr) module = manager_->FindModuleByName(ModuleName);
    // If the manager does not know the module, the file name, the assignments and the current
    // choice are not written, and what the section already holds for them stays. Without a manager
    // they are written from the fields as they are.
    if (manager_ == nullptr || module) {
        std::string fileName = ModuleFileName;
        if (module) {
            // Only the file name is stored, without its directory; an empty path keeps
            // ModuleFileName.
            if (const std::string path = module->GetModuleFileName(); !path.empty())
                fileName = std::filesystem::path(path).filename().string();
        }
        Ini.WriteString(Section, "ModuleFileName", fileName);
        for (int j = 0; j < XrayDeviceCategoryCount; ++j)
            Ini.WriteString(Section, CategoryKey(j), Entries[static_cast<size_t>(j)].InstanceID);
        for (int p = 0; p < 4; ++p) Ini.WriteString(Section, PositionKey(p), IntraOralIDs[static_cast<size_t>(p)]);
        // Starts at 1, so no enabled flag is written for the intra-oral entry.
        for (int j = 1; j < XrayDeviceCategoryCount; ++j)
            Ini.WriteBool(Section, CategoryKey(j) + "Enabled", Entries[static_cast<size_t>(j)].Enabled);
        Ini.WriteString(Section, "CurrentCategory", CategoryKey(static_cast<int>(CurrentCategory)));
        Ini.WriteInteger(Section, "CurrentIntraOralIndex", CurrentIntraOralIndex);
    }
    Ini.WriteBool(Section, "EnableBrightnessOffset", EnableBrightnessOffset);
    Ini.WriteInteger(Section, "BrightnessOffset", BrightnessOffset);
    // The file has just two states for these four options: OptionNotSet is written as false and
    // reads back as OptionOff.
    Ini.WriteBool(Section, "EnableAutoSave", EnableAutoSave == OptionOn);
    Ini.WriteBool(Section, "EnableAskImageDate", EnableAskImageDate == OptionOn);
    Ini.WriteBool(Section, "EnableAutoAcquire", EnableAutoAcquire == OptionOn);
    Ini.WriteBool(Section, "EnableMultiImage", EnableMultiImage == OptionOn);
    Ini.WriteInteger(Section, "SensorPortNumber", SensorPortNumber);
    Ini.WriteBool(Section, "ViewLargeFilmButtons", ViewLargeFilmButtons);
    Ini.WriteBool(Section, "ViewImageSequences", ViewImageSequences);
    Ini.WriteBool(Section, "ViewDoctors", ViewDoctors);
    Ini.WriteBool(Section, "IgnoreImageScaleFactor", IgnoreImageScaleFactor);
    Ini.WriteBool(Section, "Enabled", Enabled);
}

std::optional<std::string> TInformConfig::ToothStatusPrefix(const std::string& Section) const
{
    // The index in the section name wins over Number. "inform;2" gives 2 and so does plain
    // "inform" with Number 3; both lead to "inform2" unless toothStatusPrefix_ supplies its own
    // name. Number 0 without an index gives no prefix.
    const int32_t index = SectionIndex(Section) >= 0 ? SectionIndex(Section) : Number - 1;
    if (index < 0) return std::nullopt;
    return toothStatusPrefix_ ? toothStatusPrefix_(index) : Format("inform%d", index);
}

int32_t TInformConfig::ToothNumberingSystem() const
{
    return settings_ != nullptr ? settings_->DefToothNumberMode : tnsFdi;
}

// Both lists are searched, because with no current sensor entry 0 is empty while the positions may
// still hold IDs.
bool TInformConfig::HasAnyIdentifier() const
{
    for (const std::string& id : IntraOralIDs)
        if (!id.empty()) return true;
    for (const TInformConfigEntry& entry : Entries)
        if (!entry.InstanceID.empty()) return true;
    return false;
}

// Accepts a null module and an empty ID and returns an empty pointer, so callers can pass on a
// failed module lookup without testing it.
IntfPtr<IXrayDeviceInstance> TInformConfig::InstanceOf(IXRayModule* Module, const std::string& InstanceID)
{
    if (Module == nullptr || InstanceID.empty()) return {};
    return Module->GetDeviceInstanceByID(InstanceID);
}

// Works in two passes over the categories: the first drops entries whose device is unknown or
// unsuitable, the second gives each remaining device the other categories it supports.
void TInformConfig::Normalize()
{
    // The earliest position keeps a repeated ID: A, B, A, A becomes A, B and two empty positions.
    for (size_t p = 1; p < IntraOralIDs.size(); ++p)
        for (size_t earlier = 0; earlier < p; ++earlier)
            if (!IntraOralIDs[p].empty() && IntraOralIDs[p] == IntraOralIDs[earlier]) IntraOralIDs[p].clear();
    // Comes after the duplicates are gone, so an index that pointed to a cleared position turns
    // into -1; in the example above that happens to index 2.
    if (CurrentIntraOralIndex >= 4 || (CurrentIntraOralIndex >= 0 && IntraOralIDs[static_cast<size_t>(CurrentIntraOralIndex)].empty()))
        CurrentIntraOralIndex = -1;
    // Entry 0 is derived from the positions here, and the ID it held before is overwritten. This
    // comes before the test below, so that an outdated ID cannot keep an otherwise empty
    // configuration alive.
    Entries[0].InstanceID = CurrentIntraOralIndex < 0 ? std::string() : IntraOralIDs[static_cast<size_t>(CurrentIntraOralIndex)];

    if (!HasAnyIdentifier() || ModuleName.empty()) {
        Clear();
        return;
    }
    // Without a manager the IDs cannot be checked, so they stay and the device IDs are left as
    // they are.
    if (manager_ == nullptr) return;
    // A module that is not found yields no instances, so the first pass empties the entries and
    // the method ends in Clear.
    const IntfPtr<IXRayModule> module = manager_->FindModuleByName(ModuleName);
    bool kept = false;
    for (int j = 0; j < XrayDeviceCategoryCount; ++j) {
        TInformConfigEntry& entry = Entries[static_cast<size_t>(j)];
        IntfPtr<IXrayDeviceInstance> instance = InstanceOf(module.get(), entry.InstanceID);
        // When entry 0 leads to no instance, for example because no sensor is current, the first
        // occupied position stands in for it. Just that one is tried, and it supplies the DeviceID
        // without changing the entry's InstanceID.
        if (!instance && j == IntraOral)
            for (const std::string& id : IntraOralIDs)
                if (!id.empty()) {
                    instance = InstanceOf(module.get(), id);
                    break;
                }
        IntfPtr<IXRayDeviceInfo> connection = instance ? instance->GetDeviceInfo() : nullptr;
        // A device that does not support the category is treated like one that was not found.
        if (connection && !Supports(connection->GetSupportedCategories(), j)) connection = nullptr;
        if (connection) {
            entry.DeviceID = connection->GetDeviceID();
            kept = true;
        } else {
            entry.InstanceID.clear();
            entry.DeviceID.clear();
            if (j == IntraOral) IntraOralIDs[0].clear();
        }
    }
    if (module) {
        // A device stored under category 1 that supports 1 and 2 ends up in both. Entries are read
        // and overwritten in the same pass, so a later category may already hold a device spread
        // from an earlier one when its turn comes.
        for (int j = 0; j < XrayDeviceCategoryCount; ++j) {
            const std::string& id = j != IntraOral ? Entries[static_cast<size_t>(j)].InstanceID
                                    : CurrentIntraOralIndex >= 0 ? IntraOralIDs[static_cast<size_t>(CurrentIntraOralIndex)]
                                                                 : std::string();
            const IntfPtr<IXrayDeviceInstance> instance = InstanceOf(module.get(), id);
            const IntfPtr<IXRayDeviceInfo> connection = instance ? instance->GetDeviceInfo() : nullptr;
            if (!connection) continue;
            const TXrayDeviceCategories categories = connection->GetSupportedCategories();
            // A copy: the loop below may overwrite the entry the identifier came from.
            const std::string instanceID = instance->GetInstanceID();
            for (int k = 0; k < XrayDeviceCategoryCount; ++k) {
                if (!Supports(categories, k)) continue;
                TInformConfigEntry& target = Entries[static_cast<size_t>(k)];
                // An empty DeviceID means the first pass found no device for this category, so the
                // message appears for real additions and not for entries that were already filled.
                if (target.DeviceID.empty())
                    CoreLogMessage(Format("Adding device '%s' to category '%s' in profile of module '%s'", instance->GetDescription(),
                                          ImageKindName(static_cast<uint8_t>(k)), ModuleName),
                                   lcDevice, llInfo);
                target.InstanceID = instanceID;
                target.DeviceID = connection->GetDeviceID();
            }
        }
    }
    // Reached with kept false when no category had a usable device; a module name without devices
    // is not kept.
    if (!kept) Clear();
}

std::string TInformConfig::GetCategoryCode(TXrayDeviceCategory Category, int32_t Index) const
{
    switch (Category) {
    case TXrayDeviceCategory::dtIntraOral: {
        int set = 0;
        for (const std::string& id : IntraOralIDs) set += id.empty() ? 0 : 1;
        // The number appears once two or more positions are occupied: Index 2 then reads "INTRA
        // 3", while a single sensor is just "INTRA".
        return set >= 2 ? "INTRA " + std::to_string(Index + 1) : "INTRA";
    }
    case TXrayDeviceCategory::dtPan: return "OPG";
    case TXrayDeviceCategory::dtCeph: return "RSP";
    case TXrayDeviceCategory::dtTmj: return "TMJ";
    case TXrayDeviceCategory::dtTomo: return "TOMO";
    case TXrayDeviceCategory::dtOcclusal: return "OCCL";
    default: return {};
    }
}

bool TInformConfig::IsInstanceEnabled(const std::string& InstanceID) const
{
    // The first entry with the ID decides. The four positions are not searched, so a sensor that
    // is not the current one is found only if another entry holds it.
    for (const TInformConfigEntry& entry : Entries)
        if (entry.InstanceID == InstanceID) return entry.Enabled;
    return false;
}

bool TInformConfig::HasEnabledDeviceID(const std::string& DeviceID) const
{
    for (const TInformConfigEntry& entry : Entries)
        if (!DeviceID.empty() && entry.DeviceID == DeviceID && entry.Enabled) return true;
    return false;
}

bool TInformConfig::ContainsDeviceID(const std::string& DeviceID)
{
    for (const TInformConfigEntry& entry : Entries)
        if (!DeviceID.empty() && entry.DeviceID == DeviceID) return true;
    return false;
}

int32_t TInformConfig::IndexOfIntraOralInstance(const std::string& InstanceID)
{
    // Without this test an empty ID would match the first free position.
    if (InstanceID.empty()) return -1;
    for (size_t p = 0; p < IntraOralIDs.size(); ++p)
        if (IntraOralIDs[p] == InstanceID) return static_cast<int32_t>(p);
    return -1;
}

void TInformConfig::SetCurrentIntraOralIndex(int32_t Index)
{
    // An index of 4 or more means no current sensor. Negative values are kept, and entry 0 loses
    // its instance for them.
    CurrentIntraOralIndex = Index < 4 ? Index : -1;
    Entries[0].InstanceID = CurrentIntraOralIndex < 0 ? std::string() : IntraOralIDs[static_cast<size_t>(CurrentIntraOralIndex)];
}

// The order matters: the instance first leaves the places it had, then takes each category it
// supports, and the module name and the Enabled flag come last because the removals on the way may
// have reset them.
void TInformConfig::AssignInstance(IXrayDeviceInstance* Instance, int32_t IntraOralPosition)
{
    if (Instance == nullptr) return;
    const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo();
    const IntfPtr<IXRayModule> module = Instance->GetModule();
    const std::string moduleName = module ? module->GetModuleName() : std::string();
    const std::string id = Instance->GetInstanceID();
    // A configuration belongs to one module, so an instance of another one starts from an empty
    // configuration.
    if (!ModuleName.empty() && !SameText(ModuleName, moduleName)) Clear();
    RemoveInstance(id);
    // Without a device info the set is empty, so no category and no position is taken below.
    const TXrayDeviceCategories categories = connection ? connection->GetSupportedCategories() : 0;
    const std::string deviceID = connection ? connection->GetDeviceID() : std::string();
    for (int k = 1; k < XrayDeviceCategoryCount; ++k) {
        if (!Supports(categories, k)) continue;
        // A copy, because RemoveInstance takes the ID by reference and clears the strings that
        // match it.
        const std::string holder = Entries[static_cast<size_t>(k)].InstanceID;
        // The former holder leaves all its places, not just this one: a device that held
        // categories 1 and 2 also loses 2 when a new device takes 1.
        if (!holder.empty()) RemoveInstance(holder);
        Entries[static_cast<size_t>(k)] = {id, deviceID, true};
        ViewLargeFilmButtons = true;
    }
    if (Supports(categories, IntraOral)) {
        int32_t position = IntraOralPosition;
        // A position outside 0 to 3 asks for an automatic choice. A device with sensor selection
        // takes the first empty position, for example 2 when 0 and 1 are occupied; otherwise, or
        // when all four are occupied, position 0 is used and its holder replaced.
        if (position < 0 || position >= 4) {
            position = 0;
            // The device info cannot be null here, since without one the category set is 0 and
            // this branch is not entered.
            if (connection->SupportsSensorSelection())
                for (int32_t p = 0; p < 4; ++p)
                    if (IntraOralIDs[static_cast<size_t>(p)].empty()) {
                        position = p;
                        break;
                    }
        }
        const std::string holder = IntraOralIDs[static_cast<size_t>(position)];
        if (!holder.empty()) RemoveInstance(holder);
        IntraOralIDs[static_cast<size_t>(position)] = id;
        if (position == 0) {
            // The other positions choose among the sensors of position 0's connection: sensors of
            // another connection leave.
            for (size_t p = 1; p < IntraOralIDs.size(); ++p) {
                const IntfPtr<IXrayDeviceInstance> other = InstanceOf(module.get(), IntraOralIDs[p]);
                const IntfPtr<IXRayDeviceInfo> otherConnection = other ? other->GetDeviceInfo() : nullptr;
                if (!IntraOralIDs[p].empty() && otherConnection.get() != connection.get()) RemoveInstance(IntraOralIDs[p]);
            }
            Entries[0].InstanceID = id;
            Entries[0].DeviceID = deviceID;
        }
        // Replacing the sensor at position 0 empties all four positions and may have left no
        // sensor current; this makes the new one current.
        if (CurrentIntraOralIndex < 0) SetInstanceEnabled(id, true);
    }
    // Tested only now, because removing the last remaining instance clears ModuleName even when
    // the module stays the same.
    if (ModuleName.empty()) {
        ModuleName = moduleName;
        ModuleDescription = module ? module->GetModuleDescription() : std::string();
    }
    // RemoveInstance may have switched the configuration off on the way, so the flag is set at the
    // end.
    Enabled = true;
}

// The parameter hides the field of the same name, so the configuration's own Enabled flag does not
// change here.
void TInformConfig::SetInstanceEnabled(const std::string& InstanceID, bool Enabled)
{
    if (InstanceID.empty()) return;
    for (size_t j = 1; j < Entries.size(); ++j)
        if (Entries[j].InstanceID == InstanceID) Entries[j].Enabled = Enabled;
    const int32_t position = IndexOfIntraOralInstance(InstanceID);
    if (position >= 0) {
        // For a sensor, being enabled means being current: enabling selects its position, and
        // disabling leaves no sensor selected and switches entry 0 off.
        CurrentIntraOralIndex = Enabled ? position : -1;
        Entries[0].Enabled = Enabled;
    }
}

int32_t TInformConfig::GetIndex()
{
    if (manager_ == nullptr) return -1;
    for (int32_t i = 0; i < 4; ++i)
        if (manager_->GetInformDeviceListOf(i) == this) return i;
    return -1;
}

bool TInformConfig::FindInstance(const std::string& InstanceID, int32_t& IntraOralPosition)
{
    // Position 0 is also reported when the ID is not found or belongs to another category, so the
    // return value has to be looked at first.
    IntraOralPosition = 0;
    if (InstanceID.empty()) return false;
    if (const int32_t position = IndexOfIntraOralInstance(InstanceID); position >= 0) {
        IntraOralPosition = position;
        return true;
    }
    for (const TInformConfigEntry& entry : Entries)
        if (entry.InstanceID == InstanceID) return true;
    return false;
}

std::string TInformConfig::GetIntraOralInstanceID(int32_t Index)
{
    return Index >= 0 && Index < 4 ? IntraOralIDs[static_cast<size_t>(Index)] : std::string();
}

std::string TInformConfig::GetInstanceID(TXrayDeviceCategory Category)
{
    // With the top bit removed the index can still be as high as 127, hence the comparison with
    // the category count: 0x81 gives 1, and 0x7F gives an empty string.
    const int index = CategoryIndex(Category);
    return index < XrayDeviceCategoryCount ? Entries[static_cast<size_t>(index)].InstanceID : std::string();
}

std::string TInformConfig::GetDeviceID(TXrayDeviceCategory Category)
{
    const int index = CategoryIndex(Category);
    return index < XrayDeviceCategoryCount ? Entries[static_cast<size_t>(index)].DeviceID : std::string();
}

bool TInformConfig::IsCategoryEnabled(TXrayDeviceCategory Category)
{
    const int index = CategoryIndex(Category);
    return index < XrayDeviceCategoryCount && Entries[static_cast<size_t>(index)].Enabled;
}

// Takes the instance out of the positions and the entries. The reference must not point into
// either list, because the strings there are cleared while they are still being compared.
void TInformConfig::RemoveInstance(const std::string& InstanceID)
{
    if (InstanceID.empty()) return;
    for (size_t p = 0; p < IntraOralIDs.size(); ++p) {
        if (IntraOralIDs[p] != InstanceID) continue;
        // Without the sensor at position 0 the other positions have no connection to choose on.
        const size_t last = p == 0 ? IntraOralIDs.size() - 1 : p;
        // Removing position 2 clears that one alone, while removing position 0 clears 0 to 3. The
        // current index becomes -1 if its position is among them.
        for (size_t q = p; q <= last; ++q) {
            IntraOralIDs[q].clear();
            if (static_cast<int32_t>(q) == CurrentIntraOralIndex) CurrentIntraOralIndex = -1;
        }
    }
    for (size_t j = 0; j < Entries.size(); ++j) {
        if (Entries[j].InstanceID != InstanceID) continue;
        Entries[j].InstanceID.clear();
        if (j != 0 || CurrentIntraOralIndex != -1) Entries[j].DeviceID.clear();
    }
    // Once the last ID is gone the configuration no longer belongs to a module, so an instance of
    // any module can be assigned next.
    if (!HasAnyIdentifier()) {
        ModuleName.clear();
        Enabled = false;
    }
}

// Intra-oral needs one empty position out of four, whereas each other supported category has a
// single place that must be empty. A device for categories 0 and 1 is therefore refused when
// category 1 is taken, even with all positions empty. An empty set fits.
bool TInformConfig::HasFreeSlotFor(TXrayDeviceCategories Categories)
{
    if (Supports(Categories, IntraOral)) {
        bool free = false;
        for (const std::string& id : IntraOralIDs) free |= id.empty();
        if (!free) return false;
    }
    for (int k = 1; k < XrayDeviceCategoryCount; ++k)
        if (Supports(Categories, k) && !Entries[static_cast<size_t>(k)].InstanceID.empty()) return false;
    return true;
}

std::string InformSectionName(int Index)
{
    // SectionIndex reads this name back: 2 gives "inform;2" and 2 again, while a negative index
    // gives plain "inform", which reads back as -1.
    return Index < 0 ? std::string("inform") : Format("inform;%d", Index);
}

}  // namespace orbenta
