// The binding of a driver package library to the program that created its package. The library
// runs its own copy of the foundation: its language manager takes the host's language, and its
// application base core hands message boxes, log lines, progress and hints to the host's
// interfaces. One package per library; main thread only.
#pragma once

#include "acquisition/interfaces/AppIntfForDriverPackages.h"

namespace orbenta::ObDrvAcqBase {

// Keeps AppIntf, installs the library's base core with the host's log, hint and progress
// interfaces, registers the language section "glob" and sets the host's language (the manager
// stays inactive until ActivatePackageLanguage). Raises what the language manager raises.
void BindPackageHost(IAppIntfForDriverPackages* AppIntf);
// Loads the strings of every registered section in the host's language.
void ActivatePackageLanguage();
// Registers one more language section of the library's resources (before activation).
void AddPackageLanguageSection(const std::string& Section);
// Forgets the host interface and frees the base core.
void UnbindPackageHost();

// The host interface of the package; nullptr while unbound.
IAppIntfForDriverPackages* PackageAppIntf();

}  // namespace orbenta::ObDrvAcqBase
