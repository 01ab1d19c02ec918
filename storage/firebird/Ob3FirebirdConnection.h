// The Firebird backend as the program creates it ("Ob3Firebird"), and its installation into the
// backend registry.
#pragma once

#include "foundation/settings/ObjectSettings.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"

namespace orbenta {

class TOb3FirebirdConnection : public TOb3FirebirdBaseConnection {
public:
    using TOb3FirebirdBaseConnection::TOb3FirebirdBaseConnection;
};

// Installs the Firebird connection and settings classes under the Firebird bit, with Frame as
// its configuration page (none for a program without one).
void InstallFirebirdBackend(TObjectSettingsFrameClass Frame = nullptr);

}  // namespace orbenta
