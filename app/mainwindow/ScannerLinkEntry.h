// The Shining 3D scanner entries of the outside-program links, run for the window's open patient:
// the patient folder, clinic and patient data come from the window, the status view switches to
// the CT page first and the CT and 3D recordings are refreshed afterwards.
#pragma once

#include <string>

namespace orbenta {

class TObWindow;

// Parameters "existing_case" lets the user choose a case, anything else makes a new one. Failures
// pass on to the caller, which shows them.
void RunShining3DLinkEntry(TObWindow& Window, const std::string& Parameters);

}  // namespace orbenta
