// The binding of a plug-in library (an X-ray module or a CT driver) to the program that loaded
// it. The library runs its own copy of the foundation (language manager, log functions, message
// dialogs, tooth numbering, settings manager); InitPluginHost binds that copy to the host once:
// it keeps the configuration link and its optional patient, store and rights interfaces, takes
// the host's language, registers the library's language sections, forwards log lines, progress
// and hints to the link, uses the host's settings manager and builds the library's
// tooth-numbering tables. DonePluginHost undoes it.
//
// Process-wide state of the library; main thread only.
#pragma once

#include <string>
#include <vector>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta::MxModuleBase {

// Binds the library once (later calls change nothing). Link may be nullptr: the library then
// speaks English and logs nowhere. Sections are the language sections of the library's own
// resources, "glob" first.
void InitPluginHost(TObHandle AppHandle, IConfigLink* Link, const std::vector<std::string>& Sections);
// Releases what InitPluginHost took; the library is unbound afterwards.
void DonePluginHost();

// The link kept by InitPluginHost; nullptr while unbound or without one.
IConfigLink* PluginLink();
// The link's optional interfaces (the open patient's folder, its identifier in a linked program,
// the image store's folder, rights and rescans); nullptr when the host lacks one.
IConfigLink2* PluginLink2();
IConfigLink3* PluginLink3();
IConfigLink4* PluginLink4();
IConfigLink5* PluginLink5();
// The window the library's own windows belong to: the host's application window handed to
// InitPluginHost, replaced by the link's answer whenever a module opens or shows a dialog.
TObHandle PluginAppHandle();
void SetPluginAppHandle(TObHandle Handle);

// The full path of the library this code is linked into (the test program's in a test).
std::string ModuleLibraryPath();
// The module's own settings file: "<config>/modules/<library name without extension>.ini" in the
// user's configuration folder, never beside the library (an installation is read-only).
std::string ModuleIniFileName();
// The folder a module's vendor libraries of the SDK Sdk are loaded from by full path:
// "vendor/<Sdk>" in the folder of the module libraries, lib/orbenta/vendor/<Sdk> of an
// installation, where every module and package that uses the SDK finds it. Nothing edits the
// search path.
std::string ModuleVendorFolder(const std::string& Sdk);

}  // namespace orbenta::MxModuleBase
