// Binding of the adaptive histogram equalisation library ("libAdaptHistEqualize.so", built in
// platform/imglib), loaded by name from the program's library folders once per process and freed
// at program end. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// Equalises 8-bit pixels in place over RegionsX x RegionsY contextual regions; Clip is a fraction
// 0..1 (higher values give more contrast); Flags 0.
using TAdaptHistEqualize = void (*)(uint8_t* Pixels, int Width, int Height, int Step, int RegionsX, int RegionsY,
                                    double Clip, int Flags);

// The bound entry. Binds on first use: "Cannot load library: libAdaptHistEqualize.so" when the
// file cannot be loaded, "Entry point AdaptHistEqualize is missing in DLL <path>." when it lacks
// the entry (the module is freed again, and the next call tries anew). Logs "Loaded Dll: <path>"
// in the device category when the module loads.
TAdaptHistEqualize BindAdaptHistEqualize();

// Frees the module and looks for it only in Folder from now on (empty: the program's folders
// again). For tests.
void SetAdaptHistEqualizeFolder(const std::string& Folder);

}  // namespace orbenta
