/*
 * Loads one 2D image, applies the illumination of its filter set and passes the result to the host
 * as a DIB in memory. The block belongs to this function and is freed when it returns, also after
 * an exception.
 */
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraHandOver.h"

#include <memory>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageWrappers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

struct TFreeBlock {
    // The DIB is a global memory block, so the smart pointer must release it with GlobalFree
    // instead of delete.
    void operator()(HGLOBAL Block) const { GlobalFree(Block); }
};

}  // namespace

uint8_t ScanoraImageCategory(const std::string& Modality)
{
    return static_cast<uint8_t>(Modality == "cephalo" ? TXrayDeviceCategory::dtCeph : TXrayDeviceCategory::dtPan);
}

bool HandOverScanoraImage(const TScanoraImage& Image, const TScanora3DCfg& Cfg)
{
    TPreFiltersCfg filters;
    const TPreFiltersCfg* set = nullptr;
    if (Image.Modality == "panorama") {
        LogDevice("Panoramic image detected: " + Image.File, 1);
        set = Cfg.FilterSet("Pan");
    } else if (Image.Modality == "cephalo") {
        LogDevice("Ceph image detected: " + Image.File, 1);
        set = Cfg.FilterSet("Ceph");
    } else {
        LogDevice(Image.Modality + " image detected: " + Image.File, 1);
    }
    // Without a set the filters keep the values they were constructed with.
    if (set != nullptr) filters.Assign(*set);

    TIppImage loaded;
    loaded.LoadFromFile(Image.File, 0, -1, false, false);
    const TDPoint pixelSize = loaded.GetCore().GetImageRes();
    const std::unique_ptr<GlobalBlock, TFreeBlock> dib(filters.ApplyIllumination(&loaded));
    // Declared after dib, so it is destroyed before dib frees the block.
    const TLockedBlock bytes(dib.get());
    if (bytes.Data() == nullptr) throw Exception("Scanora3D: the image could not be converted: " + Image.File);

    TConfigLinkImage handOver;
    // Points into the locked block, so it is valid only until this function returns.
    handOver.Data = bytes.Data();
    handOver.Size = bytes.Size();
    handOver.Kind = ConfigLinkImageDib;
    handOver.PixelSize = pixelSize.X;
    handOver.CreatedTime = Image.ImageTime;
    // As a module's image of that category: the pan or ceph position.
    handOver.ToothCodes = ImageKindCode(ScanoraImageCategory(Image.Modality));
    IConfigLink* link = MxModuleBase::PluginLink();
    // Without a host link nothing is saved and the result is false.
    return link != nullptr && link->SaveImage(handOver) != 0;
}

}  // namespace orbenta::CtPlugin
