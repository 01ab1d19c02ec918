// The VADAV interface library, which acquires, calibrates and processes a sensor's images,
// behind one table of its calls: the library itself, bound from an installed SDK folder below
// lib/orbenta/vendor/vadav, and the wrapper that writes each call to the device log before
// passing it on. Like the enumerator, the library comes in an ANSI and a wide form and tells
// which through "VD_IsUnicode"; every entry must be there, only those of the library's form are
// bound, and calling one of the other form raises. The library is loaded by its full path, so
// its folder is only logged, never put in front of a search path, and the floating-point control
// word is left as the platform keeps it. Main thread only; the callbacks handed to the library
// run on its threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::VatechVadav {

inline constexpr const char* VadavIntfSdkDefaultName = "EzSensor.dll";

extern "C" {
// Receives the callback record of its kind (VadavCallbackLayout); runs on the library's thread.
using TVadavCallback = void (*)(uint8_t* Record);
}

class TVadavIntfSdkFunctions {
public:
    virtual ~TVadavIntfSdkFunctions() = default;

    virtual std::string GetSdkPath() = 0;
    virtual void SetSdkPath(const std::string& Path) = 0;
    virtual std::string GetSdkName() = 0;
    virtual void SetSdkName(const std::string& Name) = 0;
    // Shows the failure and gives false.
    virtual bool Load() = 0;
    virtual void Unload() = 0;

    virtual bool IsUnicode() = 0;
    // Texts in UTF-8; Folder ends in a delimiter.
    virtual void LogOpenA(const std::string& Folder, int32_t Level, const std::string& Prefix) = 0;
    virtual void LogOpenW(const std::string& Folder, int32_t Level, const std::string& Prefix) = 0;
    virtual void LogClose() = 0;
    virtual void IniProfSetSectionA(const std::string& Section) = 0;
    virtual void IniProfSetSectionW(const std::string& Section) = 0;
    // The value of Key in the section, Default when the file has none.
    virtual std::string IniProfGetStrA(const std::string& Key, const std::string& Default) = 0;
    virtual std::string IniProfGetStrW(const std::string& Key, const std::string& Default) = 0;
    virtual void GetFrameDim(int32_t& Width, int32_t& Height) = 0;
    // The acquisition handle, 0 on failure.
    virtual int32_t AcqConnectA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) = 0;
    virtual int32_t AcqConnectW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) = 0;
    virtual bool AcqStartFrameA(int32_t Handle) = 0;
    virtual bool AcqStartFrameW(int32_t Handle) = 0;
    virtual void AcqAbortA(int32_t Handle) = 0;
    virtual void AcqAbortW(int32_t Handle) = 0;
    virtual void AcqCloseA(int32_t Handle) = 0;
    virtual void AcqCloseW(int32_t Handle) = 0;
    virtual void GetImageDim(int32_t& Width, int32_t& Height) = 0;
    virtual void CutImage(const uint16_t* FrameBuffer, uint16_t* ImageBuffer) = 0;
    // The calibration handle, 0 on failure.
    virtual int32_t CalProcessA(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) = 0;
    virtual int32_t CalProcessW(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) = 0;
    virtual void CalCloseA(int32_t Handle) = 0;
    virtual void CalCloseW(int32_t Handle) = 0;
    virtual void SetCalibrationDirectoryA(const std::string& Folder) = 0;
    virtual void SetCalibrationDirectoryW(const std::string& Folder) = 0;
    // The processing handle, 0 on failure.
    virtual int32_t IpProcessA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                               int32_t Mode) = 0;
    virtual int32_t IpProcessW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                               int32_t Mode) = 0;
    virtual void IpCloseA(int32_t Handle) = 0;
    virtual void IpCloseW(int32_t Handle) = 0;
};

class TVadavIntfSdkFunctionsDll : public TVadavIntfSdkFunctions {
public:
    TVadavIntfSdkFunctionsDll();
    ~TVadavIntfSdkFunctionsDll() override;

    // SdkPath is an installed folder below the vendor folder (empty: the vendor folder itself),
    // SdkName a bare file name; anything else is refused by Load.
    std::string GetSdkPath() override { return sdkPath_; }
    void SetSdkPath(const std::string& Path) override { sdkPath_ = Path; }
    std::string GetSdkName() override { return sdkName_; }
    void SetSdkName(const std::string& Name) override { sdkName_ = Name; }
    bool Load() override;
    void Unload() override;
    bool IsLoaded() const;

    bool IsUnicode() override;
    void LogOpenA(const std::string& Folder, int32_t Level, const std::string& Prefix) override;
    void LogOpenW(const std::string& Folder, int32_t Level, const std::string& Prefix) override;
    void LogClose() override;
    void IniProfSetSectionA(const std::string& Section) override;
    void IniProfSetSectionW(const std::string& Section) override;
    std::string IniProfGetStrA(const std::string& Key, const std::string& Default) override;
    std::string IniProfGetStrW(const std::string& Key, const std::string& Default) override;
    void GetFrameDim(int32_t& Width, int32_t& Height) override;
    int32_t AcqConnectA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    int32_t AcqConnectW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    bool AcqStartFrameA(int32_t Handle) override;
    bool AcqStartFrameW(int32_t Handle) override;
    void AcqAbortA(int32_t Handle) override;
    void AcqAbortW(int32_t Handle) override;
    void AcqCloseA(int32_t Handle) override;
    void AcqCloseW(int32_t Handle) override;
    void GetImageDim(int32_t& Width, int32_t& Height) override;
    void CutImage(const uint16_t* FrameBuffer, uint16_t* ImageBuffer) override;
    int32_t CalProcessA(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    int32_t CalProcessW(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    void CalCloseA(int32_t Handle) override;
    void CalCloseW(int32_t Handle) override;
    void SetCalibrationDirectoryA(const std::string& Folder) override;
    void SetCalibrationDirectoryW(const std::string& Folder) override;
    int32_t IpProcessA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                       int32_t Mode) override;
    int32_t IpProcessW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                       int32_t Mode) override;
    void IpCloseA(int32_t Handle) override;
    void IpCloseW(int32_t Handle) override;

    // The entry bound in slot Index of the library's table (see the binding's list), null when
    // the slot belongs to the other form or nothing is loaded.
    void* Slot(size_t Index) const;
    // Slot's index of an entry name ("VDACQ_ConnectW"), -1 when the table has none.
    static int32_t SlotOf(const std::string& Name);

private:
    void* Require(size_t Index) const;
    template <class Entry>
    Entry Bound(const char* Name) const;

    std::string sdkPath_;
    std::string sdkName_ = VadavIntfSdkDefaultName;
    std::unique_ptr<TVendorLibrary> library_;
    std::unique_ptr<void*[]> slots_;
};

class TVadavSdk;

// Writes one device log line per call, then forwards; owns the wrapped table when told to.
class TVadavIntfSdkFunctionsLog : public TVadavIntfSdkFunctions {
public:
    // Raises "<class>.Create: Destination is not assigned" without a table.
    TVadavIntfSdkFunctionsLog(TVadavIntfSdkFunctions* Destination, bool Owns,
                              const char* ClassName = "TVadavIntfSdkFunctionsLog");
    ~TVadavIntfSdkFunctionsLog() override;

    std::string GetSdkPath() override { return destination_->GetSdkPath(); }
    void SetSdkPath(const std::string& Path) override;
    std::string GetSdkName() override { return destination_->GetSdkName(); }
    void SetSdkName(const std::string& Name) override;
    bool Load() override;
    void Unload() override;

    bool IsUnicode() override;
    void LogOpenA(const std::string& Folder, int32_t Level, const std::string& Prefix) override;
    void LogOpenW(const std::string& Folder, int32_t Level, const std::string& Prefix) override;
    void LogClose() override;
    void IniProfSetSectionA(const std::string& Section) override;
    void IniProfSetSectionW(const std::string& Section) override;
    std::string IniProfGetStrA(const std::string& Key, const std::string& Default) override;
    std::string IniProfGetStrW(const std::string& Key, const std::string& Default) override;
    void GetFrameDim(int32_t& Width, int32_t& Height) override;
    int32_t AcqConnectA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    int32_t AcqConnectW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    bool AcqStartFrameA(int32_t Handle) override;
    bool AcqStartFrameW(int32_t Handle) override;
    void AcqAbortA(int32_t Handle) override;
    void AcqAbortW(int32_t Handle) override;
    void AcqCloseA(int32_t Handle) override;
    void AcqCloseW(int32_t Handle) override;
    void GetImageDim(int32_t& Width, int32_t& Height) override;
    void CutImage(const uint16_t* FrameBuffer, uint16_t* ImageBuffer) override;
    int32_t CalProcessA(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    int32_t CalProcessW(uint32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* FrameBuffer) override;
    void CalCloseA(int32_t Handle) override;
    void CalCloseW(int32_t Handle) override;
    void SetCalibrationDirectoryA(const std::string& Folder) override;
    void SetCalibrationDirectoryW(const std::string& Folder) override;
    int32_t IpProcessA(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                       int32_t Mode) override;
    int32_t IpProcessW(int32_t Flags, TVadavCallback Callback, void* UserParam, uint16_t* ImageBuffer,
                       int32_t Mode) override;
    void IpCloseA(int32_t Handle) override;
    void IpCloseW(int32_t Handle) override;

protected:
    void Log(const std::string& Line);

private:
    TVadavIntfSdkFunctions* destination_;
    bool owns_;
};

// The sensor object's wrapper: logs like its base and knows the object it serves.
class TMyVadavIntfSdkFunctionsLog : public TVadavIntfSdkFunctionsLog {
public:
    TMyVadavIntfSdkFunctionsLog(TVadavIntfSdkFunctions* Destination, bool Owns, TVadavSdk* Sdk)
        : TVadavIntfSdkFunctionsLog(Destination, Owns, "TMyVadavIntfSdkFunctionsLog"), sdk_(Sdk)
    {
    }
    TVadavSdk* Sdk() const { return sdk_; }

private:
    TVadavSdk* sdk_;
};

}  // namespace orbenta::VatechVadav
