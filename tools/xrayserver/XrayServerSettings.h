// The settings of the remote X-ray server as its database keeps them: twenty numbered rows, each a
// number, a text or a boolean with a default, and the list of its configured acquisition drivers.
//
// The meaning of most rows belongs to the X-ray server program; what binds this side is the id,
// the kind and the default of each. One object belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/AcquisitionValues.h"

namespace orbenta {

enum class TXrayServerSettingKind { Integer, Text, Boolean };

struct TXrayServerSettingDef {
    int32_t Id;
    TXrayServerSettingKind Kind;
    // The default of a number or boolean (0 or 1); unused for a text.
    int32_t DefaultNumber;
    // The default of a text; empty for the others.
    const char* DefaultText;
};

inline constexpr size_t XrayServerSettingCount = 20;

// Every setting, in the order in which the database rows are written.
extern const std::array<TXrayServerSettingDef, XrayServerSettingCount> XrayServerSettingDefs;

// The ids with a meaning on this side.
inline constexpr int32_t XrayServerWorklistItemFormatId = 2;
inline constexpr int32_t XrayServerInstallFlagId = 4;
inline constexpr int32_t XrayServerPortId = 5;

class TXrayServerSettings {
public:
    // The defaults and an empty driver list.
    TXrayServerSettings();

    // The rows back to their defaults; the driver list stays.
    void ResetDefaults();

    // The definition of an id; none for an id that is not a setting (15, 19, any other).
    static const TXrayServerSettingDef* FindDef(int32_t Id);

    // A number's or boolean's value (a boolean as 0 or 1), and a text's. Raises EListError for an
    // id that is not a setting; the kind is not checked.
    int32_t GetNumber(int32_t Id) const;
    void SetNumber(int32_t Id, int32_t Value);
    std::string GetText(int32_t Id) const;
    void SetText(int32_t Id, const std::string& Value);
    bool GetBoolean(int32_t Id) const { return GetNumber(Id) != 0; }
    void SetBoolean(int32_t Id, bool Value) { SetNumber(Id, Value ? 1 : 0); }

    // The display form of a worklist item ("%ID%: %LNAME%[, %FNAME%]" by default).
    std::string GetWorklistItemFormat() const { return GetText(XrayServerWorklistItemFormatId); }
    // The flag the installer sets.
    bool GetInstallFlag() const { return GetBoolean(XrayServerInstallFlagId); }
    void SetInstallFlag(bool Value) { SetBoolean(XrayServerInstallFlagId, Value); }
    // The TCP port the server listens on.
    int32_t GetPort() const { return GetNumber(XrayServerPortId); }
    void SetPort(int32_t Value) { SetNumber(XrayServerPortId, Value); }

    // The configured acquisition drivers, owned here.
    std::vector<std::unique_ptr<TDriverSettings>> DriverSettings;

private:
    struct TValue {
        int32_t Number = 0;
        std::string Text;
    };
    TValue& ValueOf(int32_t Id);
    const TValue& ValueOf(int32_t Id) const;

    // In the order of XrayServerSettingDefs.
    std::array<TValue, XrayServerSettingCount> values_;
};

}  // namespace orbenta
