// ObDrvAcqKavo: the driver package of KaVo's imaging program Conexio, reached over VDDS-media and
// Conexio's own database. Its one driver runs the Conexio transfer from a tool button.
#include <QPainter>

#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioVideo.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqKavo", "Kavo driver package", "1.101.0")

namespace orbenta::ObDrvAcqKavo {
namespace {

using namespace ObDrvAcqBase;

// The button picture of one size: a monitor with an intra-oral image on it.
TButtonImageList KavoImages(int Size)
{
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    painter.setBrush(QColor(40, 60, 90));
    painter.drawRect(Size / 10, Size / 8, Size * 8 / 10, Size * 6 / 10);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRoundedRect(Size * 3 / 10, Size / 4, Size * 4 / 10, Size * 4 / 10, 2, 2);
    painter.drawRect(Size * 4 / 10, Size * 3 / 4, Size * 2 / 10, Size / 8);
    painter.end();
    return {image};
}

class TKavoDriverPackage : public TDriverPackage {
public:
    TKavoDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings), images16_(KavoImages(16)), images20_(KavoImages(20)),
          images32_(KavoImages(32))
    {
        AddDriver(MakeIntf<TKavoConexioVideo>(this, images16_, images20_, images32_));
        // The library's own copy of the image library reads Conexio's TIFF files only with its reader.
        InstallTiffImageDataLoaders();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Kavo driver package"; }

private:
    TButtonImageList images16_;
    TButtonImageList images20_;
    TButtonImageList images32_;
};

}  // namespace
}  // namespace orbenta::ObDrvAcqKavo

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqKavo::TKavoDriverPackage)
