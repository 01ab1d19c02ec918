// The entries of the sensor maker's camera library and its image-file library, as the DCam driver
// binds them by name. Every entry answers a Boolean as a 32-bit integer (non-zero: success),
// except the two error-code entries. Texts are NUL-terminated in buffers of the given size.
#pragma once

#include <cstdint>

namespace orbenta::MxSensHamamatsu {

// The installation's folder of the SDK and the files in it.
inline constexpr const char* DcamSdkName = "hamamatsu-dcam";
inline constexpr const char* DcamCameraLibraryFile = "libDCamLIB.so";
inline constexpr const char* DcamImageLibraryFile = "libDCamImg.so";

extern "C" {
using TDcamCall = int32_t (*)();
using TDcamSetValue = int32_t (*)(int32_t Value);
using TDcamGetValue = int32_t (*)(int32_t* Value);
using TDcamSetDriveMode = int32_t (*)(int32_t Mode, int32_t TimeoutMs);
using TDcamGetDriveMode = int32_t (*)(int32_t* Mode, int32_t* TimeoutMs);
using TDcamGetImageSize = int32_t (*)(int32_t* Width, int32_t* Height);
using TDcamCapture = int32_t (*)(void* Buffer, int32_t Bytes);
using TDcamWait = int32_t (*)(int32_t* Status, int32_t Timeout);
using TDcamGetText = int32_t (*)(char* Buffer, int32_t Size);
using TDcamGetUnitInformation = int32_t (*)(int32_t Kind, char* Buffer, int32_t Size);
using TDcamGetLastError = int32_t (*)();

using TDcamImgTiffGetInfo = int32_t (*)(const char* FileName, int32_t* Width, int32_t* Height, int32_t* Bits);
using TDcamImgTiffLoad = int32_t (*)(const char* FileName, void* Buffer, int32_t Bytes);
using TDcamImgTiffSave = int32_t (*)(const char* FileName, const void* Buffer, int32_t Width, int32_t Height,
                                     int32_t Bits, int32_t BitsPerPixel);
using TDcamImgSave8 = int32_t (*)(const char* FileName, const void* Buffer, int32_t Width, int32_t Height,
                                  int32_t Low, int32_t High, int32_t Reserved1, int32_t Reserved2);
using TDcamImgGetLastError = int32_t (*)();
}

// The bound entries; an optional entry the library lacks stays none.
struct TDcamEntries {
    TDcamCall DcamInitialize = nullptr, DcamUninitialize = nullptr, DcamOpen = nullptr, DcamClose = nullptr;
    TDcamGetImageSize DcamGetImageSize = nullptr;
    TDcamGetValue DcamGetBitPerPixel = nullptr, DcamGetFrameBytes = nullptr;
    TDcamCapture DcamCapture = nullptr, DcamCaptureReverseX = nullptr;
    TDcamCall DcamStop = nullptr;
    TDcamWait DcamWait = nullptr;
    TDcamSetValue DcamSetGain = nullptr;
    TDcamGetValue DcamGetGain = nullptr;
    TDcamSetValue DcamSetOffset = nullptr;
    TDcamGetValue DcamGetOffset = nullptr;
    TDcamSetDriveMode DcamSetDriveMode = nullptr;
    TDcamGetDriveMode DcamGetDriveMode = nullptr;
    TDcamSetValue DcamSetBinning = nullptr;
    TDcamGetValue DcamGetBinning = nullptr;
    TDcamSetValue DcamSetTriggerMode = nullptr;
    TDcamGetValue DcamGetTriggerMode = nullptr;
    TDcamSetValue DcamSetTriggerPolarity = nullptr;
    TDcamGetValue DcamGetTriggerPolarity = nullptr;
    TDcamSetValue DcamSetExposureTime = nullptr;
    TDcamGetValue DcamGetExposureTime = nullptr;
    TDcamSetValue DcamSetModelNumber = nullptr;  // optional
    TDcamGetValue DcamGetModelNumber = nullptr;  // optional
    TDcamSetValue DcamSetCCDType = nullptr;      // optional
    TDcamGetValue DcamGetCCDType = nullptr;      // optional
    TDcamCall DcamLoadParameters = nullptr, DcamStoreParameters = nullptr;
    TDcamGetText DcamGetVersion = nullptr, DcamGetDriverVersion = nullptr, DcamGetFirmwareVersion = nullptr;
    TDcamGetUnitInformation DcamGetUnitInformation = nullptr;  // optional
    TDcamGetValue DcamGetTransferRateType = nullptr;
    TDcamGetValue DcamGetUnitState = nullptr;    // optional
    TDcamGetValue DcamGetDeviceState = nullptr;  // optional
    TDcamGetLastError DcamGetLastError = nullptr;

    TDcamImgTiffGetInfo DcamImgTiffGetInfo = nullptr;
    TDcamImgTiffLoad DcamImgTiffLoad = nullptr;
    TDcamImgTiffSave DcamImgTiffSave = nullptr;
    TDcamImgSave8 DcamImgTiffSave8 = nullptr;
    TDcamImgSave8 DcamImgBmpSave8 = nullptr;
    TDcamImgGetLastError DcamImgGetLastError = nullptr;
};

// The kinds of DcamGetUnitInformation.
inline constexpr int32_t DcamUnitType = 0, DcamUnitSerialNumber = 1, DcamUnitVersion = 2, DcamSensorSerialNumber = 3;
// The unit state that means the unit is gone.
inline constexpr int32_t DcamUnitLost = 2;

}  // namespace orbenta::MxSensHamamatsu
