// ObDrvAcqVideo: the video driver package. Its drivers put a camera picture on the screen and
// hand the stored frames to the program's video acquisition: "IP Video" and "DV Video" through
// the program's video window, "Winus 100D" through its camera program's DICOM files and three
// cameras with a TWAIN source.
#include "imaging/dicom/DicomImageLoader.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqVideo/VideoDrivers.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqVideo", "Video driver package", "1.101.0")

namespace orbenta::ObDrvAcqVideo {
namespace {

using namespace ObDrvAcqBase;

class TVideoDriverPackage : public TDriverPackage {
public:
    TVideoDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TIpVideo>(this));
        AddDriver(MakeIntf<TDvVideo>(this));
        AddDriver(MakeIntf<TWinus100D>(this));
        AddDriver(MakeIntf<TMyRayCu2Camera>(this));
        AddDriver(MakeIntf<TDuerrVistaCamIxCamera>(this));
        AddDriver(MakeIntf<TDuerrVistaCamClIxCamera>(this));
        AddLanguageSection("video");
        // The library's own copy of the image library reads Medigate's DICOM files only with its
        // reader.
        InstallDicomImageLoader();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Video driver package"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqVideo

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqVideo::TVideoDriverPackage)
