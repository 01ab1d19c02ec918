// The VADAV sensor enumerator library behind one table of its calls: the library itself, bound
// from an installed SDK folder below lib/orbenta/vendor/vadav, and the wrapper that writes each
// call to the device log before passing it on. The library comes in an ANSI and a wide form and
// tells which through "VDEIOrM_IsUnicode"; only the entries of that form are bound, and calling
// one of the other form raises. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::VatechVadav {

// The installation's folder of the VADAV SDKs: lib/orbenta/vendor/vadav.
inline constexpr const char* VadavSdkName = "vadav";
inline constexpr const char* VadavEnumSdkDefaultName = "EzSensorEnuM.dll";

// The file loaded for SdkPath and SdkName: SdkName when it is set or SdkPath is empty, else
// SdkPath's last folder name + "EnuM.dll" in SdkPath. Raises "Vatech Enum DLL name is not set"
// for an empty result.
std::string VadavEnumFileName(const std::string& SdkPath, const std::string& SdkName);
// Whether Name holds no delimiter and is neither "." nor ".." (an empty name is bare).
bool VadavIsBareName(const std::string& Name);
// The file name part of a path written with either delimiter.
std::string VadavFileNamePart(const std::string& Path);
// The installed file of a library name of the vendor's ("x.dll" -> "x.so").
std::string VadavInstalledFileName(const std::string& Name);

class TVadavEnumSdkFunctions {
public:
    virtual ~TVadavEnumSdkFunctions() = default;

    virtual std::string GetSdkPath() = 0;
    virtual void SetSdkPath(const std::string& Path) = 0;
    virtual std::string GetSdkName() = 0;
    virtual void SetSdkName(const std::string& Name) = 0;
    // Shows the failure and gives false.
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() = 0;
    virtual bool IsUnicode() = 0;
    // Up to MaxCount records of the library's form into Sensors; the count, negative on error.
    virtual int32_t EnumConnectedA(int32_t MaxCount, uint8_t* Sensors) = 0;
    virtual int32_t EnumConnectedW(int32_t MaxCount, uint8_t* Sensors) = 0;
    // The error text of Code, UTF-8.
    virtual std::string GetErrMsgTextA(int32_t Code) = 0;
    virtual std::string GetErrMsgTextW(int32_t Code) = 0;
    // Positive: the sensor's configuration is good; 0 suspicious; negative incorrect.
    virtual int32_t PrepareA(const uint8_t* Sensor) = 0;
    virtual int32_t PrepareW(const uint8_t* Sensor) = 0;
};

class TVadavEnumSdkFunctionsDll : public TVadavEnumSdkFunctions {
public:
    TVadavEnumSdkFunctionsDll();
    ~TVadavEnumSdkFunctionsDll() override;

    std::string GetSdkPath() override { return sdkPath_; }
    void SetSdkPath(const std::string& Path) override { sdkPath_ = Path; }
    std::string GetSdkName() override { return sdkName_; }
    void SetSdkName(const std::string& Name) override { sdkName_ = Name; }
    bool Load() override;
    void Unload() override;
    bool IsLoaded() override;
    bool IsUnicode() override;
    int32_t EnumConnectedA(int32_t MaxCount, uint8_t* Sensors) override;
    int32_t EnumConnectedW(int32_t MaxCount, uint8_t* Sensors) override;
    std::string GetErrMsgTextA(int32_t Code) override;
    std::string GetErrMsgTextW(int32_t Code) override;
    int32_t PrepareA(const uint8_t* Sensor) override;
    int32_t PrepareW(const uint8_t* Sensor) override;

    // The file name actually loaded (the vendor's name), empty before a load.
    const std::string& LoadedName() const { return loadedName_; }

    struct TEntries;

private:
    const TEntries& Require() const;
    template <class Entry>
    Entry Bound(Entry TEntries::* Slot, const char* Name) const;

    std::string sdkPath_;
    std::string sdkName_ = VadavEnumSdkDefaultName;
    std::string loadedName_;
    std::unique_ptr<TVendorLibrary> library_;
    std::unique_ptr<TEntries> entries_;
};

// Writes one device log line per call, then forwards; owns the wrapped table when told to.
class TVadavEnumSdkFunctionsLog : public TVadavEnumSdkFunctions {
public:
    // Raises "TVadavEnumSdkFunctionsLog.Create: Destination is not assigned" without a table.
    TVadavEnumSdkFunctionsLog(TVadavEnumSdkFunctions* Destination, bool Owns);
    ~TVadavEnumSdkFunctionsLog() override;

    std::string GetSdkPath() override { return destination_->GetSdkPath(); }
    void SetSdkPath(const std::string& Path) override;
    std::string GetSdkName() override { return destination_->GetSdkName(); }
    void SetSdkName(const std::string& Name) override;
    bool Load() override;
    void Unload() override;
    bool IsLoaded() override { return destination_->IsLoaded(); }
    bool IsUnicode() override;
    int32_t EnumConnectedA(int32_t MaxCount, uint8_t* Sensors) override;
    int32_t EnumConnectedW(int32_t MaxCount, uint8_t* Sensors) override;
    std::string GetErrMsgTextA(int32_t Code) override;
    std::string GetErrMsgTextW(int32_t Code) override;
    int32_t PrepareA(const uint8_t* Sensor) override;
    int32_t PrepareW(const uint8_t* Sensor) override;

private:
    TVadavEnumSdkFunctions* destination_;
    bool owns_;
};

}  // namespace orbenta::VatechVadav
