// The settings of a Sirona driver in its settings record: one getter per key with the value used
// when the key is absent, one setter per key. Without a values object the getters give their
// defaults and the setters do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqSirona {

// The link a driver reaches the Sirona software through (key "SdkUsed").
enum TSironaSdk : int32_t { sdkJwSdx = 0, sdkSidiin = 1, sdkSlida = 2 };

class TSironaSettings {
public:
    explicit TSironaSettings(IPersistentValues* Values) : values_(Values) {}

    // The stored link; without "SdkUsed" the older "UseSidiin" decides (true: SIDIIN, false: JW
    // SDX), and SIDIIN without either. Other numbers stay as stored.
    int32_t SdkUsed() const;
    std::string SidiinFolder() const;
    std::string DataPath() const;
    std::string ImagePath() const;
    std::string FileFormat() const;
    bool DoAutoPostProc() const;
    bool Assure8Bit() const;
    bool PassParentWnd() const;
    bool DemoMode() const;
    bool SidiinUsesUtf8() const;
    bool SidiinCanRestartServer() const;
    int32_t WaitTimeBetween() const;  // milliseconds
    std::string SidexisExeFn() const;
    int32_t SidexisType() const;
    std::string SidexisMailslotFn() const;
    std::string OrbentaMailslotFn() const;
    bool ChangeTakeXrayToOpenPatient() const;
    int32_t SlidaCodePage() const;

    void SetSdkUsed(int32_t Value);
    void SetSidiinFolder(const std::string& Value);
    void SetDataPath(const std::string& Value);
    void SetImagePath(const std::string& Value);
    void SetFileFormat(const std::string& Value);
    void SetDoAutoPostProc(bool Value);
    void SetAssure8Bit(bool Value);
    void SetPassParentWnd(bool Value);
    void SetDemoMode(bool Value);
    void SetSidiinUsesUtf8(bool Value);
    void SetSidiinCanRestartServer(bool Value);
    void SetWaitTimeBetween(int32_t Value);
    void SetSidexisExeFn(const std::string& Value);
    void SetSidexisType(int32_t Value);
    void SetSidexisMailslotFn(const std::string& Value);
    void SetOrbentaMailslotFn(const std::string& Value);
    void SetChangeTakeXrayToOpenPatient(bool Value);
    void SetSlidaCodePage(int32_t Value);

private:
    std::string String(const char* Key, const char* Default) const;
    bool Boolean(const char* Key, bool Default) const;
    int32_t Integer(const char* Key, int32_t Default) const;
    void SetString(const char* Key, const std::string& Value);
    void SetBoolean(const char* Key, bool Value);
    void SetInteger(const char* Key, int32_t Value);

    IPersistentValues* values_;
};

}  // namespace orbenta::ObDrvAcqSirona
