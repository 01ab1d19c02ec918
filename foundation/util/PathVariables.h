// Patterns of file and folder names with variable references, as help file names and root
// folders are written.
#pragma once

#include <functional>
#include <string>

namespace orbenta {

// The value of a variable of a pattern; empty for an unknown one.
using TPathVariableResolver = std::function<std::string(const std::string& Name)>;

// "%NAME%" gives the resolver's value ("%%" one "%"); "[...]" keeps its text only when the last
// reference inside it gave a non-empty value. An unfinished reference or group at the end is
// dropped with what it collected; a "]" outside a group is copied.
std::string ExpandPathVariables(const std::string& Text, const TPathVariableResolver& Resolver);

}  // namespace orbenta
