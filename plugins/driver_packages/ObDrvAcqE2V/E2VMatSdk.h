// The CCD sensors' vendor SDK (the "MAT" interface) as this package calls it: one library in the
// vendor folder "ccd" whose exports carry the names of the Windows standard calling convention,
// "_MAT_Connect@8" and so on (operation, an underscore before it and the argument bytes after it).
// Every operation answers a MAT result code (1 success) unless noted.
#pragma once

#include <cstdint>

namespace orbenta::ObDrvAcqE2V {

inline constexpr const char* MatSdkFolder = "ccd";
inline constexpr const char* MatSdkFile = "libCcdDll.so";

inline constexpr int32_t MatSuccess = 1;

extern "C" {
using TMatInitialise = int32_t (*)();
using TMatConnect = int32_t (*)(uint32_t* Handle, int32_t SensorType);
using TMatWithHandle = int32_t (*)(uint32_t Handle);
// The image of XSize x YSize 16-bit samples, row by row; valid until MAT_FreeImage.
using TMatGetImage = uint16_t* (*)(uint32_t Handle);
using TMatGetStatus = int32_t (*)(uint32_t Handle, int32_t* Status);
using TMatWithValue = int32_t (*)(uint32_t Handle, int32_t Value);
using TMatFreeImage = int32_t (*)(uint32_t Handle, uint16_t* Image);
}

struct TMatSdk {
    TMatInitialise Initialise = nullptr;
    TMatConnect Connect = nullptr;
    TMatWithHandle Disconnect = nullptr;
    TMatWithHandle GetXSize = nullptr;  // answers the width
    TMatWithHandle GetYSize = nullptr;  // answers the height
    TMatGetImage GetImage = nullptr;
    TMatGetStatus GetStatus = nullptr;
    TMatWithHandle Arm = nullptr;
    TMatWithValue EnableBinning = nullptr;  // -1 on, 0 off
    TMatWithHandle Reset = nullptr;
    TMatWithValue SetIntegrationTime = nullptr;
    TMatWithValue SetGain = nullptr;
    TMatWithValue SetPreamp = nullptr;
    TMatFreeImage FreeImage = nullptr;
    // Bound with the others (the SDK must have them), never called.
    void* IsArmed = nullptr;
    void* EnableManualTrigger = nullptr;
    void* ForceTrigger = nullptr;
    void* EnableSubDarkImage = nullptr;
    void* SetDarkImage = nullptr;
    void* SoftwareId = nullptr;
    void* GetGain = nullptr;
    void* GetPreamp = nullptr;
};

}  // namespace orbenta::ObDrvAcqE2V
