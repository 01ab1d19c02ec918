/*
 * Turns the control's numeric device codes and states into texts, and picks the wrapper that fits
 * a server's version. Each function answers from its argument alone, so there is no shared state
 * and no order of calls to keep. They differ on a number they do not know: a device code gives an
 * empty text, while the two state functions put the number into the text.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"

#include <utility>

namespace orbenta::ObDrvAcqGendex {

std::string GxDeviceName(int32_t Code)
{
    // Code 13 has no case and gives the empty text. For the 2.6 control this text is also the name
    // the support query is asked with, so a changed spelling changes that query.
    switch (Code) {
    case 0: return "Unknown device";
    case 1: return "DenOptix";
    case 2: return "Visualix";
    case 3: return "FWT";
    case 4: return "Orthoralix DDE";
    case 5: return "Orthoralix DPI";
    case 6: return "Dummy (dummy Visualix sensor)";
    case 7: return "Visualix EHD";
    case 8: return "DIGEXAM";
    case 9: return "QuadSpeed DenOptix";
    case 10: return "GXS700";
    case 11: return "GXPS500";
    case 12: return "GXDP700";
    case 14: return "Kavo Scan eXam";
    case 15:
    case 19: return "Instrumentarium Express";
    case 16: return "Soredex Optime";
    case 17: return "Instrumentarium OP30";
    case 18: return "Kavo Scan eXam One";
    case 20: return "Instrumentarium OP300";
    case 21: return "Kavo IXS";
    default: return {};
    }
}

std::string GxControlStateName(int32_t State)
{
    switch (State) {
    case 0: return "Closed";
    case 1: return "Fatal error";
    case 2: return "No scanner";
    case 3: return "Initializing";
    case 4: return "Diagnostics";
    case 5: return "Door open";
    case 6: return "Idle";
    case 7: return "Theta starting";
    case 8: return "Theta spinning";
    case 9: return "Scanning";
    case 10: return "Scan stopping";
    case 11: return "Theta starting";
    case 20: return "Camera closed";
    case 21: return "Live video";
    case 22: return "Camera off";
    case 23: return "Camera on";
    case 24: return "Camera on Handle";
    case 25: return "Camera off Handle";
    case 26: return "Camera freezed";
    case 27: return "Camera error";
    default: return "Unknown state: " + std::to_string(State);
    }
}

std::string GxPictureStateName(int32_t State)
{
    // Indexed by TGxPictureState, so the order must follow the enum, and the bound below must stay
    // the last entry's index.
    static const char* const Names[] = {"gpsUnloaded",           "gpsLoaded",       "gspDeviceStarted",
                                        "gpsDeviceSelected",     "gpsAcquisitionStarted", "gpsInitializing",
                                        "gpsWaitingForExposure", "gpsTransferringImage",  "gpsError"};
    if (State >= 0 && State <= gpsError) return Names[State];
    return std::to_string(State);
}

TGxWrapperKind GxWrapperFor(uint32_t Major, uint32_t Minor)
{
    // Pairs compare the major number first, then the minor one: 2.10 is above 2.7, passes the
    // exact tests and lands in the range up to 3.0.
    const std::pair<uint32_t, uint32_t> version(Major, Minor);
    using V = std::pair<uint32_t, uint32_t>;
    if (version <= V(2, 0)) return TGxWrapperKind::Ctrl_2_0;
    if (version <= V(2, 4)) return TGxWrapperKind::Ctrl_2_4;
    if (version == V(2, 5)) return TGxWrapperKind::Ctrl_2_51;
    if (version == V(2, 6)) return TGxWrapperKind::Picture_2_6;
    if (version == V(2, 7)) return TGxWrapperKind::Ctrl_2_70;
    if (version <= V(3, 0)) return TGxWrapperKind::Ctrl_3_1_1;
    return TGxWrapperKind::Ctrl;
}

}  // namespace orbenta::ObDrvAcqGendex
