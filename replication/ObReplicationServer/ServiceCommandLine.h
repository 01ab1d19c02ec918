// The command line of the replication service: "--instance <name>" (also "--instance=<name>"),
// or the older switch "/s<name>" ("-s<name>"), names the instance; none, or "/s" alone, is the
// default instance.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EServiceCommandLine, Exception);

struct TServiceCommandLine {
    // Empty for the default instance; as given, not yet checked (IsValidInstanceName).
    std::string InstanceName;
};

// Surrounding double quotes of a "/s" name are removed. Raises EServiceCommandLine "Unknown
// argument '%s'" for anything else, and "Option --instance needs a name" when its value is
// missing.
TServiceCommandLine ParseServiceCommandLine(const std::vector<std::string>& arguments);

}  // namespace orbenta
