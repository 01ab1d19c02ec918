/*
 * Three acquisition routes are joined to the host here: an external program that is handed the
 * patient, and two scanner or sensor windows. The program route copies its stored settings into an
 * SDK object, runs it, and receives results through two callbacks, which pass images and CT files
 * on to the acquisition manager. The other routes open a modal form that gets the driver itself
 * and the manager and does the work. Configure writes to the same driver settings that the program
 * route reads afresh on each Acquire. Standard exceptions thrown during an acquisition are shown
 * to the user and become a false result.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/VatechDrivers.h"

#include <QWidget>

#include <filesystem>
#include <sys/stat.h>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/records/PatientValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqVatech/VatechDeviceCfgDlg.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavDialogs.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspDialogs.h"

namespace orbenta::ObDrvAcqVatech {

using namespace ObDrvAcqBase;

// Serves ImageFound as the last resort for images that carry no pixel size of their own. Names are
// compared without regard to case.
double VatechDefaultPixelSize(const TVatechAcqSettings& Settings, const std::string& Modality)
{
    if (SameText(Modality, "Ceph")) return Settings.Modalities[vmCeph].DefPixSz;
    if (SameText(Modality, "Pan") || SameText(Modality, "Tmj") || SameText(Modality, "Tomo"))
        return Settings.Modalities[vmPan].DefPixSz;
    return Settings.Modalities[vmIntra].DefPixSz;
}

// ---- the acquisition program ----

void TVatechDeviceDriver::InitInfo(bool IsFirst)
{
    // Modalities are registered on the first call alone, so later calls do not add them again.
    if (!IsFirst) return;
    for (const char* modality : {"Intra", "Pan", "Ceph"}) AddSupportedModality(modality);
}

bool TVatechDeviceDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    TVatechDeviceCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
    return dialog.Execute(GetDriverSettings().get());
}

bool TVatechDeviceDriver::Acquire(TObHandle, TObHandle, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    try {
        // Declared before the SDK object, so it outlives the image callback, which holds it by
        // reference.
        TVatechAcqSettings settings;
        settings.Load(GetDriverSettings().get());
        TVatechAcqSdk sdk;
        sdk.ExeFn = settings.ExeFn;
        sdk.ImageFn = settings.ImageFn;
        sdk.CtPath = settings.CtPath;
        sdk.PatStorageMode = settings.PatStorageMode;
        sdk.Ini = settings.Ini;
        sdk.Registry = settings.Registry;
        sdk.OnImage = [&](const std::string& Image, const std::string& Tag) { ImageFound(*Manager, settings, Image, Tag); };
        sdk.OnCtFolder = [&](const std::string&, const std::vector<std::string>& Files) { CtFilesFound(*Manager, Files); };
        TVatechSdkAcqParameters parameters;
        const std::string modality = Manager->GetModality();
        // The order must match the modality indexes, because m picks both the name and the
        // settings entry. A modality that matches none of the four, such as "Tmj", leaves the
        // command parameters as they were constructed.
        static const char* const names[vmCount] = {"Intra", "Pan", "Ceph", "Tomo"};
        for (int m = 0; m < vmCount; ++m)
            if (SameText(modality, names[m])) parameters.CmdParameters = settings.Modalities[m].CmdParameters;
        sdk.HostToBack = true;
        // Without a patient the program is still run, with the patient fields left at their
        // initial values.
        if (IntfPtr<IPersistentValues> values = Manager->GetPatient()) {
            pv::TPatient patient;
            patient.SetValues(values.get(), false);
            // The number the practice uses; the database key only where there is none.
            parameters.ChartNo = !patient.GetPatientLink().empty() ? patient.GetPatientLink() : patient.GetPatientID();
            parameters.FirstName = patient.GetFirstName();
            parameters.LastName = patient.GetLastName();
            // The program gets 1 for "v" or "f" in either case and 0 for anything else, so an
            // empty gender also becomes 0.
            parameters.Gender = SameText(patient.GetGender(), "v") || SameText(patient.GetGender(), "f") ? 1 : 0;
            parameters.BirthDate = patient.GetDateOfBirth();
        }
        sdk.Run(parameters);
        // True says that the run ended without an exception, not that an image was delivered.
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

// Settles the pixel size before handing the image over, trying in turn the loaded image, the DICOM
// data of the file, the tag file and the configured default.
void TVatechDeviceDriver::ImageFound(IAcquisitionMgr& Manager, const TVatechAcqSettings& Settings,
                                     const std::string& ImageFile, const std::string& TagFile)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    LogDevice("Loading image from file: " + ImageFile, llInfo);
    image->LoadFromFile(ImageFile);
    TImageDataCore& core = image->GetCore();
    TDPoint size = core.GetImageRes();
    // The size counts as missing only when both axes are 0. With 0 by 0 loaded, no DICOM size and
    // 0.1 by 0.1 in the tag file, the image gets 0.1 by 0.1 and the default below is skipped.
    if (size.X == 0 && size.Y == 0) {
        double x = 0, y = 0;
        if (!ReadDicomPixelSizeFromFile(ImageFile, x, y) && !TagFile.empty()) ReadPixelSizeFromTagFile(TagFile, x, y);
        core.SetImageRes(x, y);
        // Read back from the image, so the next test sees what was actually stored.
        size = core.GetImageRes();
    }
    if (size.X == 0 && size.Y == 0) {
        const double fallback = VatechDefaultPixelSize(Settings, Manager.GetModality());
        core.SetImageRes(fallback, fallback);
    }
    Manager.AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
}

void TVatechDeviceDriver::CtFilesFound(IAcquisitionMgr& Manager, const std::vector<std::string>& Files)
{
    const IntfPtr<IAcquisitionMgr3D> manager = Supports<IAcquisitionMgr3D>(static_cast<IInterface*>(&Manager));
    // Checked ahead of the empty list, so a manager without 3D support raises this even when there
    // are no files.
    if (!manager) throw Exception("Acquisition manager does not support receiving 3D images");
    if (Files.empty()) return;
    struct stat st {};
    // The first file's modification time stands for the whole set; if it cannot be read, the time
    // is 0.
    const TDateTime time = ::stat(Files.front().c_str(), &st) == 0 ? UnixToDateTime(st.st_mtime) : 0;
    manager->Add3DImages(static_cast<IImageAcquireDriver*>(this), "EwooCT", Files, time);
}

// ---- the VSP scanner ----

void TImageAcquireDriverVsp::InitInfo(bool IsFirst)
{
    // The base class sees every call, while the modality is added on the first one only.
    TImageAcquireDriver::InitInfo(IsFirst);
    if (IsFirst) AddSupportedModality("Intra");
}

bool TImageAcquireDriverVsp::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        VatechVsp::TVatechVspDeviceCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TImageAcquireDriverVsp::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    LogDevice("Creating VSP Scanner acquisition window...", llTrace);
    try {
        VatechVsp::TVspScannerAcqForm form(static_cast<QWidget*>(ParentWnd));
        // The form reports whether the acquisition succeeded, and its answer is returned
        // unchanged.
        return form.Execute(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

// ---- the VADAV sensors ----

void TImageAcquireDriverVadavBase::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    if (IsFirst) AddSupportedModality("Intra");
}

bool TImageAcquireDriverVadavBase::Configure(TObHandle, TObHandle ParentWnd)
{
    // Covers the dialog's construction as well as its run, so a failure in either shows a message
    // and counts as not configured.
    try {
        VatechVadav::TVatechVadavDeviceCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TImageAcquireDriverVadavBase::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    LogDevice("Creating Vadav sensor acquisition window...", llTrace);
    try {
        // The form lives on the stack and is destroyed before Acquire returns, also when Execute
        // throws.
        VatechVadav::TVadavSensorAcqForm form(static_cast<QWidget*>(ParentWnd));
        return form.Execute(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqVatech
