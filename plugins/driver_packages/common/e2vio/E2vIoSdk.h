// The IO USB sensor SDKs as this library calls them: two libraries with the same 24 entries under
// different prefixes ("RSV3_SearchDevices", "XRay_SearchDevices", ...), each installed in its SDK's
// vendor folder. The callbacks may come from any thread of the SDK.
#pragma once

#include <cstdint>

namespace orbenta::E2vIo {

inline constexpr const char* Rsv3SdkFolder = "rsv3";
inline constexpr const char* Rsv3SdkFile = "libRsv3.so";
inline constexpr const char* Rsv3Prefix = "RSV3";
inline constexpr const char* E2vSdkFolder = "e2vio";
inline constexpr const char* E2vSdkFile = "libIO_XRayUSB_MD_VC80.so";
inline constexpr const char* E2vPrefix = "XRay";

// The SDK's answer of WaitForImage's GetLastError while no image is ready yet.
inline constexpr int32_t ErrorNoImageYet = -13;

extern "C" {
// Event 1 is the detected exposure; the other two values are the SDK's own.
using TE2vDeviceCallback = void (*)(int32_t Event, int32_t Value2, int32_t Value3);
// Event: a plug record (device name, 260 bytes, then the event); Value is the SDK's own.
using TE2vPlugCallback = void (*)(const uint8_t* Event, int32_t Value);

using TE2vSearchDevices = int32_t (*)(uint8_t* Names, int32_t* Count, int32_t Mask);
using TE2vGetDeviceInfo = int32_t (*)(const char* DeviceName, uint8_t* Info);
using TE2vOpenDevice = int32_t (*)(const char* DeviceName, uint32_t* Handle);
using TE2vWithHandle = int32_t (*)(uint32_t Handle);
using TE2vGetSensorInfo = int32_t (*)(uint32_t Handle, uint8_t* Info);
using TE2vParameters = int32_t (*)(uint32_t Handle, uint8_t* Parameters, int32_t SensorType);
using TE2vArmDevice = int32_t (*)(uint32_t Handle, int32_t Mode);
using TE2vWaitForImage = int32_t (*)(uint32_t Handle, int32_t TimeoutMs);
using TE2vGetSize = int32_t (*)(uint32_t Handle, int32_t* Size);
using TE2vGetImageFile = int32_t (*)(uint32_t Handle, uint8_t* Image, int32_t ImageSize, uint8_t* Context,
                                     int32_t ContextSize);
using TE2vGetLastError = int32_t (*)();
using TE2vGetLastErrorText = int32_t (*)(char* Text, int32_t Size);
using TE2vPlugRegistration = int32_t (*)(TE2vPlugCallback Callback);
using TE2vRegisterDeviceCallback = int32_t (*)(uint32_t Handle, TE2vDeviceCallback Callback);
using TE2vLoadCorrection = int32_t (*)(uint32_t Handle, const char* FileName);
using TE2vUncalled = int32_t (*)();
}

// The entries, all required; the four never called only have to exist.
struct TE2vIoSdk {
    TE2vSearchDevices SearchDevices = nullptr;
    TE2vGetDeviceInfo GetDeviceInfo = nullptr;
    TE2vOpenDevice OpenDevice = nullptr;
    TE2vWithHandle CloseDevice = nullptr;
    TE2vGetSensorInfo GetSensorInfo = nullptr;
    TE2vUncalled SetSensorInfo = nullptr;
    TE2vUncalled GetStatus = nullptr;
    TE2vParameters GetParameters = nullptr;
    TE2vParameters SetParameters = nullptr;
    TE2vArmDevice ArmDevice = nullptr;
    TE2vWithHandle DisarmDevice = nullptr;
    TE2vWaitForImage WaitForImage = nullptr;
    TE2vGetSize GetImageFileSize = nullptr;
    TE2vGetSize GetContextualDatasSize = nullptr;
    TE2vGetImageFile GetImageFile = nullptr;
    TE2vGetLastError GetLastError = nullptr;
    TE2vGetLastErrorText GetLastErrorText = nullptr;
    TE2vPlugRegistration RegisterCallBackPlugDevice = nullptr;
    TE2vPlugRegistration UnregisterCallBack = nullptr;
    TE2vRegisterDeviceCallback RegisterDeviceCallback = nullptr;
    TE2vWithHandle UnregisterDeviceCallback = nullptr;
    TE2vLoadCorrection LoadCorrectionImageFile = nullptr;
    TE2vUncalled ApplyCorrectionToImage = nullptr;
    TE2vUncalled AutoTest = nullptr;
};

}  // namespace orbenta::E2vIo
