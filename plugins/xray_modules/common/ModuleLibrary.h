// The four exports of an X-ray module library and its build tag, written once: a module library
// places OB_MX_MODULE_LIBRARY(<its module class>, <its language sections>...) in one source.
//
//   GetMxInterfaceVersion  15
//   InitObDLL              binds the library to the host (PluginHost.h) with "glob" and the
//                          vendor's sections
//   CreateModule           a new module of the class for the host, with one reference for the
//                          caller
//   ExitObDLL              disposes of every module still alive (their devices closed, their
//                          locks released), then unbinds and stops the image work's helper
//                          threads; nothing escapes it
#pragma once

#include <string>
#include <vector>

#include "acquisition/interfaces/MxExport.h"
#include "acquisition/interfaces/MxIntf.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxModuleBase {

// InitPluginHost with "glob" followed by VendorSections.
void InitModuleLibrary(TObHandle AppHandle, IConfigLink* Link, const std::vector<std::string>& VendorSections);
// DisposeAllModules, then ReleaseDrivers when given (what the library's modules share and the
// library frees itself), then DonePluginHost and StopRowBandHelpers; never throws.
void ExitModuleLibrary(void (*ReleaseDrivers)() = nullptr) noexcept;
// Module with one reference for the caller.
IXRayModule* HandOut(TXRayModule* Module);

}  // namespace orbenta::MxModuleBase

#define OB_MX_MODULE_LIBRARY(ModuleClass, ...) OB_MX_MODULE_LIBRARY_RELEASING(ModuleClass, nullptr, __VA_ARGS__)

// As OB_MX_MODULE_LIBRARY; ExitObDLL calls ReleaseDrivers (a void function) once the modules are gone.
#define OB_MX_MODULE_LIBRARY_RELEASING(ModuleClass, ReleaseDrivers, ...)                             \
    OB_DEFINE_PLUGIN_BUILD_TAG()                                                                     \
    OB_PLUGIN_EXPORT int32_t GetMxInterfaceVersion() { return orbenta::MxInterfaceVersion; }         \
    OB_PLUGIN_EXPORT void InitObDLL(orbenta::TObHandle AppHandle, orbenta::IConfigLink* Link)        \
    {                                                                                                \
        orbenta::MxModuleBase::InitModuleLibrary(AppHandle, Link, {__VA_ARGS__});                    \
    }                                                                                                \
    OB_PLUGIN_EXPORT void CreateModule(orbenta::IXRayModule*& Module, orbenta::IMxXRayModuleManager* Host) \
    {                                                                                                \
        Module = orbenta::MxModuleBase::HandOut(new ModuleClass(Host));                              \
    }                                                                                                \
    OB_PLUGIN_EXPORT void ExitObDLL() { orbenta::MxModuleBase::ExitModuleLibrary(ReleaseDrivers); }
