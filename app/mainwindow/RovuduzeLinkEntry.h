// The osteoporosis analysis of the outside-program links, run for the active image window's image
// of the open patient: the link form with the main window as its host, the result picture stored
// as a new image of the patient.
#pragma once

#include <functional>
#include <optional>

#include "links/programs/ExtensionRunner.h"

namespace orbenta {

class TObWindow;

// StoredJpeg gives the active window's stored image as JPEG (none after a shown error). Failures
// pass on to the caller, which shows them.
void RunRovuduzeLinkEntry(TObWindow& Window, const std::function<std::optional<TLinkImage>()>& StoredJpeg);

}  // namespace orbenta
