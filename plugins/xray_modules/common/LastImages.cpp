/*
 * Passes a delivered image from global memory to the host's keeper.
 */
#include "plugins/xray_modules/common/LastImages.h"

#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/DateTime.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxModuleBase {

ISaveLastImage* HostLastImageKeeper()
{
    ISaveLastImage* keeper = nullptr;
    if (IConfigLink* link = PluginLink()) link->GetLastImagesKeeper(keeper);
    return keeper;
}

void KeepLastImage(HGLOBAL Dib)
{
    ISaveLastImage* keeper = HostLastImageKeeper();
    if (keeper == nullptr) return;
    // The lock lasts until the function returns, so the pointer stays valid during SaveImage;
    // GlobalSize measures the memory block, not the DIB.
    const TLockedDib locked(Dib);
    if (locked) keeper->SaveImage(locked.Dib(), GlobalSize(Dib), Now());
}

}  // namespace orbenta::MxModuleBase
