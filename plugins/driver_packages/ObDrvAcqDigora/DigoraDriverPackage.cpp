// ObDrvAcqDigora: the driver package of the phosphor-plate scanners and X-ray units driven through
// the maker's DSD control (also sold under the Acteon and KaVo names). Its fourteen drivers share
// the library's DSD drivers, which the package frees when it goes, closing any scanner still open.
// The vendor bridge is looked for in the installation's vendor folder "dsd".
#include <QPainter>

#include "acquisition/loader/VendorLibrary.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraAcqDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"

OB_PLUGIN_NOTE("ObDrvAcqDigora", "Soredex driver package", "1.101.0")

namespace orbenta::ObDrvAcqDigora {
namespace {

using namespace ObDrvAcqBase;

// The button pictures: 0 intra-oral plate, 1 PCT unit, 2 Excel-D unit, 3 Cranex-D unit,
// 4 Cranex-Novus/OP30 unit.
TButtonImageList DigoraImages()
{
    TButtonImageList images;
    for (int index = 0; index < 5; ++index) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::darkGray);
        painter.setBrush(QColor(70, 110, 170));
        if (index == 0) {
            painter.drawRoundedRect(4, 2, 12, 16, 3, 3);
        } else {
            // A column with the unit's head; the heads differ by model.
            painter.drawRect(8, 2, 4, 16);
            painter.drawRect(2, 2 + 3 * index, 16, 4);
        }
        painter.end();
        images.push_back(image);
    }
    return images;
}

class TDigoraDriverPackage : public TDriverPackage {
public:
    TDigoraDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings), images_(DigoraImages())
    {
        MxSensDigora::SetDsdBridgeFolder(VendorSdkFolder(MxSensDigora::DsdSdkName));
        for (const TDigoraDriverKind& kind : DigoraDriverKinds())
            AddDriver(MakeIntf<TImageAcquireDriverDigora>(this, kind, images_));
        MxSensDigora::DsdDrivers();
        AddLanguageSection("digora");
    }
    ~TDigoraDriverPackage() override { MxSensDigora::FreeDsdDrivers(); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Soredex Driver Package"; }

private:
    TButtonImageList images_;
};

}  // namespace
}  // namespace orbenta::ObDrvAcqDigora

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqDigora::TDigoraDriverPackage)
