#include "plugins/xray_modules/common/ModuleLibrary.h"

#include "platform/rtl/ParallelRows.h"

namespace orbenta::MxModuleBase {

void InitModuleLibrary(TObHandle AppHandle, IConfigLink* Link, const std::vector<std::string>& VendorSections)
{
    std::vector<std::string> sections{"glob"};
    sections.insert(sections.end(), VendorSections.begin(), VendorSections.end());
    InitPluginHost(AppHandle, Link, sections);
}

void ExitModuleLibrary(void (*ReleaseDrivers)()) noexcept
{
    try {
        DisposeAllModules();
    } catch (...) {
        // The library goes either way; the host ignores what happens on the way out.
    }
    try {
        if (ReleaseDrivers != nullptr) ReleaseDrivers();
    } catch (...) {
    }
    try {
        DonePluginHost();
    } catch (...) {
    }
    // The library's own copy of the image code must leave no thread behind in the unloaded code.
    try {
        StopRowBandHelpers();
    } catch (...) {
    }
}

IXRayModule* HandOut(TXRayModule* Module)
{
    Module->_AddRef();
    return Module;
}

}  // namespace orbenta::MxModuleBase
