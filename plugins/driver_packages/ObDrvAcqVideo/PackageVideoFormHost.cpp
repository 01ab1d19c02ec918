/*
 * Serves the video window from inside the package, passing on to the host what the package cannot
 * decide itself. A stored frame goes from StoreNewImage through HandDibToHost to the acquisition
 * manager, and the bitmap handle changes owner at each step. The role check looks up the host's
 * interface on each call, while the USB camera object is made on demand and then kept.
 */
#include "plugins/driver_packages/ObDrvAcqVideo/PackageVideoFormHost.h"

#include <utility>

#include "capture/cameras/VistaCamUsbDevice.h"
#include "capture/video/V4l2Device.h"
#include "foundation/util/LogCategories.h"
#include "model/records/ObImageData.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqVideo/VideoStillView.h"
#include "plugins/driver_packages/common/PackageHost.h"

namespace orbenta::ObDrvAcqVideo {

bool HandDibToHost(IVideoAcquisitionMgr* Mgr, IInterface* Driver, HGLOBAL Dib)
{
    if (Dib == nullptr || Mgr == nullptr) {
        if (Dib != nullptr) GlobalFree(Dib);
        return false;
    }
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        image->LoadFromDibHandle(Dib);
        // Dib becomes null before AddImage runs, so if that throws, the catch block does not free
        // the handle twice; if loading throws, Dib is still set and is freed there.
        GlobalFree(std::exchange(Dib, nullptr));
        Mgr->AddImage(Driver, image->Values().get());
        return true;
    } catch (...) {
        if (Dib != nullptr) GlobalFree(Dib);
        throw;
    }
}

// Driver is kept as a plain pointer without a reference of its own, so it must outlive this host.
TPackageVideoFormHost::TPackageVideoFormHost(IntfPtr<IPersistentValues> Settings, IntfPtr<IVideoAcquisitionMgr> Mgr,
                                             IInterface* Driver, std::function<void()> Persist)
    : ini_(std::move(Settings), std::move(Persist)), mgr_(std::move(Mgr)), driver_(Driver)
{
}

// Defined here because destroying usbCamera_ needs the complete TVistaCamUsbDevice type.
TPackageVideoFormHost::~TPackageVideoFormHost() = default;

bool TPackageVideoFormHost::IsFunctionAllowed(int32_t Function, bool Silent)
{
    const IntfPtr<IAppIntfForDriverPackagesEx> app =
        Supports<IAppIntfForDriverPackagesEx>(ObDrvAcqBase::PackageAppIntf());
    if (!app) {
        // Without the host's roles nothing guarded is allowed.
        LogVideo("Video driver: no role check available, function " + std::to_string(Function) + " refused", llWarning);
        return false;
    }
    return app->IsFunctionAllowed(Function, Silent ? 1 : 0);
}

// Value stays as the caller passed it, and true lets the caller go on.
bool TPackageVideoFormHost::InputDateTime(const std::string&, TDateTime&)
{
    // The host dates every video image it receives itself.
    LogVideo("Video driver: the image date is the host's", llInfo);
    return true;
}

std::unique_ptr<TPhotoData> TPackageVideoFormHost::NewImageTemplate() { return TPhotoData::CreateEmpty(nullptr); }

bool TPackageVideoFormHost::StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib)
{
    // The record is dropped even when the hand-over fails, since just the picture goes to the
    // host.
    Record.reset();
    // The caller's handle is nulled before the call, so it cannot be freed again, even after an
    // exception.
    return HandDibToHost(mgr_.get(), driver_, std::exchange(Dib, nullptr));
}

TDvVideoServices TPackageVideoFormHost::CameraServices()
{
    TDvVideoServices services;
    services.Opener = VideoDeviceOpener();
    return services;
}

std::unique_ptr<IVideoStillView> TPackageVideoFormHost::NewStillView(QWidget* Parent)
{
    return std::make_unique<TVideoStillView>(Parent);
}

// The qualified name reaches the free function; without it the method would call itself endlessly.
std::string TPackageVideoFormHost::VideoDeviceFolder() { return orbenta::VideoDeviceFolder(); }

TVistaCamUsbDevice& TPackageVideoFormHost::VistaCamUsbDevice()
{
    // Only the USB intra-oral camera's source uses it; the package's sources never do.
    if (!usbCamera_) usbCamera_ = std::make_unique<TVistaCamUsbDevice>("", "");
    return *usbCamera_;
}

}  // namespace orbenta::ObDrvAcqVideo
