// What the VADAV tests read back from the core's log: the texts of the boxes shown (errors and
// warnings) and the device log's lines.
#pragma once

#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::VatechVadav {

inline std::vector<std::string> VadavBoxTexts(const TCoreTestDouble& Core)
{
    std::vector<std::string> texts;
    for (const auto& call : Core.Logs())
        if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
    return texts;
}

inline std::vector<std::string> VadavDeviceLines(const TCoreTestDouble& Core)
{
    std::vector<std::string> texts;
    for (const auto& call : Core.Logs())
        if (call.Category == lcDevice) texts.push_back(call.Text);
    return texts;
}

}  // namespace orbenta::VatechVadav
