// Sirona's JW SDX component, the vendor library jwsdx.so loaded from the installation's folder
// lib/orbenta/vendor/jwsdx/. The driver climbs a small state machine (loaded, initialised, image
// type set) up to the state in which it can acquire, runs the component's acquisition (which
// shows its own window) and hands back the image as a bitmap information header and its pixel
// bits. The component allocates both blocks with malloc; the caller frees them with free. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::ObDrvAcqSirona {

enum TJwSdxState : int32_t { jwUnloaded = 0, jwLoaded = 1, jwInitialized = 2, jwDeviceTypeSet = 3, jwAcquiring = 4 };
enum TJwSdxImageType : int32_t { jwImgIntraOral = 1, jwImgPanoramic = 2, jwImgCephalometric = 3, jwImgTomo = 4 };

inline constexpr const char* JwSdxSdkName = "jwsdx";
inline constexpr const char* JwSdxFileName = "jwsdx.so";

// "jwUnloaded" ... "jwAcquiring", other values as their number.
std::string JwSdxStateName(int32_t State);
// "JWSDX_IMG_TYPE_IO", "JWSDX_IMG_TYPE_OP", "JWSDX_IMG_TYPE_CE", "JWSDX_IMG_TYPE_TS", others as
// their number.
std::string JwSdxImageTypeName(int32_t Type);
// The text of a JWSDX_GetLastError code; empty for 0, "Unknown error: <n>" for codes without one.
std::string JwSdxErrorText(int32_t Code);

// The entries of jwsdx.so as they are called (the others are required but not called).
struct TJwSdxEntries {
    int32_t (*CheckVersion)(int32_t Reserved, int32_t* Version) = nullptr;
    void (*Configure)(uintptr_t Window) = nullptr;
    int32_t (*Initialize)(const char* AppName) = nullptr;
    int32_t (*Acquire)(uintptr_t Window, void** Header, void** Bits) = nullptr;
    void (*Uninitialize)(const char* AppName) = nullptr;
    int32_t (*GetLastError)() = nullptr;
    int32_t (*SetType)(int32_t Type) = nullptr;
    void* Unused[14] = {};
};

class TSironaJwSdxDriver {
public:
    TSironaJwSdxDriver();
    // Uninitialises the component and frees the library.
    ~TSironaJwSdxDriver();

    // The component's acquisition of an image of Type; true with both blocks set.
    bool Acquire(uintptr_t Window, const std::string& AppName, int32_t Type, void*& Header, void*& Bits);
    // Opens the component's configuration; the state is "jwLoaded" afterwards.
    void Configure(uintptr_t Window);

    int32_t State() const { return state_; }
    std::string LibraryPath() const;

    std::function<void(TSironaJwSdxDriver&, int32_t OldState, int32_t NewState)> OnStateChanged;
    // Error boxes; the package's error box unless a test sets its own.
    std::function<void(const std::string&)> ShowError;

private:
    void SetState(int32_t State);
    void Climb();
    void Descend();
    bool LoadLibrary();

    std::unique_ptr<TVendorLibrary> library_;
    TJwSdxEntries entries_;
    int32_t state_ = jwUnloaded;
    int32_t target_ = jwUnloaded;
    int32_t floor_ = jwUnloaded;
    std::string appName_;
    int32_t type_ = jwImgIntraOral;
    int32_t typeSent_ = 0;
};

}  // namespace orbenta::ObDrvAcqSirona
