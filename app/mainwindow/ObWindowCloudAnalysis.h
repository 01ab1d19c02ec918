// The main window's part of the cloud analysis: it makes the program's one upload queue, gives
// it the open storage, clinic and patient, installs it for the image windows' tool box, switches
// it with the link settings, and stores and shows each result the queue hands back for the open
// patient. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "cloud/secondopinion/SoUploadManager.h"

namespace orbenta {

class TObWindow;
class TPhotoData;

class TObWindowCloudAnalysis : public ISoUploadHost {
public:
    // Makes the queue (inactive) and installs it.
    explicit TObWindowCloudAnalysis(TObWindow& Window);
    // Deactivates and uninstalls it.
    ~TObWindowCloudAnalysis() override;

    TSecondOpinionUploadManager& Manager() { return *manager_; }
    // The link settings were applied: the settings are read again (EnforceShowAnnotations 1
    // switches the findings' overlay on) and the link follows its switch.
    void ApplyLinkSettings(bool Enabled);
    // A patient was opened: with the link on and EnforceShowAnnotations 2 the overlay shows.
    void PatientOpened();
    // A new image of the open patient was stored: queued when it is analysed automatically.
    void QueueNewImage(const TPhotoData& Photo, const std::string& PatientSrcID);
    // The open patient's thumbnails were loaded.
    void PatientImagesLoaded();
    // The patient of the current clinic is being deleted.
    void RemovePatient(const std::string& PatientID);

    // ---- ISoUploadHost ----
    IntfPtr<IO3DbReadConnection> ReadConnection() override;
    IntfPtr<IO3DbUpdateConnection> UpdateConnection() override;
    int32_t OpenClinicId() override;
    TPatientData* OpenPatient() override;
    std::string WorkstationName() override;
    bool CheckIfImageHasChanged(TDbImage2D& Current, TDbImage2D& Stored) override;

private:
    void ImageChanged(TPhotoData& Record);
    void Report(const std::string& Text);

    TObWindow& window_;
    std::unique_ptr<TSecondOpinionUploadManager> manager_;
};

}  // namespace orbenta
