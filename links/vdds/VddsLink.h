// The program as an imaging program of the VDDS-media interface: practice programs registered in
// VDDS_MMI.INI hand it their commands. At start-up the link learns which practice programs want
// images directly (their import modules); the commands themselves come later.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "links/vdds/VddsController.h"

namespace orbenta {

class THvxLangImpl;

// What the program's start-up needs of the link.
class IVddsLink {
public:
    virtual ~IVddsLink() = default;
    // Learns which practice programs import images directly; never raises.
    virtual void ScanPvsModules() = 0;
};

// A practice program's module that imports images directly.
struct TVddsDirectImportModuleInfo {
    bool WantThumbnails = false;
    std::string ImportModule;

    bool operator==(const TVddsDirectImportModuleInfo&) const = default;
};

class TVddsLinkImpl : public IVddsLink {
public:
    // Activates the controller, whose work folder it creates (raises when that fails).
    explicit TVddsLinkImpl(THvxLangImpl& LangManager);

    // Refills the list from the practice programs of section "PVS" whose registration can be read
    // and sets DIRECTIMAGEIMPORT. A failure is logged as "Error scanning Vdds Pvs import
    // modules: " with its message, and the list keeps what was found until then.
    void ScanPvsModules() override;

    const std::vector<TVddsDirectImportModuleInfo>& DirectImportModules() const { return modules_; }
    TVddsController& Controller() { return controller_; }

private:
    [[maybe_unused]] THvxLangImpl& langManager_;  // for the image records that the link's commands make
    std::vector<TVddsDirectImportModuleInfo> modules_;
    TVddsController controller_;
};

}  // namespace orbenta
