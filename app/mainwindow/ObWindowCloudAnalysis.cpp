/*
 * Ties the second-opinion upload queue to the main window in both directions. The constructor
 * makes the queue with this object as its host, hooks its two callbacks and registers it globally,
 * and the destructor undoes that in reverse. The queue asks for connections, clinic and patient
 * through the overrides, which read the window at the moment of the call and keep no copy. A
 * finished result comes back through ImageChanged, which saves the record first and then refreshes
 * what shows it.
 */
#include "app/mainwindow/ObWindowCloudAnalysis.h"

#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {

TObWindowCloudAnalysis::TObWindowCloudAnalysis(TObWindow& Window)
    : window_(Window), manager_(std::make_unique<TSecondOpinionUploadManager>(*this))
{
    manager_->OnImageChanged = [this](TSecondOpinionUploadManager&, TImageToAnalyze&, TPhotoData& Record) {
        ImageChanged(Record);
    };
    manager_->OnError = [this](TSecondOpinionUploadManager&, const std::string& Text) { Report(Text); };
    SetSecondOpinionUploadManager(manager_.get());
}

TObWindowCloudAnalysis::~TObWindowCloudAnalysis()
{
    // Uninstalls only its own queue, so one installed by somebody else since then stays in place.
    if (GetSecondOpinionUploadManager() == manager_.get()) SetSecondOpinionUploadManager(nullptr);
    // A result arriving during the teardown must no longer reach the window. OnError stays hooked,
    // so a late message is still logged.
    manager_->OnImageChanged = nullptr;
    manager_.reset();
}

void TObWindowCloudAnalysis::ApplyLinkSettings(bool Enabled)
{
    // The settings are read first, because both the overlay test and the activation below depend
    // on them.
    manager_->ReloadConfig();
    if (manager_->GetConfig().EnforceShowAnnotations == 1) window_.ShowCloudOverlay();
    manager_->SetActive(Enabled);
}

void TObWindowCloudAnalysis::PatientOpened()
{
    // Value 2 takes effect at each opening of a patient, value 1 already in ApplyLinkSettings,
    // where the link's switch does not matter.
    if (manager_->IsLinkActive() && manager_->GetConfig().EnforceShowAnnotations == 2) window_.ShowCloudOverlay();
}

void TObWindowCloudAnalysis::QueueNewImage(const TPhotoData& Photo, const std::string& PatientSrcID)
{
    if (!manager_->IsAutoAnalyzed(Photo)) return;
    // A failure to queue ends here as a log line, so the caller's storing of the image goes on.
    try {
        manager_->AddImage(Photo.ClinicId, Photo.PatientId, false, false, Photo.VNumber, Photo.ImageId, PatientSrcID);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TObWindowCloudAnalysis::PatientImagesLoaded() { manager_->QueueCurrentPatient(); }

void TObWindowCloudAnalysis::RemovePatient(const std::string& PatientID)
{
    manager_->RemovePatient(window_.CurrentClinic().ClinicID, PatientID);
}

IntfPtr<IO3DbReadConnection> TObWindowCloudAnalysis::ReadConnection()
{
    return StorageOf<IO3DbReadConnection>(window_.Controller());
}

IntfPtr<IO3DbUpdateConnection> TObWindowCloudAnalysis::UpdateConnection()
{
    return StorageOf<IO3DbUpdateConnection>(window_.Controller());
}

int32_t TObWindowCloudAnalysis::OpenClinicId() { return window_.CurrentClinic().ClinicID; }

TPatientData* TObWindowCloudAnalysis::OpenPatient()
{
    // Points at the window's own record, not at a copy; null means that no patient is open.
    return window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr;
}

std::string TObWindowCloudAnalysis::WorkstationName() { return window_.ImageHost().WorkstationName(); }

bool TObWindowCloudAnalysis::CheckIfImageHasChanged(TDbImage2D& Current, TDbImage2D& Stored)
{
    // The qualified name is needed: inside the class the plain name finds this method, which hides
    // the free function.
    return orbenta::CheckIfImageHasChanged(window_.ImageHost(), &Current, &Stored);
}

void TObWindowCloudAnalysis::ImageChanged(TPhotoData& Record)
{
    window_.SaveImageChanges(Record);
    // The image windows have no meta-object of their own: findChildren cannot tell them apart.
    for (QWidget* child : window_.findChildren<QWidget*>()) {
        auto* shown = dynamic_cast<TO3BitmapWindow*>(child);
        // Compared by address: only a window showing this very record object is refreshed, not one
        // holding an equal copy.
        if (shown == nullptr || shown->PhotoData() != &Record) continue;
        shown->LoadSecondOpinionDisplay(true);
        shown->InvalidateImage(false);
    }
    if (TSecondOpinionToolBoxForm* box = SecondOpinionToolBox()) box->UpdateView();
    window_.ImageHost().RefreshThumbnailList();
}

// Worker threads never reach here: the queue reports on the main thread.
void TObWindowCloudAnalysis::Report(const std::string& Text) { LogLink("Sec Op: " + Text, 1); }

}  // namespace orbenta
