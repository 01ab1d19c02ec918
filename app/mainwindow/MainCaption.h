// The main window's caption: the program, the workstation's caption label, the current clinic
// and the open patient, each as the program settings ask for it.
#pragma once

#include <string>

namespace orbenta {

class TDentistData;
class TPatientData;
struct TProgramSettings;

// "Orbenta", then " - " and CaptionLabel when set; " - " and the clinic's name when
// DisplayDentistName is set and a clinic with an ID above 0 is current; " - " and the patient's
// display text (the Display... settings) when a patient is open and that text is not empty.
std::string MainWindowCaption(const TProgramSettings& Settings, const TDentistData* Clinic,
                              const TPatientData* Patient);

}  // namespace orbenta
