// The language texts of the image tools' forms and dialogs, as Qt shows them.
#pragma once

#include <QString>

#include <cstdint>

#include "foundation/lang/HvxLang.h"

namespace orbenta::tool_texts {

inline QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The short part of a hint text ("short|long").
inline QString ShortHint(int32_t Id) { return LangText(Id).section('|', 0, 0); }

}  // namespace orbenta::tool_texts
