// Values of the whole process that the program and every plug-in library must see alike, although
// each links its own hidden copy of the lower layers: they live in the boundary library, of which a
// process has one. A slot holds what was put there, type-erased; the header that names a slot says
// its type. Only code of the program itself (and of its tests) sets a slot, so that what a slot
// holds never outlives the library whose code would free it. Main thread only.
#pragma once

#include <memory>

#include "acquisition/interfaces/MxExport.h"

namespace orbenta {

// What slot Name holds; empty until it is set.
OB_MX_API std::shared_ptr<void> ProcessSlot(const char* Name);
OB_MX_API void SetProcessSlot(const char* Name, std::shared_ptr<void> Value);

}  // namespace orbenta
