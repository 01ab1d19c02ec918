// The main window's side of the AI inference link: it configures and switches the program's upload
// manager with the link settings, hands it the images shown in image windows, stops the work of a
// patient being closed, exports the images it sends, and redraws the windows of an image whose
// outcome arrived. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cloud/inference/RovuduzeInferenceUploadManager.h"

namespace orbenta {

class TObWindow;
class TPhotoData;

class TObWindowInference : public IRovuduzeInferenceHost {
public:
    // Installs the inference overlay of the image windows and makes the program's manager.
    explicit TObWindowInference(TObWindow& Window);
    // Switches the link off: no thread outlives the window.
    ~TObWindowInference() override;

    // Reloads the settings, takes their class colours, switches the overlay on when the settings
    // ask for it at every apply, and switches the link on or off. Activation errors propagate.
    void ApplyLinkSettings(bool Enabled);
    // An image put into an image window; queued unless a status view shows.
    void ImageShown(const TPhotoData& Photo);
    void PatientOpened();
    void PatientClosing();

    // ---- IRovuduzeInferenceHost ----
    bool OpenPatient(int32_t& ClinicId, std::string& PatientId, std::string& PatientLinkId) override;
    TPhotoData* FindOpenPhoto(const std::string& ImageId) override;
    std::string LoadExportJpeg(int32_t ClinicId, const std::string& PatientId, const std::string& PatientLinkId,
                               const std::string& ImageId, bool Filtered) override;

private:
    void ResultArrived(TPhotoData& Record);

    TObWindow& window_;
    TRovuduzeInferenceUploadManager& manager_;
};

}  // namespace orbenta
