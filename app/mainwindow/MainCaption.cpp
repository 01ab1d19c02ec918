/*
 * Builds the caption from left to right, each optional part bringing its own " - ", so a part left
 * out leaves no stray separator: label "Room 2" alone gives "Orbenta - Room 2".
 */
#include "app/mainwindow/MainCaption.h"

#include "foundation/settings/ProgramSettings.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"

namespace orbenta {

std::string MainWindowCaption(const TProgramSettings& Settings, const TDentistData* Clinic,
                              const TPatientData* Patient)
{
    std::string text = "Orbenta";
    if (!Settings.CaptionLabel.empty()) text += " - " + Settings.CaptionLabel;
    if (Settings.DisplayDentistName && Clinic != nullptr && Clinic->ClinicID > 0) text += " - " + Clinic->ClinicName;
    if (Patient != nullptr && !Patient->PatientID.empty()) {
        const std::string patient =
            Patient->GetDescription(Settings.DisplayPatientID, Settings.DisplaySofiNum, Settings.DisplayPatientName,
                                    Settings.DisplayOrderNum, Settings.DisplayBirthDate);
        // The text can be empty although a patient is open, depending on the display settings.
        if (!patient.empty()) text += " - " + patient;
    }
    return text;
}

}  // namespace orbenta
