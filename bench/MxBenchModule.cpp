// An X-ray module library as the module-info cache meets it at start: a file in the module
// folder with its description note. The benchmark never loads it.
#include <cstddef>
#include <cstdint>

#include "platform/win/PluginNote.h"

OB_PLUGIN_NOTE("BenchModule", "Module of the start benchmark", "15.0.0")
