// The Firebird backend as the program creates it ("Ob3Firebird"), and its installation into the
// backend registry.
#pragma once

#include "foundation/settings/ObjectSettings.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"

namespace orbenta {

class TOb3FirebirdConnection : public TOb3FirebirdBaseConnection {
public:
    using TOb3FirebirdBaseConnection::TOb3FirebirdBaseConnection;

    // The image data and the large thumbnail are kept in the image's row.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber) override
    {
        TOb3FirebirdBaseConnection::InsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber, true, true);
    }
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override
    {
        TOb3FirebirdBaseConnection::UpdateImage2D(Image, RecordOnly, Touch, Recompute, true, true);
    }
};

// Installs the Firebird connection and settings classes under the Firebird bit, with Frame as
// its configuration page (none for a program without one).
void InstallFirebirdBackend(TObjectSettingsFrameClass Frame = nullptr);

}  // namespace orbenta
