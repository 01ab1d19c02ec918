/*
 * Ties one main window to the shared upload manager from construction to destruction: this object
 * registers itself as host and as receiver of results, and withdraws both at the end. The window
 * reports inward when settings are applied, an image is shown or a patient opens or closes. The
 * manager calls back outward to learn which patient is open, to find a record and to fetch its
 * JPEG bytes. These answers come from the patient open at that moment, so asking for an image that
 * is no longer open gives null or an exception.
 */
#include "app/mainwindow/ObWindowInference.h"

#include <QStackedWidget>

#include <vector>

#include "app/export/ImportExportImageUtils.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/ObWindow.h"
#include "cloud/inference/RovuduzeInferenceDisplay.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

TObWindowInference::TObWindowInference(TObWindow& Window)
    : window_(Window), manager_(*GetRovuduzeInferenceUploadManager(true))
{
    InstallRovuduzeInferenceDisplay();
    manager_.SetHost(this);
    manager_.OnResult = [this](TRovuduzeInferenceUploadManager&, TPhotoData& Record) { ResultArrived(Record); };
}

TObWindowInference::~TObWindowInference()
{
    // Switched off first, while host and callback are still in place; both point at this object
    // and must be gone before it is.
    manager_.SetActive(false);
    manager_.OnResult = nullptr;
    manager_.SetHost(nullptr);
}

void TObWindowInference::ApplyLinkSettings(bool Enabled)
{
    manager_.ReloadConfig();
    const TRovuduzeInferenceCfg& cfg = manager_.Cfg();
    GetRovuduzeInferenceDisplayCfg().SetClassColors(static_cast<uint32_t>(cfg.SecLesColor),
                                                    static_cast<uint32_t>(cfg.EnamelColor),
                                                    static_cast<uint32_t>(cfg.DentineColor));
    // Value 1 shows the overlay here even when Enabled is false. Value 2 waits for PatientOpened,
    // which also wants an active manager.
    if (cfg.EnforceShowAnnotations == 1) window_.ShowInferenceOverlay();
    if (manager_.IsActive() != Enabled) manager_.SetActive(Enabled);
}

void TObWindowInference::ImageShown(const TPhotoData& Photo)
{
    // A status view shows its images without an image window of their own.
    if (window_.MainNotebook() != nullptr && IsStatusPage(window_.MainNotebook()->currentIndex())) return;
    manager_.AddImageIfAuto(Photo);
}

void TObWindowInference::PatientOpened()
{
    if (manager_.IsActive() && manager_.Cfg().EnforceShowAnnotations == 2) window_.ShowInferenceOverlay();
}

void TObWindowInference::PatientClosing()
{
    // Has to run before the window lets go of the patient, because both IDs are read from it.
    if (window_.IsPatientOpen()) manager_.RemovePatient(window_.CurrentClinic().ClinicID, window_.CurrentPatient().PatientID);
}

bool TObWindowInference::OpenPatient(int32_t& ClinicId, std::string& PatientId, std::string& PatientLinkId)
{
    // On false the three output parameters stay as the caller passed them.
    if (!window_.IsPatientOpen()) return false;
    ClinicId = window_.CurrentClinic().ClinicID;
    PatientId = window_.CurrentPatient().PatientID;
    PatientLinkId = window_.CurrentPatient().PatientSrcID;
    return true;
}

TPhotoData* TObWindowInference::FindOpenPhoto(const std::string& ImageId)
{
    if (!window_.IsPatientOpen()) return nullptr;
    const TDbPhotoItems& photos = window_.CurrentPatient().Photos;
    int index = -1;
    return photos.Find(ImageId, index) ? photos.GetPhotoData(index) : nullptr;
}

std::string TObWindowInference::LoadExportJpeg(int32_t ClinicId, const std::string& PatientId, const std::string&,
                                               const std::string& ImageId, bool Filtered)
{
    TPhotoData* open = FindOpenPhoto(ImageId);
    // The photo was found by image ID alone, so clinic and patient are compared as well. The null
    // test comes first: a found photo proves that a patient is open.
    if (open == nullptr || ClinicId != window_.CurrentClinic().ClinicID || PatientId != window_.CurrentPatient().PatientID)
        throw Exception("The image is no longer open");
    // The export reads the record's display settings: a copy, so that nothing it does reaches the
    // shown entry.
    const std::unique_ptr<TPhotoData> photo = TPhotoData::Clone(*open, false);
    // The identifying fields are set by hand, so the copy names the same stored image and version
    // whatever the clone carried over.
    photo->ClinicId = open->ClinicId;
    photo->PatientId = open->PatientId;
    photo->ImageId = open->ImageId;
    photo->VNumber = open->VNumber;
    TExportImageParams params;
    TExportImageOptions options;
    if (Filtered) options.Include(TExportImageOption::eioFiltered);
    params.Init(&window_.CurrentClinic(), photo.get(), TImageToExportImageType::eftJpeg, options,
                &window_.CurrentPatient());
    const TExportImageData data = window_.ExportUtils().LoadExportImage(params);
    if (data.Data == nullptr) throw Exception("The image could not be loaded");
    // The length is given explicitly because JPEG data contains zero bytes. The string is a copy,
    // so the block can be freed afterwards.
    std::string bytes(static_cast<const char*>(GlobalLock(data.Data)), data.Size);
    GlobalUnlock(data.Data);
    GlobalFree(data.Data);
    return bytes;
}

void TObWindowInference::ResultArrived(TPhotoData& Record)
{
    // The compare area's windows and those of the single-image pages.
    std::vector<TO3BitmapWindow*> windows;
    if (window_.CompareArea() != nullptr) windows = window_.CompareArea()->Windows();
    for (int32_t mode = 0; window_.MainNotebook() != nullptr && mode < window_.MainNotebook()->count(); ++mode)
        if (TO3BitmapWindow* page = window_.ImagePages().ImageWindow(mode)) windows.push_back(page);
    for (TO3BitmapWindow* shown : windows) {
        // Compared by address. There is no break after a match, since several windows may show the
        // same record.
        if (shown->PhotoData() != &Record) continue;
        shown->ClearInferenceDisplay();
        shown->RebuildPaintBuffer(TO3BitmapWindow::RebuildAll);
        shown->update();
    }
    if (window_.PhotoList() != nullptr) window_.PhotoList()->update();
}

}  // namespace orbenta
