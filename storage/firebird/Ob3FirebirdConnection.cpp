/*
 * Registers the Firebird connection and settings classes under dbbFirebird, with the caller's
 * frame as their configuration page.
 */
#include "storage/firebird/Ob3FirebirdConnection.h"

#include "model/storage_api/DbConnection.h"
#include "storage/firebird/FirebirdDbSettings.h"

namespace orbenta {

void InstallFirebirdBackend(TObjectSettingsFrameClass Frame)
{
    SetDbBackendClasses(dbbFirebird,
                        {ObjectClassOf<TOb3FirebirdConnection>, SettingsClassOf<TFirebirdDbSettings>, Frame});
}

}  // namespace orbenta
