// The two questions a practice program's patient data may raise when it differs from the stored
// patient's: "Update patient record" (the open patient's fields beside the link's) and "Field
// difference" (a notes or diagnosis text). Both are modal, centred on the screen, and show the
// texts as plain text.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

class QWidget;

namespace orbenta {

class TPatientData;

// True when the user takes the new fields ("Use new fields"); New then holds the new social
// security number as edited (when the link did not fix it) and the new birth date as typed (an
// empty or unreadable text gives none). Forms show and read the birth dates.
bool RunUpdatePatientDialog(QWidget* Owner, const TPatientData& Current, TPatientData& New,
                            const TFormatSettings& Forms);

// True when the user takes the new text ("Use new fields"); Label names the field in the caption.
bool RunFieldDifferenceDialog(QWidget* Owner, const std::string& Label, const std::vector<std::string>& CurrentLines,
                              const std::vector<std::string>& NewLines);

}  // namespace orbenta
