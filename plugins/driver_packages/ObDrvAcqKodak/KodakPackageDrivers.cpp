/*
 * Puts the package's three devices in front of the host: each registers its buttons and
 * modalities, and an acquisition brings images back through callbacks. The host's manager is kept
 * in AcquisitionMgr only while Acquire runs, and the receiving methods drop what arrives without
 * it. The SDK drivers and the imaging program's driver are shared objects, so each acquisition
 * installs its handlers, runs, and takes them off again in the destructor of a local struct, also
 * when an exception leaves the method. Patient names and settings are copied into the shared
 * driver before it starts.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPackageDrivers.h"

#include <QApplication>
#include <QWidget>

#include <memory>

#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCfgForms.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCtImageMgr.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImagingDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakSharedTrophy.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/KodakWaitForAcqForm.h"

namespace orbenta::ObDrvAcqKodak {

using namespace ObDrvAcqBase;

namespace {

const TKodakImagesModule& Images() { return TKodakImagesModule::Instance(); }

// One acquire button of the three sizes of image Index.
void AddButton(TImageAcquireDriver& Driver, const std::string& Category, int32_t Index)
{
    // The definition is made with the first image list, then the other two sizes are attached to
    // that same definition. One Index serves all three lists, so they must keep their pictures in
    // the same order.
    TAcquireButtonDef button;
    Driver.AddDefButton(button, Images().Images16, Index, Category, "", "", true);
    Driver.AddButtonImage(button, Images().Images24, Index);
    Driver.AddButtonImage(button, Images().Images32, Index);
}

// The patient's names of the acquisition manager; empty without a patient.
IntfPtr<IPersistentValues> PatientOf(IAcquisitionMgr& Manager) { return Manager.GetPatient(); }

// Case does not matter: "ceph" gives pcmCephalometric. Any text other than the two tested, an
// empty one included, falls back to panoramic.
TKodakPanoCephMode ModeOf(const std::string& Modality)
{
    if (SameText(Modality, "Ceph")) return pcmCephalometric;
    if (SameText(Modality, "Ct")) return pcmCt;
    return pcmPanoramic;
}

// The way back from ModeOf. GipImageReceived labels an image with it, so an unknown host modality
// that was acquired as panoramic is stored as "Pan", not under the host's text.
const char* ModalityOf(TKodakPanoCephMode Mode)
{
    switch (Mode) {
    case pcmCephalometric: return "Ceph";
    case pcmCt: return "Ct";
    default: return "Pan";
    }
}

}  // namespace

// ---- RVG ----

void TKodakRvgDevice::InitInfo(bool IsFirst)
{
    TKodakRvg::InitInfo(IsFirst);
    // Buttons and modalities are registered on the first call only; a later call would add them a
    // second time.
    if (!IsFirst) return;
    AddButton(*this, "Intra", TKodakImagesModule::kiIntraOral);
    AddSupportedModality("Intra");
}

bool TKodakRvgDevice::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TKodakRvgConfigForm form(static_cast<QWidget*>(ParentWnd));
        return form.Execute(*this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// False means that there was no manager or that the dialog failed with an exception; otherwise the
// dialog's own answer is returned. No exception derived from std::exception reaches the host.
bool TKodakRvgDevice::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    try {
        TKodakRvgAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// ---- Pano/Ceph/CT ----

void TKodakPanoCephCtDevice::InitInfo(bool IsFirst)
{
    TKodakPanoCephCt::InitInfo(IsFirst);
    if (!IsFirst) return;
    AddButton(*this, "Pan", TKodakImagesModule::kiPanoramic);
    AddButton(*this, "Ceph", TKodakImagesModule::kiCephalometric);
    AddButton(*this, "Ct", TKodakImagesModule::kiCt);
    for (const char* modality : {"Pan", "Ceph", "Ct"}) AddSupportedModality(modality);
}

bool TKodakPanoCephCtDevice::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TKodakPanoCephCtCfgForm form(static_cast<QWidget*>(ParentWnd));
        return form.Execute(*this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// Chooses the Trophy or the GIP path by the configured SDK. An error is shown to the user but the
// result is still true; only a missing manager gives false.
bool TKodakPanoCephCtDevice::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    // Set before either path starts, because the image callbacks read the modality from it and
    // hand their images to it.
    AcquisitionMgr = IntfPtr<IAcquisitionMgr>(Manager);
    try {
        if (GetSdkUsed() == ksTrophyAcquisition)
            AcquireThroughTrophy(Manager->GetModality());
        else
            AcquireThroughGip(static_cast<QWidget*>(ParentWnd), Manager->GetModality());
        // Lets events already queued run while the manager is still set; an image they bring can
        // then still reach the host.
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    // Reached after an error as well. A callback that comes later finds no manager and drops its
    // image.
    AcquisitionMgr = nullptr;
    return true;
}

void TKodakPanoCephCtDevice::AcquireThroughGip(QWidget* ParentWnd, const std::string& Modality)
{
    TKodakDriver& driver = TKodakDriver::Shared();
    // The location is set before the unit is started, since starting it is what brings up the SDK.
    driver.SetSdkLocation(GetSdkLocation());
    TKodakPanoCephCtDriver& unit = driver.PanoCephCt();
    // Both handlers capture this device, while the unit outlives the acquisition; TRelease below
    // must therefore take them off before this method is left.
    unit.OnImage = [this](void* Sgip, HGLOBAL Dib, bool&) { GipImageReceived(Sgip, Dib); };
    unit.OnVolumesReady = [this](const TKodakImagesFolders& Folders) { return CtVolumesReady(Folders); };
    // Volumes of an earlier acquisition are not this patient's to take.
    unit.AskImportEarlierVolumes = [](const TKodakImagesFolders&) { return false; };
    // Every way out lets the unit and the SDK go again: the SDK is unloaded after each acquisition.
    struct TRelease {
        TKodakDriver& Driver;
        ~TRelease()
        {
            TKodakPanoCephCtDriver& unit = Driver.PanoCephCt();
            // Stop(pcOpened) closes the unit only from a state beyond pcOpened, that is, while it
            // waits for or handles an image. The handlers go next, and only then is the SDK
            // brought down to unloaded, with the parent window cleared last.
            unit.Stop(pcOpened);
            unit.OnImage = nullptr;
            unit.OnVolumesReady = nullptr;
            unit.AskImportEarlierVolumes = nullptr;
            Driver.StopUntil(kdsUnloaded);
            Driver.SetParentWindow(nullptr);
        }
    } release{driver};
    // The mode decides which settings are copied below, which grab is launched, and the modality
    // GipImageReceived writes.
    unit.Mode = ModeOf(Modality);
    driver.SetParentWindow(ParentWnd);
    switch (unit.Mode) {
    case pcmPanoramic:
        unit.PanoFilterEnabled = GetPanoFilterEnabled();
        unit.PanoContrastMode = static_cast<uint8_t>(GetPanoContrastMode());
        unit.PanoSharpness = GetPanoSharpnessEnabled();
        unit.PanoFilterStrength = GetPanoFilterStrength();
        break;
    case pcmCephalometric:
        unit.CephFilterEnabled = GetCephFilterEnabled();
        unit.CephFilter = static_cast<uint8_t>(GetCephFilterType());
        break;
    case pcmCt:
        // A fresh private folder per acquisition: nothing of another user or run is taken or deleted.
        unit.CtRootFolder = TrophyTempPath("KodakCT");
        // The folder has to be ready before Start: the unit scans it for volumes first and then
        // passes it to the SDK as the place to write.
        PrepareTrophyWorkFolder(unit.CtRootFolder);
        break;
    }
    const IntfPtr<IPersistentValues> patient = PatientOf(*AcquisitionMgr);
    // Without a patient both names are emptied explicitly, because the shared unit would otherwise
    // keep those of the previous acquisition for its caption.
    unit.PatientFirstName = patient ? patient->GetString("PAT_FIRSTNAME", "") : "";
    unit.PatientLastName = patient ? patient->GetString("PAT_LASTNAME", "") : "";
    // Opens the unit if needed and launches the grab. In CT mode the wait for the volumes and
    // their import also happen inside this call, so the handlers and the manager must be in place
    // by now.
    unit.Start(pcWaitingForImages);
}

void TKodakPanoCephCtDevice::AcquireThroughTrophy(const std::string& Modality)
{
    TTrophyAcqDriver& trophy = SharedTrophyAcqDriver();
    trophy.SdkLocation = GetSdkLocation();
    // The shared driver keeps this handler, which captures the device, until TRelease clears it.
    trophy.OnImage = [this](TTrophyAcqDriver*, const std::string& File, const std::string& Data, const TImageInfo& Info) {
        SdkImageReceived(File, Data, Info);
    };
    struct TRelease {
        TTrophyAcqDriver& Driver;
        // Read from the settings when the struct is made, before the acquisition, and applied when
        // it ends, by an exception too.
        uint8_t StopState;
        ~TRelease()
        {
            Driver.SetStopState(StopState);
            Driver.OnImage = nullptr;
        }
    } release{trophy, static_cast<uint8_t>(GetStopState())};
    TAcquireImagesParameters parameters;
    // Only two sensor types are asked for: "Ceph" in any case gives "CEPH", and everything else,
    // "Ct" included, gives "PANO".
    parameters.SensorType = SameText(Modality, "Ceph") ? "CEPH" : "PANO";
    parameters.Study.Id = "ob";
    // With no patient the fields keep their defaults and the acquisition still goes ahead.
    if (const IntfPtr<IPersistentValues> patient = PatientOf(*AcquisitionMgr)) {
        parameters.Patient.Name.Given = patient->GetString("PAT_FIRSTNAME", "");
        parameters.Patient.Name.Family = patient->GetString("PAT_LASTNAME", "");
        parameters.Patient.Id = patient->GetString("PAT_PATIENTLINK", "");
    }
    trophy.AcquireImages(parameters, false);
}

void TKodakPanoCephCtDevice::SdkImageReceived(const std::string& FileName, const std::string& AssociatedData,
                                              const TImageInfo& Info)
{
    if (!AcquisitionMgr) return;
    // The last argument is the modality for the image, decided by the host's request in the same
    // way as the sensor type. An empty result means there is nothing to hand over.
    const std::unique_ptr<TObImageData> image = ProcessedTrophyImage(
        *this, FileName, AssociatedData, Info, SameText(AcquisitionMgr->GetModality(), "Ceph") ? "Ceph" : "Pan");
    if (image) AcquisitionMgr->AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
}

void TKodakPanoCephCtDevice::GipImageReceived(void* SgipImage, HGLOBAL Dib)
{
    if (!AcquisitionMgr) return;
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // An image that cannot be converted is dropped here, before the host hears of it.
    if (!GipImageToImageData(SgipImage, Dib, *image)) return;
    image->GetImageMeta().SetModality(ModalityOf(TKodakDriver::Shared().PanoCephCt().Mode));
    AcquisitionMgr->AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
}

// Called by the unit once volumes are complete. The names returned are the ones the unit then
// deletes from its folder, so a volume may be listed only after its import succeeded.
std::vector<std::string> TKodakPanoCephCtDevice::CtVolumesReady(const TKodakImagesFolders& Folders)
{
    const IntfPtr<IDriver> found = Package() != nullptr ? Package()->FindDriver("KodakCTImageMgr") : IntfPtr<IDriver>();
    if (!found) {
        // The empty list returned below tells the unit that nothing was imported, so it deletes
        // nothing.
        ShowErrorMsg("Kodak CT image manager not found");
        return {};
    }
    // Only what was imported is deleted; the rest stays in the acquisition's folder.
    return static_cast<TKodakCtImageMgr*>(static_cast<TDriver*>(found->GetObject()))
        ->ImportVolumes(AcquisitionMgr.get(), Folders, GetSaveAllCtRecordings());
}

// ---- the imaging program ----

TProcessCommand KodakImagingCommand(const std::string& DatabaseFolder, const TKodakImagingParameters& Parameters)
{
    TProcessCommand command;
    command.Program = "KodakImaging";
    // Each value is joined to its switch as one argument, so a name with a space stays whole. A
    // birth date of 5 March 1980 gives "-B03051980". PatientLink is not passed on.
    command.Arguments = {"-P" + DatabaseFolder, "-N" + Parameters.LastName, "-F" + Parameters.FirstName,
                         "-B" + FormatDateTime("mmddyyyy", Parameters.BirthDate)};
    return command;
}

void TKodakImagingProgramDevice::InitInfo(bool IsFirst)
{
    TKodakImagingDevice::InitInfo(IsFirst);
    if (!IsFirst) return;
    AddButton(*this, "Intra", TKodakImagesModule::kiIntraOral);
    for (const char* modality : {"Intra", "Pan", "Ceph"}) AddSupportedModality(modality);
}

// Launches the program, then alternates between asking whether it runs and looking at its folder.
// A failed launch is shown and skips the wait, yet the result is true; only a missing manager
// gives false.
bool TKodakImagingProgramDevice::Acquire(TObHandle, TObHandle, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    AcquisitionMgr = IntfPtr<IAcquisitionMgr>(Manager);
    TKodakImagingDriver& driver = TKodakImagingDriver::Shared();
    // The driver is one for the process and its handler captures this device, so both the handler
    // and the manager are taken back on every way out.
    struct TTakeBack {
        TKodakImagingProgramDevice& Device;
        TKodakImagingDriver& Driver;
        ~TTakeBack()
        {
            Driver.ImageFileHandler = nullptr;
            Device.AcquisitionMgr = nullptr;
        }
    } takeBack{*this, driver};
    driver.ImageFileHandler = [this](const std::string& FileName) { ImageFileReceived(FileName); };
    try {
        TKodakImagingParameters parameters;
        if (const IntfPtr<IPersistentValues> patient = PatientOf(*Manager)) {
            parameters.PatientLink = patient->GetString("PAT_PATIENTLINK", "");
            parameters.FirstName = patient->GetString("PAT_FIRSTNAME", "");
            parameters.LastName = patient->GetString("PAT_LASTNAME", "");
            parameters.BirthDate = patient->GetDateTime("PAT_DATEOFBIRTH", 0);
        }
        driver.Launch(parameters);
        QCoreApplication::processEvents();
        // A file is handed over only when two looks find it unchanged; this early look takes the
        // first reading for files already there.
        driver.LookForImageFiles();
        TKodakWaitForAcqForm wait;
        wait.WaitWhile([&driver] {
            // Asked before the looks: once it is false the program writes no more, so the two
            // looks below compare finished files. Asked after them, a file written in between
            // would be missed.
            const bool running = driver.Running();
            driver.LookForImageFiles();
            // What the program wrote just before it ended stands still by the next look.
            if (!running) driver.LookForImageFiles();
            return running;
        });
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    return true;
}

void TKodakImagingProgramDevice::ImageFileReceived(const std::string& FileName)
{
    if (!AcquisitionMgr) return;
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    TDPoint remembered{0, 0};
    try {
        // Loaded mainly for the resolution stored in the file, as the processed bitmap replaces
        // the pixels below. A failure only leaves remembered at 0 by 0.
        image->LoadFromFile(FileName);
        remembered = image->GetCore().GetImageRes();
    } catch (const std::exception& e) {
        // The vendor's own formats are for its processing to read.
        LogDevice(std::string("Kodak image file not read directly: ") + e.what(), llInfo);
    }
    HGLOBAL dib = ProcessImageFile(FileName, "", nullptr, nullptr);
    if (dib == nullptr) return;
    // The bitmap handle belongs to this method from here on and is freed at the end, also when
    // loading or handing over throws.
    struct TFreeDib {
        HGLOBAL Dib;
        ~TFreeDib() { GlobalFree(Dib); }
    } freeDib{dib};
    image->LoadFromDibHandle(dib);
    image->GetImageMeta().SetModality(KodakImagingFileModality(FileName, AcquisitionMgr->GetModality()));
    const TDPoint processed = image->GetCore().GetImageRes();
    // Processing can lose the resolution. If either axis is not positive, the file's own value is
    // put back for both: a file at 100 by 100 whose bitmap says 0 by 0 is handed over as 100 by
    // 100.
    if (processed.X <= 0 || processed.Y <= 0) image->GetCore().SetImageRes(remembered);
    AcquisitionMgr->AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
}

}  // namespace orbenta::ObDrvAcqKodak
