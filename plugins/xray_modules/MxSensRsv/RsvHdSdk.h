// The RSV HD sensor-box SDKs as the drivers call them: two libraries with the same family of
// entries, librsvhd.so (the box on a Bluetooth serial port) and librsvusb.so (the box on a USB
// serial port), each installed in its SDK's vendor folder beside the module libraries
// (lib/orbenta/vendor/rsvhd/, lib/orbenta/vendor/rsvusb/) and loaded only from there. Every entry
// answers 0 for success and a negative error code otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta::MxSensRsv {

inline constexpr const char* RsvHdSdkFolder = "rsvhd";
inline constexpr const char* RsvHdSdkFile = "librsvhd.so";
inline constexpr const char* RsvUsbSdkFolder = "rsvusb";
inline constexpr const char* RsvUsbSdkFile = "librsvusb.so";

inline constexpr int32_t HOST_START_ACQ = 0x20;
inline constexpr int32_t HOST_STOP_ACQ = 0x21;

extern "C" {
using TRsvOpenDevice = int32_t (*)(int32_t Port);
using TRsvCloseDevice = int32_t (*)();
using TRsvCommand = int32_t (*)(int32_t Command, int32_t Port, int32_t Retries);
using TRsvGetStatus = int32_t (*)(uint8_t* Status, int32_t Port, int32_t Retries);
using TRsvGetImage = int32_t (*)(const char* FileName, int32_t Port, int32_t Retries, int32_t Reserved);
using TRsvGetInfo = int32_t (*)(uint8_t* Info, int32_t Reserved, int32_t Port, int32_t Retries);
using TRsvSetOldProtocol = int32_t (*)(int32_t Value);
using TRsvUncalled = int32_t (*)();
}

struct TRsvHdSdk {
    TRsvOpenDevice OpenDevice = nullptr;
    TRsvCloseDevice CloseDevice = nullptr;
    TRsvCommand Command = nullptr;
    TRsvGetStatus GetStatus = nullptr;
    TRsvGetImage GetImage = nullptr;
    TRsvGetInfo GetInfoModuleComplete = nullptr;
    TRsvGetInfo GetInfoSensorComplete = nullptr;
    // Only librsvhd.so, and optional there.
    TRsvSetOldProtocol SetOldProtocol = nullptr;
    // Only librsvusb.so: bound at load, never called.
    TRsvUncalled GetListDevice = nullptr, InitDevice = nullptr, Sequence = nullptr, FreeDevice = nullptr,
                 SetInfoSensorComplete = nullptr, SetInfoModuleComplete = nullptr;
};

// One loaded SDK library. Main thread only.
class TRsvHdLibrary {
public:
    // Usb: librsvusb.so with its thirteen entries; else librsvhd.so with its seven and the
    // optional RSVHD_SetOldProtocol.
    explicit TRsvHdLibrary(bool Usb);
    ~TRsvHdLibrary();
    TRsvHdLibrary(const TRsvHdLibrary&) = delete;
    TRsvHdLibrary& operator=(const TRsvHdLibrary&) = delete;

    // The installed file's full path.
    std::string Path() const;
    // Loads and binds. Not installed or not loadable: raises Exception "Unable to load Dll '%s'"
    // with the full path and the reason. Loaded but an entry missing: false with MissingEntry set
    // (the library is unloaded again).
    bool Load(std::string& MissingEntry);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    const TRsvHdSdk& Sdk() const { return sdk_; }

private:
    bool usb_;
    void* handle_ = nullptr;
    TRsvHdSdk sdk_;
};

}  // namespace orbenta::MxSensRsv
