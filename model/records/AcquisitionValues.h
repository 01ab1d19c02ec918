// Value records of the acquisition set-up: stored driver settings, driver descriptions, the
// default button images of video drivers and the acquisition profile. They travel between the
// application core, the acquisition manager and the driver packages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {

// A stored driver configuration (sorted, versioned). Package settings classes derive from it and
// keep their own values in the same list.
class TDriverSettings : public TObSortedPersistentValuesClass {
public:
    explicit TDriverSettings(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TDriverSettings> Create() { return CreateNew<TDriverSettings>(true); }

    std::string GetDriverID() const { return GetStr("DriverID"); }
    void SetDriverID(const std::string& v) { SetStr("DriverID", v); }
    // File name of the driver package.
    std::string GetDriverPackageFn() const { return GetStr("DriverPackageFn"); }
    void SetDriverPackageFn(const std::string& v) { SetStr("DriverPackageFn", v); }
    std::string GetDriverDescription() const { return GetStr("DriverDescription"); }
    void SetDriverDescription(const std::string& v) { SetStr("DriverDescription", v); }
    std::string GetSettingsID() const { return GetStr("SettingsID"); }
    void SetSettingsID(const std::string& v) { SetStr("SettingsID", v); }
    std::string GetSettingsDescription() const { return GetStr("SettingsDescription"); }
    void SetSettingsDescription(const std::string& v) { SetStr("SettingsDescription", v); }

    // "<settings description> (<driver name>)", the driver name being the driver description or,
    // without one, the driver id; the driver name alone without a settings description.
    std::string GetDisplayName() const;
};

// Stores Block as the image of width Width in a "ButtonImages" list: the first item of that width
// takes it, else a new item is added. One image per width; a later one replaces the earlier.
void SetButtonImageOf(IPersistentValues& ButtonImages, int32_t Width, IHvxMemory* Block);

// The description of a driver (sorted): the acquire buttons and modalities of a still-image
// driver, the default button of a video driver.
class TDriverInfo : public TObSortedPersistentValuesClass {
public:
    explicit TDriverInfo(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TDriverInfo> Create() { return CreateNew<TDriverInfo>(false); }

    // Unnamed lists, each an acquire-button record.
    IntfPtr<IPersistentValues> GetAcquireButtons() const { return GetList("AcquireButtons"); }
    // Unnamed strings: "Intra", "Pan", "Ceph" ...
    IntfPtr<IPersistentValues> GetSupportedCategories() const { return GetList("SupportedCategories"); }
    // One video-button record.
    IntfPtr<IPersistentValues> GetDefButton() const { return GetList("DefButton"); }
};

// A still-image driver's description: adds the optional per-position defaults.
class TAcquireDriverInfo : public TDriverInfo {
public:
    explicit TAcquireDriverInfo(bool versioned = false) : TDriverInfo(versioned) {}
    static std::unique_ptr<TAcquireDriverInfo> Create() { return CreateNew<TAcquireDriverInfo>(false); }

    IntfPtr<IPersistentValues> GetToothPropertyDefs() const { return GetList("ToothPropertyDefs"); }
};

// A CT image manager's description: the keys of TDriverInfo only.
class TCtImageMgrDriverInfo : public TDriverInfo {
public:
    explicit TCtImageMgrDriverInfo(bool versioned = false) : TDriverInfo(versioned) {}
    static std::unique_ptr<TCtImageMgrDriverInfo> Create() { return CreateNew<TCtImageMgrDriverInfo>(false); }
};

// One acquire button of a still-image driver (sorted).
class TAcquireButtonDef : public TObSortedPersistentValuesClass {
public:
    explicit TAcquireButtonDef(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}

    std::string GetAcquireCategory() const { return GetStr("AcquireCategory"); }
    void SetAcquireCategory(const std::string& v) { SetStr("AcquireCategory", v); }
    // May be empty.
    std::string GetAcquirePosition() const { return GetStr("AcquirePosition"); }
    void SetAcquirePosition(const std::string& v) { SetStr("AcquirePosition", v); }
    // The acquisition closes after one image taken from this button.
    bool GetAutoClose() const { return GetBool("AutoClose"); }
    void SetAutoClose(bool v) { SetBool("AutoClose", v); }
    std::string GetDropDownParameter() const { return GetStr("DropDownParameter"); }
    void SetDropDownParameter(const std::string& v) { SetStr("DropDownParameter", v); }
    IntfPtr<IPersistentValues> GetButtonImages() const { return GetList("ButtonImages"); }
    // Block (a bitmap file image) becomes the button's image of that width.
    void SetButtonImage(int32_t Width, IHvxMemory* Block);
};

// The images of a button (sorted): "ButtonImages" holds nested lists of "ImageWidth" (pixels) and
// "ImageData" (a bitmap file image).
class TVideoButtonDef : public TObSortedPersistentValuesClass {
public:
    explicit TVideoButtonDef(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TVideoButtonDef> Create() { return CreateNew<TVideoButtonDef>(false); }

    IntfPtr<IPersistentValues> GetButtonImages() const { return GetList("ButtonImages"); }
    // The "ImageData" of the first entry whose "ImageWidth" is width; none when no entry has it.
    IntfPtr<IHvxMemory> GetButtonImage(int32_t width) const;
    // Block (a bitmap file image) becomes the button's image of that width.
    void SetButtonImage(int32_t Width, IHvxMemory* Block);
};

// A video driver's description: its default button is read as a TVideoButtonDef.
class TVideoDriverInfo : public TDriverInfo {
public:
    explicit TVideoDriverInfo(bool versioned = false) : TDriverInfo(versioned) {}
    static std::unique_ptr<TVideoDriverInfo> Create() { return CreateNew<TVideoDriverInfo>(false); }
};

// The per-position defaults a still-image driver declares ("Rotation", "NoiseFilter"), each a
// TToothPropertyDef list (sorted).
class TToothPropertyDefs : public TObSortedPersistentValuesClass {
public:
    explicit TToothPropertyDefs(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    IntfPtr<IPersistentValues> GetDef(const std::string& Name) const;
};

// One property: "ValueItems" holds a list per property item ("Angle", "Enabled", "Strength").
class TToothPropertyDef : public TObSortedPersistentValuesClass {
public:
    explicit TToothPropertyDef(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    IntfPtr<IPersistentValues> GetValueItem(const std::string& Name) const;
};

// One property item: its "Values" are named "<modality>-<position>-<sub key>" (either of the last
// two may be empty); a write replaces the value of the same key.
class TToothPropertyValueItem : public TObSortedPersistentValuesClass {
public:
    explicit TToothPropertyValueItem(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::string ValueKey(const std::string& Modality, const std::string& Position, const std::string& SubKey);
    IntfPtr<IPersistentValues> GetValueList() const { return GetList("Values"); }
    void SetInteger(const std::string& Modality, const std::string& Position, const std::string& SubKey, int32_t V);
    void SetBoolean(const std::string& Modality, const std::string& Position, const std::string& SubKey, bool V);
    void SetDouble(const std::string& Modality, const std::string& Position, const std::string& SubKey, double V);
};

// One step of the host's acquisition sequence (sorted).
class TImageSequenceStep : public TObSortedPersistentValuesClass {
public:
    explicit TImageSequenceStep(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    std::string GetNotes() const { return GetStr("Notes"); }
    void SetNotes(const std::string& v) { SetStr("Notes", v); }
};

// A CT recording that a CT image manager found in its vendor's store (sorted).
class TCtImage : public TObSortedPersistentValuesClass {
public:
    explicit TCtImage(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    // The recording's folder name in the vendor's store.
    std::string GetRecordingID() const { return GetStr("RecordingID"); }
    void SetRecordingID(const std::string& v) { SetStr("RecordingID", v); }
    std::string GetDriverPackageFn() const { return GetStr("DriverPackageFn"); }
    void SetDriverPackageFn(const std::string& v) { SetStr("DriverPackageFn", v); }
    std::string GetDriverID() const { return GetStr("DriverID"); }
    void SetDriverID(const std::string& v) { SetStr("DriverID", v); }
    std::string GetDriverDescription() const { return GetStr("DriverDescription"); }
    void SetDriverDescription(const std::string& v) { SetStr("DriverDescription", v); }
    TDateTime GetImageTime() const { return GetDate("ImageTime"); }
    void SetImageTime(TDateTime v) { SetDate("ImageTime", v); }
    uint32_t GetCtSize() const { return GetCard("CtSize"); }
    void SetCtSize(uint32_t v) { SetCard("CtSize", v); }
};

// Unnamed TCtImage lists, in the order they were found.
class TCtImages : public TObPersistentValuesClass {
public:
    explicit TCtImages(bool versioned = false) : TObPersistentValuesClass(versioned) {}
    static std::unique_ptr<TCtImages> Create() { return CreateNew<TCtImages>(false); }
    int32_t GetCount() const { return Values() ? Values()->GetCount() : 0; }
    // A new recording's list, appended.
    IntfPtr<IPersistentValues> AddImage();
};

// The acquisition profile (sorted, versioned); its values belong to the application core.
class TAcquireProfile : public TObSortedPersistentValuesClass {
public:
    explicit TAcquireProfile(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TAcquireProfile> Create() { return CreateNew<TAcquireProfile>(true); }
};

}  // namespace orbenta
