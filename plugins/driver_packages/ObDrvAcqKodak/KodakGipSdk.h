// The GIP SDK as this library calls it: the library "GIP_SDK.so" in the installation's vendor
// folder "gip", its entries as C functions. The SDK reports everything through the message sink
// given to GIP_LoadLibrary, from any of its threads; the driver hands each message on to the user
// interface thread in order. Results are non-zero on success unless said otherwise.
//
// An SGIP image is the SDK's image record (KodakGipRecords.h, GipImageRecordSize bytes), freed
// with GIP_FreeSGIPImage. The conversion and filter entries answer a packed device-independent
// bitmap (platform/win/Dib.h) that the SDK allocated with malloc; the caller frees it with free.
#pragma once

#include <cstdint>

namespace orbenta::ObDrvAcqKodak {

inline constexpr const char* GipSdkFolderName = "gip";
inline constexpr const char* GipSdkFileName = "GIP_SDK.so";

// The application identifier the SDK's vendor assigned to this program.
inline constexpr int32_t GipApplicationId = 0x4F42;

extern "C" {
using TGipMessageSink = void (*)(void* Context, uint32_t Message, intptr_t First, intptr_t Second);

using TGIP_LoadLibrary = int32_t (*)(void* Context, TGipMessageSink Sink, const char* ApplicationName,
                                     int32_t ApplicationId);
using TGIP_FreeSGIPImage = void (*)(void* Image, int32_t FreeBuffer);
using TGIP_ConvertToHGlobal = void* (*)(void** Image, int32_t Reserved);
using TGIP_FilterRVGImage = void* (*)(void** Image, int32_t FilterMode, int32_t Sharpness, int32_t Reserved);
using TGIP_FilterPANOImage2 = void* (*)(void** Image, int32_t ContrastMode, int32_t Sharpness, int32_t Reserved1,
                                        int32_t FilterStrength, int32_t Reserved2);
using TGIP_FilterCEPHImage2 = void* (*)(void** Image, int32_t Filter, int32_t Reserved);

using TGipNoArguments = int32_t (*)();
using TGipIntegerArgument = int32_t (*)(int32_t Value);
// The caption (ANSI, zero-terminated) and an 18-byte block of zeros.
using TGIP_RVGLaunchImageGrabEx = int32_t (*)(const char* Caption, void* Parameters);
// Index 0 to 2 and a buffer of 28 bytes.
using TGIP_RVGGetSensorSerialNumber = int32_t (*)(int32_t Index, char* Buffer);
using TGipCaptionArgument = int32_t (*)(const char* Caption);
using TGIP_3DLaunchImageGrab = int32_t (*)(const char* Caption, const char* RootFolder);
}

// The SDK's window messages.
enum TGipMessage : uint32_t {
    WM_CLOSERVGDRIVER = 1025,
    WM_RVGDRIVERSTOPWAITINGFORIMAGES = 1026,
    WM_CLOSEPANOCEPHDRIVER = 1034,
    WM_PANOCEPHDRIVERSTOPWAITINGFORIMAGES = 1035,
    WM_CLOSEOREXDRIVER = 1044,
    WM_CLOSEVIDEODRIVER = 1054,
    MSG_GIP_STV_IMAGEGRABBED = 1087,
    MSG_GIP_ERROR_LOADLIBRARY = 2304,
    MSG_GIP_RVG_ERROR_RVG = 2305,
    MSG_GIP_RVG_IMAGE_GRABBED = 2306,
    MSG_GIP_RVG_BINNING_MODE = 2307,
    MSG_GIP_RVG_SENSOR_READY = 2308,
    MSG_GIP_STV_ACQUISITION = 2309,
    MSG_GIP_PANO_CEPH_IMAGE_GRABBED = 2310,
    MSG_GIP_PANO_CEPH_PREPARE_PREVIEW = 2311,
    MSG_GIP_PANO_CEPH_PREVIEW = 2312,
    MSG_GIP_RVG_RVG6_BUTTON = 2313,
    MSG_GIP_PANO_DEVICE_TYPE = 2320,
    MSG_GIP_OREX_IMAGE_GRABBED = 2321,
    MSG_GIP_OREX_END_ACQUISITION = 2322,
    MSG_GIP_OREX_ERROR_OREX = 2323,
    MSG_GIP_STV_BOARDON = 2325,
    MSG_GIP_STV_BOARDOFF = 2326,
};

// The bound entries. Those this library never calls are bound all the same (a library of
// another make lacks them), into Unused.
struct TGipSdk {
    TGIP_LoadLibrary LoadLibrary = nullptr;
    TGIP_FreeSGIPImage FreeSGIPImage = nullptr;
    TGIP_ConvertToHGlobal ConvertToHGlobal = nullptr;
    TGIP_FilterRVGImage FilterRVGImage = nullptr;
    TGIP_FilterPANOImage2 FilterPANOImage2 = nullptr;
    TGIP_FilterCEPHImage2 FilterCEPHImage2 = nullptr;  // optional
    TGipNoArguments RVGOpenDriver = nullptr;
    TGipNoArguments RVGCloseDriver = nullptr;
    TGipNoArguments RVGLaunchImageGrab = nullptr;
    TGIP_RVGLaunchImageGrabEx RVGLaunchImageGrabEx = nullptr;  // optional
    TGipNoArguments RVGGetBinningMode = nullptr;
    TGipIntegerArgument RVGSetBinningMode = nullptr;
    TGipNoArguments RVGGetCCXMode = nullptr;
    TGipIntegerArgument RVGSetCCXMode = nullptr;
    TGipNoArguments RVGCancelAcquisition = nullptr;                  // optional
    TGIP_RVGGetSensorSerialNumber RVGGetSensorSerialNumber = nullptr;  // optional
    TGipIntegerArgument RVGSetRVG6ImgProcessingMode = nullptr;       // optional
    TGipIntegerArgument RVGSetRVG7ImgProcessingMode = nullptr;       // optional
    TGipNoArguments PANOOpenDriver = nullptr;
    TGipNoArguments PANOCloseDriver = nullptr;
    TGipNoArguments PANOLaunchImageGrab = nullptr;
    TGipCaptionArgument PANOLaunchImageGrab2 = nullptr;  // optional
    TGipNoArguments CEPHLaunchImageGrab = nullptr;
    TGipCaptionArgument CEPHLaunchImageGrab2 = nullptr;  // optional
    TGIP_3DLaunchImageGrab LaunchImageGrab3D = nullptr;   // optional
    TGipNoArguments OREXCloseDriver = nullptr;           // optional
    void* Unused[48] = {};
};

}  // namespace orbenta::ObDrvAcqKodak
