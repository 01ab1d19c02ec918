// The tooth selection of the X-ray input form on the chart's entries, without the window:
// selecting by a text of position codes, and the two texts the form and the modules read back.
// Shown is the list of the dentition the chart shows, Extra its extra image types.
#pragma once

#include <string>

namespace orbenta {

class TTooth;
class TToothList;

// Clears the selection, then selects the entries whose Code (letter case ignored) is one of
// Text's tokens (separated by blanks and tabs): the shown dentition first, then the extra types;
// tokens without an entry are skipped. Returns the entry of the first token found, which becomes
// the current and focused one; nullptr when none was found.
TTooth* SelectTeethByText(TToothList& Shown, TToothList& Extra, const std::string& Text);

// The current entry: Focus when it is selected, else the first selected entry (shown dentition,
// then extra types); nullptr when nothing is selected.
TTooth* CurrentToothEntry(const TToothList& Shown, const TToothList& Extra, TTooth* Focus);

// The lower-cased Code of the first selected extra type; without one the Codes of the selected
// teeth in chart order, joined by one blank. Empty when nothing is selected.
std::string SelectedToothText(const TToothList& Shown, const TToothList& Extra);

// One position for a module: the Code of the first selected tooth as stored, else the lower-cased
// Code of the first selected extra type. False and empty when nothing is selected.
bool SelectedToothForModule(const TToothList& Shown, const TToothList& Extra, std::string& Teeth);

}  // namespace orbenta
