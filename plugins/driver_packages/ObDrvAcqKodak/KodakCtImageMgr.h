// The package's CT image manager: a store of its own below the folder the host names ("<host
// folder>/Kodak"), one subfolder per recording (a 32-hex-digit id) holding the slice files
// ("3DSlice*.dcm") copied from a volume folder of the GIP SDK. A host that names no folder has no
// store: nothing is imported, listed or opened.
#pragma once

#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakPanoCephCtDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta {
class TCtImage;
}

namespace orbenta::ObDrvAcqKodak {

class TKodakCtImageMgr : public ObDrvAcqBase::TCtImageMgr {
public:
    explicit TKodakCtImageMgr(ObDrvAcqBase::TDriverPackage* Package) : TCtImageMgr(Package) {}

    std::string GetDescription() override { return "CareStream CT image manager"; }
    std::string GetDriverId() override { return "KodakCTImageMgr"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    // Opens a recording of the store in the vendor's 3D viewer (the administrator's program
    // "Kodak3DViewer") on its first slice and waits for it: true when it ended with 0, and when
    // the recording has no slice (which the user is told); false without the viewer.
    bool OpenCtImage(IPersistentValues* CtImage) override;
    // Every entry of the store, each filled; the number listed.
    bool ListCtImages(IPersistentValues* CtImages) override;
    bool CtReserved8() override { return true; }

    // The store folder; empty when the host names none.
    std::string StoreFolder();
    // Imports the stitched (else the first) volume of Folders, or with ImportAll every one in list
    // order, deleting each imported source. Host: the acquisition's manager; one that cannot take
    // CT recordings imports nothing. A host that also takes 3D files (the main program's input
    // form) gets each imported recording's slices as a CT recording of its patient. The names of
    // the imported entries.
    std::vector<std::string> ImportVolumes(IInterface* Host, const TKodakImagesFolders& Folders, bool ImportAll);
    // Copies the slice files (regular files only) of SourceFolder into a new recording.
    bool ImportRecording(const std::string& SourceFolder, bool DeleteSource);
    void FillCtImage(TCtImage& Image);

private:
    // ImportRecording's work: the new recording's folder, empty when it failed.
    std::string CopyRecording(const std::string& SourceFolder, bool DeleteSource);
};

}  // namespace orbenta::ObDrvAcqKodak
