// The system folders of the settings (common data, user data, user configuration) moved into a
// temporary folder for the time of a test.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/tests/TestSupport.h"

namespace orbenta::testing_support {

class TSettingsFolders {
public:
    TSettingsFolders()
        : root_("settings"),
          common_("ORBENTA_COMMON_DATA", root_.PathOf("common")),
          data_("XDG_DATA_HOME", root_.PathOf("data")),
          config_("XDG_CONFIG_HOME", root_.PathOf("config"))
    {
    }

    std::string Path(const std::string& name) const { return root_.PathOf(name); }
    // Where the local settings of the settings name "O3" lie.
    std::string CommonDir() const { return root_.PathOf("common/O3"); }
    std::string UserDir() const { return root_.PathOf("data/Orbenta/O3"); }
    std::string RoamingDir() const { return root_.PathOf("config/Orbenta/O3"); }

private:
    TTempFolder root_;
    TScopedEnv common_;
    TScopedEnv data_;
    TScopedEnv config_;
};

}  // namespace orbenta::testing_support
