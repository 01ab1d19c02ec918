// One input-form configuration (one of a workstation's four X-ray buttons): the sensor module it
// names, the device instances of that module assigned to the eight image categories (up to four
// intra-oral sensors among them), the input form's options and the tooth status for the button.
// It reads and writes its ini section, keeps the assignments consistent with the module's
// instances (Normalize) and is what modules see as IInformConfig (not reference counted: its
// owner, the module manager, keeps it alive). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "acquisition/interfaces/MxIntf.h"
#include "viewer/status/ToothStatusHost.h"

namespace orbenta {

class TCustomIniFile;
struct TProgramSettings;

struct TInformConfigEntry {
    std::string InstanceID;
    std::string DeviceID;
    bool Enabled = true;
};
// One entry per category, in category order.
using TInformXrayInstances = std::array<TInformConfigEntry, XrayDeviceCategoryCount>;

// Whether the storage keeps the X-ray settings in the database: only then does a configuration
// carry its button's tooth status in the configuration ini.
using TDbXraySettingsQuery = std::function<bool()>;
// The prefix of the tooth-status sections of the configuration with index Index (empty: the
// sections carry no prefix).
using TToothStatusPrefixQuery = std::function<std::string(int32_t Index)>;

// The three states of an option the device may decide: 0 not set (the device's default), 1 on, 2 off.
inline constexpr uint8_t OptionNotSet = 0, OptionOn = 1, OptionOff = 2;

class TInformConfig final : public IInformConfig {
public:
    // A cleared configuration of Manager (may be nullptr for a free-standing copy). Settings gives
    // the program-wide default image settings (may be nullptr while they are not loaded).
    explicit TInformConfig(IMxXRayModuleManager* Manager = nullptr, const TProgramSettings* Settings = nullptr);
    TInformConfig(const TInformConfig&) = delete;
    TInformConfig& operator=(const TInformConfig&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IInformConfig>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Copies everything but the manager, the settings and the storage query.
    void Assign(const TInformConfig& Other);
    // The owner tells where the X-ray settings live; without a query they are not in the database.
    void SetDbXraySettingsQuery(TDbXraySettingsQuery Query) { dbXraySettings_ = std::move(Query); }
    // The owner names the tooth-status sections of its configurations; without a query they are
    // "inform<index>_...".
    void SetToothStatusPrefixQuery(TToothStatusPrefixQuery Query) { toothStatusPrefix_ = std::move(Query); }
    // Reads the section "inform;<index>" (Number becomes index + 1); with the database X-ray
    // settings also the tooth status from the index's tooth-status sections. With Normalize the
    // assignments are made to match the module's instances afterwards.
    void LoadFromIni(const TCustomIniFile& Ini, const std::string& Section, bool Normalize);
    // Writes the section (and with the database X-ray settings the tooth status). While the
    // manager holds no module of the configured name the assignments are left as the section has
    // them.
    void SaveToIni(TCustomIniFile& Ini, const std::string& Section) const;
    // The tooth numbering system of the program settings (FDI without settings).
    int32_t ToothNumberingSystem() const;
    // Makes the stored identifiers match the instances of the manager's module of that name;
    // without manager only the intra-oral positions are put in order.
    void Normalize();
    // "INTRA" (with " <Index+1>" when two or more intra-oral sensors are set), "OPG", "RSP",
    // "TMJ", "TOMO", "OCCL"; empty for the other categories.
    std::string GetCategoryCode(TXrayDeviceCategory Category, int32_t Index) const;
    bool IsInstanceEnabled(const std::string& InstanceID) const;
    // An enabled entry has DeviceID (ContainsDeviceID ignores the flags).
    bool HasEnabledDeviceID(const std::string& DeviceID) const;

    // IInformConfig
    void Clear() override;
    bool ContainsDeviceID(const std::string& DeviceID) override;
    int32_t IndexOfIntraOralInstance(const std::string& InstanceID) override;
    void SetCurrentIntraOralIndex(int32_t Index) override;
    // Assigns Instance to every category its connection supports, the intra-oral one at
    // IntraOralPosition (-1: the first free position when the connection offers sensor selection,
    // else 0); whoever held those places loses them.
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t IntraOralPosition) override;
    void SetInstanceEnabled(const std::string& InstanceID, bool Enabled) override;
    int32_t GetIndex() override;
    bool FindInstance(const std::string& InstanceID, int32_t& IntraOralPosition) override;
    std::string GetModuleName() override { return ModuleName; }
    std::string GetIntraOralInstanceID(int32_t Index) override;
    std::string GetInstanceID(TXrayDeviceCategory Category) override;
    std::string GetDeviceID(TXrayDeviceCategory Category) override;
    bool IsCategoryEnabled(TXrayDeviceCategory Category) override;
    void RemoveInstance(const std::string& InstanceID) override;
    bool HasFreeSlotFor(TXrayDeviceCategories Categories) override;
    bool GetEnableBrightnessOffset() override { return EnableBrightnessOffset; }
    int32_t GetBrightnessOffset() override { return BrightnessOffset; }
    bool GetEnableMultiImage() override { return EnableMultiImage == OptionOn; }
    bool GetEnableAutoSave() override { return EnableAutoSave == OptionOn; }
    bool GetEnableAutoAcquire() override { return EnableAutoAcquire == OptionOn; }
    int32_t GetSensorPortNumber() override { return SensorPortNumber; }
    void SetEnableBrightnessOffset(bool Value) override { EnableBrightnessOffset = Value; }
    void SetBrightnessOffset(int32_t Value) override { BrightnessOffset = Value; }
    void SetEnableMultiImage(bool Value) override { EnableMultiImage = Value ? OptionOn : OptionOff; }
    void SetEnableAutoSave(bool Value) override { EnableAutoSave = Value ? OptionOn : OptionOff; }
    void SetEnableAutoAcquire(bool Value) override { EnableAutoAcquire = Value ? OptionOn : OptionOff; }
    void SetSensorPortNumber(int32_t Value) override { SensorPortNumber = Value; }
    bool GetViewLargeFilmButtons() override { return ViewLargeFilmButtons; }
    void SetViewLargeFilmButtons(bool Value) override { ViewLargeFilmButtons = Value; }
    bool GetViewImageSequences() override { return ViewImageSequences; }
    void SetViewImageSequences(bool Value) override { ViewImageSequences = Value; }
    std::string GetModuleDescription() override { return ModuleDescription; }

    IMxXRayModuleManager* Manager() const { return manager_; }

    int32_t Number = 0;
    std::string ModuleName;
    std::string ModuleDescription;
    std::string ModuleFileName;
    TXrayDeviceCategory CurrentCategory = TXrayDeviceCategory::dtIntraOral;
    TToothStatusBlock ToothStatus;
    std::array<std::string, 4> IntraOralIDs;
    int32_t CurrentIntraOralIndex = 0;
    TInformXrayInstances Entries;
    bool Enabled = false;
    bool EnableBrightnessOffset = false;
    int32_t BrightnessOffset = 0;
    uint8_t EnableMultiImage = OptionNotSet;
    uint8_t EnableAutoSave = OptionNotSet;
    uint8_t EnableAskImageDate = OptionNotSet;
    uint8_t EnableAutoAcquire = OptionNotSet;
    int32_t SensorPortNumber = 0;
    bool ViewLargeFilmButtons = false;
    bool ViewImageSequences = true;
    bool ViewDoctors = false;
    bool IgnoreImageScaleFactor = true;
    int32_t DefImgBrightness = 50;
    int32_t DefImgContrast = 50;
    bool SharpenEnabled = false;
    bool SmootheEnabled = false;
    bool HistStretchEnabled = true;
    bool DefImgMedianFilter = false;
    int32_t DefImgSFilter = -1;
    int32_t Auto2DImportScanInterval = 5000;  // milliseconds
    bool Auto2DImportAllModalities = true;
    std::string Auto2DImportSpecificModalities;
    bool DefImgEnhanceFilter = false;

private:
    bool HasAnyIdentifier() const;
    bool StoresToothStatus() const { return dbXraySettings_ && dbXraySettings_(); }
    // The tooth-status prefix of the configuration with the index Section names ("inform;<index>"),
    // else with Number - 1: the owner's (the query's), else "inform<index>"; none when neither
    // gives an index.
    std::optional<std::string> ToothStatusPrefix(const std::string& Section) const;
    // The instance of the module with that identifier; none for an empty identifier.
    static IntfPtr<IXrayDeviceInstance> InstanceOf(IXRayModule* Module, const std::string& InstanceID);

    IMxXRayModuleManager* manager_;
    const TProgramSettings* settings_;
    TDbXraySettingsQuery dbXraySettings_;
    TToothStatusPrefixQuery toothStatusPrefix_;
};

// A category from its stored name ("dtPan"); dtIntraOral for names that are none.
TXrayDeviceCategory XrayDeviceCategoryFromName(const std::string& Name);

// The configuration ini's section of the configuration with that index ("inform;<index>"); the
// plain "inform" for no configuration (a negative index).
std::string InformSectionName(int Index);

}  // namespace orbenta
