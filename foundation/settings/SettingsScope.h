// The scope of a setting: which user, computer, terminal-server client and location it is
// qualified by. An empty text means the setting is not qualified by that part.
#pragma once

#include <string>

namespace orbenta {

struct TSettingsScope {
    std::string UserName;
    std::string ComputerName;
    std::string ClientName;
    std::string LocationID;
};

}  // namespace orbenta
