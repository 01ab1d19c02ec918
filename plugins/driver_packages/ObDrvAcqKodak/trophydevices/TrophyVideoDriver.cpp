/*
 * Runs the camera through the acquisition driver that the whole package shares. StartVideo keeps
 * the host's manager, installs this object's handlers, sets the SDK folder and blocks in the
 * acquisition, during which pictures and video files arrive through the handlers and go on to the
 * manager. StopVideo takes the handlers back and drops the manager. Both handlers return at once
 * when no manager is held.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoDriver.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/CursorStack.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoCfgForm.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string TKodakVideoTrophyAcq::GetSdkLocation()
{
    IntfPtr<IPersistentValues> values = GetDriverSettings();
    // Without a settings object the location reads as empty, and the setter below does nothing.
    return values ? values->GetString("SdkLocation", "") : std::string();
}

void TKodakVideoTrophyAcq::SetSdkLocation(const std::string& Value)
{
    if (IntfPtr<IPersistentValues> values = GetDriverSettings()) values->SetString("SdkLocation", Value);
}

void TKodakVideoTrophyAcq::InitInfo(bool IsFirst)
{
    TVideoDriver::InitInfo(IsFirst);
    // The button images are added on the first call alone, so repeated calls do not add them
    // again.
    if (!IsFirst) return;
    const TKodakImagesModule& images = TKodakImagesModule::Instance();
    for (const ObDrvAcqBase::TButtonImageList* list : {&images.Images16, &images.Images24, &images.Images32})
        AddButtonImage(*list, TKodakImagesModule::kiCamera);
}

bool TKodakVideoTrophyAcq::Configure(TObHandle, TObHandle)
{
    TKodakVideoTrophyAcqCfgForm form(nullptr);
    return form.Execute(*this);
}

// The handlers capture this object but live in a driver that can outlast it, so StopVideo has to
// remove them. State and volume get empty handlers, which replace whatever another user of the
// shared driver had set.
void TKodakVideoTrophyAcq::InstallHandlers(TTrophyAcqDriver& Driver)
{
    Driver.OnImage = [this](TTrophyAcqDriver*, const std::string& FileName, const std::string&, const TImageInfo&) {
        VideoImageReceived(FileName);
    };
    Driver.OnVideo = [this](TTrophyAcqDriver*, const std::string& FileName, const TImageInfo&) {
        VideoFileReceived(FileName);
    };
    Driver.OnStateChange = [](TTrophyAcqDriver*, uint8_t, uint8_t) {};
    Driver.OnVolume = [](TTrophyAcqDriver*, const std::string&, bool) {};
}

bool TKodakVideoTrophyAcq::StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr* Mgr)
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // Held before the acquisition starts, because images can arrive while AcquireImages is still
    // blocking.
    videoMgr_ = IntfPtr<IVideoAcquisitionMgr>(Mgr);
    TTrophyAcqDriver& driver = SharedTrophyAcqDriver();
    InstallHandlers(driver);
    driver.SdkLocation = GetSdkLocation();
    TAcquireImagesParameters parameters;
    parameters.SensorType = "VL";
    SetRequestPatient(parameters, Mgr != nullptr ? Mgr->GetPatient().get() : nullptr);
    bool result = false;
    // An exception is shown to the user and leaves the result false; the stop state below is set
    // in either case.
    try {
        result = driver.AcquireImages(parameters, false);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    driver.SetStopState(tasUnloaded);
    return result;
}

bool TKodakVideoTrophyAcq::StopVideo()
{
    KodakTrace("Kodak video driver: StopVideo");
    // Asks for an existing driver, so stopping before any start does not create one.
    if (TTrophyAcqDriver* driver = ExistingTrophyAcqDriver()) driver->SetStopState(tasUnloaded);
    KodakTrace("Removing OnImage");
    if (TTrophyAcqDriver* driver = ExistingTrophyAcqDriver()) {
        // The driver is shared: handlers left here would still call this object during another
        // device's acquisition.
        driver->OnStateChange = nullptr;
        driver->OnImage = nullptr;
        driver->OnVideo = nullptr;
        driver->OnVolume = nullptr;
    }
    videoMgr_.reset();
    return true;
}

// The host's live controls and patient changes are merely traced; nothing is sent to the library.
void TKodakVideoTrophyAcq::ToggleLiveFreeze() { KodakTrace("Kodak video driver: ToggleLiveFreeze"); }
void TKodakVideoTrophyAcq::DoGrab() { KodakTrace("Kodak video driver: DoGrab"); }
void TKodakVideoTrophyAcq::ToggleRecord() { KodakTrace("Kodak video driver: ToggleRecord"); }
void TKodakVideoTrophyAcq::PatientChanged() { KodakTrace("Kodak video driver: PatientChanged"); }

void TKodakVideoTrophyAcq::VideoImageReceived(const std::string& FileName)
{
    if (!videoMgr_) return;
    // A file that cannot be loaded, or an image the manager refuses by throwing, is reported here
    // and does not unwind into the library driver's callback.
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        image->LoadFromFile(FileName);
        image->GetImageMeta().SetModality("Intra");
        videoMgr_->AddImage(static_cast<IVideoAcquireDriver*>(this), image->Values().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TKodakVideoTrophyAcq::VideoFileReceived(const std::string& FileName)
{
    // The library driver hands on only plain files of its own image folder.
    if (!videoMgr_) return;
    const std::string folder = videoMgr_->GetPatientFolder();
    // Without a patient folder the video is not copied.
    if (folder.empty()) return;
    std::error_code error;
    // The error-code overload does not throw when the folder cannot be made. The file keeps its
    // name: "clip.avi" becomes "clip.avi" in the patient's folder.
    fs::create_directories(folder, error);
    CopyFileRetry(FileName, (fs::path(folder) / fs::path(FileName).filename()).string());
}

}  // namespace orbenta::ObDrvAcqKodak
