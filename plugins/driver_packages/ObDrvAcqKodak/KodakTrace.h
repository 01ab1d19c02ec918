// The library's device log lines and the SDK's 32-bit Boolean.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/util/LogCategories.h"

namespace orbenta::ObDrvAcqKodak {

inline void KodakTrace(const std::string& Text) { LogDevice(Text, llInfo); }

// All bits set for true.
inline int32_t SdkBoolean(bool Value) { return Value ? -1 : 0; }

}  // namespace orbenta::ObDrvAcqKodak
