// The names of the Morita CTP daemon on the session bus (README.md tells its interface).
#pragma once

namespace orbenta::ObDrvAcqMoritaCtp {

inline constexpr const char* MoritaBusName = "ctpXRayMoritaDaemon.ctpMoritaInterface";
inline constexpr const char* MoritaObjectPath = "/ctpMoritaInterface";
inline constexpr const char* MoritaInterface = "ctpXRayMoritaDaemon.IctpMoritaInterface";
inline constexpr const char* MoritaImageSignal = "OnImageExist";

// The dispatch id of the daemon's image event.
inline constexpr int MoritaOnImageExistId = 2;

// The daemon's answer to DiscardImage when it could not discard the image.
inline constexpr int MoritaDiscardRefused = 1;

}  // namespace orbenta::ObDrvAcqMoritaCtp
