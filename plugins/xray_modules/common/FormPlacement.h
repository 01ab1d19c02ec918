// Where a module's windows open: each keeps its placement in the user's ini that the host's link
// names (nothing is kept without one). Main thread only.
#pragma once

#include <cstdint>

class QWidget;

namespace orbenta::MxModuleBase {

// Gives Form its stored placement (its current size and the alignment without one).
void RestoreModuleFormPlacement(QWidget& Form, int32_t HAlign, int32_t VAlign);
// Keeps Form's placement; a failure to write is not the window's concern and is only logged.
void StoreModuleFormPlacement(const QWidget& Form);

}  // namespace orbenta::MxModuleBase
