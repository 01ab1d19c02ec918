// The Digora drivers' values in their configuration's settings record. Every getter gives its
// default when the value is missing or unreadable; without a record the setters do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqDigora {

inline constexpr int32_t DefaultCloseIfNotUsedTimeOut = 60000;

class TDigoraSettings {
public:
    explicit TDigoraSettings(IntfPtr<IPersistentValues> Values) : values_(std::move(Values)) {}

    std::string GetIpAddress() const;
    void SetIpAddress(const std::string& Value);
    bool GetCloseIfNotUsed() const { return Boolean("CloseIfNotUsed", false); }
    void SetCloseIfNotUsed(bool Value) { SetBoolean("CloseIfNotUsed", Value); }
    // Milliseconds; a value that is not a positive number gives the default.
    int32_t GetCloseIfNotUsedTimeOut() const;
    void SetCloseIfNotUsedTimeOut(int32_t Value) { SetInteger("CloseIfNotUsedTimeOut", Value); }
    bool GetAutoScanImagePlates() const { return Boolean("AutoScanImagePlates", true); }
    void SetAutoScanImagePlates(bool Value) { SetBoolean("AutoScanImagePlates", Value); }
    bool GetBrightnessSliderVisible() const { return Boolean("BrightnessSliderVisible", true); }
    void SetBrightnessSliderVisible(bool Value) { SetBoolean("BrightnessSliderVisible", Value); }
    // Percent, limited to -99..99.
    int32_t GetBrightnessOffset() const;
    void SetBrightnessOffset(int32_t Value) { SetInteger("BrightnessOffset", Value); }
    std::string GetLockDirectory() const;
    void SetLockDirectory(const std::string& Value);
    bool GetUseLocking() const { return Boolean("UseLocking", false); }
    void SetUseLocking(bool Value) { SetBoolean("UseLocking", Value); }

private:
    bool Boolean(const std::string& Name, bool Default) const;
    int32_t Integer(const std::string& Name, int32_t Default) const;
    std::string String(const std::string& Name) const;
    void SetBoolean(const std::string& Name, bool Value);
    void SetInteger(const std::string& Name, int32_t Value);

    IntfPtr<IPersistentValues> values_;
};

}  // namespace orbenta::ObDrvAcqDigora
