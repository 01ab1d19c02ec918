// The saved compare views of a patient: saving the shown layout under a name (letter case does
// not tell names apart) and deleting a view, with the patient's current saved view kept in step.
#pragma once

#include <cstdint>
#include <string>

#include "model/records/PatientData.h"

namespace orbenta {

// What saving a layout under a name did.
struct TSavedViewSave {
    int32_t Index = -1;    // the view that holds the layout now; -1 for a name of blanks only
    bool Added = false;    // a new view was appended
    bool Changed = false;  // the view's layout differs from what it held (always for a new one)
};

// The view named Name takes Layout, or a new view of that name is appended and becomes the
// current one. A name of blanks only saves nothing.
TSavedViewSave SaveViewAs(TPatientData& Patient, const std::string& Name, const TImgViewRecord& Layout);

// Removes the view named Name and returns the index it had (-1 when no view has that name). The
// current index follows its view when a view before it goes; one beyond the views left becomes
// the last one (-1 when none is left).
int32_t DeleteSavedView(TPatientData& Patient, const std::string& Name);

}  // namespace orbenta
