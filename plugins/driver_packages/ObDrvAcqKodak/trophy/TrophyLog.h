// The device log of the Trophy binding.
#pragma once

#include <string>

#include "foundation/util/LogCategories.h"

namespace orbenta::ObDrvAcqKodak {

inline void TrophyLog(const std::string& Text) { LogDevice(Text, llInfo); }

}  // namespace orbenta::ObDrvAcqKodak
