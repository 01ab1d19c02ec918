// The vendor bridge: a library of ours built against the maker's DSD engine, which exists only for
// Windows. When there is one it lies in the installation's vendor folder of the DSD SDK
// ("lib/orbenta/vendor/dsd/DsdBridge.so"), is loaded by its full path the first time a control is
// wanted (never through a search path), and makes the maker's controls (DsdOcx.h), which our
// engine drives. A factory installed in the library (the tests' scripted controls) is asked
// before the bridge.
//
// The bridge exports one function, DsdBridgeEngine, that hands out its maker; the maker lives
// as long as the bridge, which stays loaded until this library is unloaded. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensDigora/DsdControl.h"
#include "plugins/xray_modules/MxSensDigora/DsdOcx.h"

namespace orbenta::MxSensDigora {

class IDsdBridgeEngine {
public:
    virtual std::unique_ptr<IDsdOcx> MakeOcx(TObHandle Parent, IDsdOcxEvents& Events) = 0;

protected:
    ~IDsdBridgeEngine() = default;
};

inline constexpr const char* DsdBridgeFileName = "DsdBridge.so";
// The SDK's folder name under the installation's vendor folder (lib/orbenta/vendor/dsd), shared
// with the Digora driver package.
inline constexpr const char* DsdSdkName = "dsd";
inline constexpr const char* DsdBridgeEntryName = "DsdBridgeEngine";
using TDsdBridgeEntry = IDsdBridgeEngine* (*)();

// The vendor folder the bridge is looked for in: the module's (ModuleVendorFolder(DsdSdkName))
// unless a library that lies elsewhere in the installation names the same folder here before
// the first control is wanted.
void SetDsdBridgeFolder(const std::string& Folder);
std::string DsdBridgeFolder();
// The full path of the bridge when its file is there, else empty.
std::string DsdBridgeFile();
// The bridge's engine, loading the bridge once; nullptr without one (a bridge that does not load
// is logged once).
IDsdBridgeEngine* DsdBridgeEngine();
// Why DsdBridgeEngine gave none, for the user: the bridge by its full path on this computer,
// missing or not loadable, and the reason. Empty while it gave one or was not asked.
std::string DsdBridgeProblem();

}  // namespace orbenta::MxSensDigora
