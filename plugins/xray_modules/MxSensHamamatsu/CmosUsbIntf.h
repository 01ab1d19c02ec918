// The entries of the sensor maker's CMOS USB library, as the CMOS SDK binds them by name. The
// HPK_ entries answer 0 on success, else an error code; USB_OpenDevice answers -1 when no further
// sensor is attached, USB_OpenPipe -1 on failure.
#pragma once

#include <cstdint>

namespace orbenta::MxSensHamamatsu {

inline constexpr const char* CmosUsbSdkName = "hamamatsu-cmos";
inline constexpr const char* CmosUsbLibraryFile = "libCMOS_USB.so";

// The acquisition parameter record handed to HPK_GetXrayImage and HPK_ForceTrigAndGetDummy.
#pragma pack(push, 1)
struct TCmosAcqParams {
    uint8_t Mode = 0;  // 1 edge detection, 2 fixed integration time, 3 dark image
    uint8_t Reserved1[7] = {};
    uint16_t XrayThreshold = 0;
    uint16_t EndThreshold = 0;
    uint8_t Reserved2[4] = {};
    double IntegrationTime = 0;  // milliseconds
};
#pragma pack(pop)
static_assert(sizeof(TCmosAcqParams) == 24);

inline constexpr int32_t CmosAcqModeDark = 3;
// The size of each frame buffer handed to the library: the largest frame it delivers.
inline constexpr int32_t CmosBufferSize = 4'435'616;

extern "C" {
using TUsbOpenDevice = int32_t (*)(uint16_t ProductId);
using TUsbOpenTargetDevice = int32_t (*)(uint16_t ProductId, int32_t Index);
using TUsbCloseDevice = int32_t (*)(int32_t Handle);
using TUsbOpenPipe = int32_t (*)(int32_t Handle);
using THpkGetXrayImage = int32_t (*)(int32_t Handle, void* Buffer, int32_t* Size, const TCmosAcqParams* Params);
using THpkGetTrigPdData = int32_t (*)(int32_t Handle, void* Buffer, int32_t* Size);
using THpkGetSensorInformation = int32_t (*)(int32_t Handle, uint8_t* Info16, uint8_t* Info24);
using THpkStopTrigPdData = int32_t (*)(int32_t Handle);
using THpkAbortBulkPipe = int32_t (*)(int32_t Handle);
}

struct TCmosUsbEntries {
    TUsbOpenDevice USB_OpenDevice = nullptr;
    TUsbOpenTargetDevice USB_OpenTargetDevice = nullptr;
    TUsbCloseDevice USB_CloseDevice = nullptr;
    TUsbOpenPipe USB_OpenPipe = nullptr;
    THpkGetXrayImage HPK_GetXrayImage = nullptr;
    THpkGetTrigPdData HPK_GetTrigPdData = nullptr;
    THpkGetSensorInformation HPK_GetSensorInformation = nullptr;
    THpkStopTrigPdData HPK_StopTrigPdData = nullptr;
    THpkGetXrayImage HPK_ForceTrigAndGetDummy = nullptr;
    THpkAbortBulkPipe HPK_AbortBulkPipe = nullptr;
};

}  // namespace orbenta::MxSensHamamatsu
