/*
 * Passes one frame to the host's last-image keeper, stamped with the time of the call; without a
 * plugin link or a keeper the frame is silently skipped.
 */
#include "plugins/xray_modules/MxSensCygnus4/RawImageKeeper.h"

#include "platform/rtl/DateTime.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensCygnus4 {

void KeepRawImage16(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize)
{
    IConfigLink* link = MxModuleBase::PluginLink();
    if (link == nullptr) return;
    ISaveLastImage* keeper = nullptr;
    link->GetLastImagesKeeper(keeper);
    if (keeper != nullptr) keeper->SaveRaw16(Pixels, Width, Now(), PixelSize, Height);
}

}  // namespace orbenta::MxSensCygnus4
