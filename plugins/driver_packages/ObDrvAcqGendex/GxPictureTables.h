// The names the GxPicture driver logs and the choice of the control's wrapper by the version of
// the control's server.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta::ObDrvAcqGendex {

enum TGxPictureState : int32_t {
    gpsUnloaded = 0,
    gpsLoaded = 1,
    gspDeviceStarted = 2,
    gpsDeviceSelected = 3,
    gpsAcquisitionStarted = 4,
    gpsInitializing = 5,
    gpsWaitingForExposure = 6,
    gpsTransferringImage = 7,
    gpsError = 8,
};

// Device codes of the control.
inline constexpr int32_t GxDenOptix = 1;
inline constexpr int32_t GxOrthoralix = 4;
inline constexpr int32_t GxQuadSpeedDenOptix = 9;
inline constexpr int32_t GxGx700 = 10;
inline constexpr int32_t GxKavoIxs = 21;

// Empty for a code the control does not know.
std::string GxDeviceName(int32_t Code);
// "Unknown state: <n>" for a state the control does not know.
std::string GxControlStateName(int32_t State);
// The number for a state outside the list.
std::string GxPictureStateName(int32_t State);

enum class TGxWrapperKind { Ctrl_2_0, Ctrl_2_4, Ctrl_2_51, Picture_2_6, Ctrl_2_70, Ctrl_3_1_1, Ctrl };

// The wrapper of a server whose file version is (Major, Minor).
TGxWrapperKind GxWrapperFor(uint32_t Major, uint32_t Minor);

}  // namespace orbenta::ObDrvAcqGendex
