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
};

// The description of a driver (sorted); its values are decided by its users.
class TDriverInfo : public TObSortedPersistentValuesClass {
public:
    explicit TDriverInfo(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TDriverInfo> Create() { return CreateNew<TDriverInfo>(false); }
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
};

// A video driver's description: adds its default button, read as a TVideoButtonDef.
class TVideoDriverInfo : public TDriverInfo {
public:
    explicit TVideoDriverInfo(bool versioned = false) : TDriverInfo(versioned) {}
    static std::unique_ptr<TVideoDriverInfo> Create() { return CreateNew<TVideoDriverInfo>(false); }

    IntfPtr<IPersistentValues> GetDefButton() const { return GetList("DefButton"); }
};

// The acquisition profile (sorted, versioned); its values belong to the application core.
class TAcquireProfile : public TObSortedPersistentValuesClass {
public:
    explicit TAcquireProfile(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TAcquireProfile> Create() { return CreateNew<TAcquireProfile>(true); }
};

}  // namespace orbenta
