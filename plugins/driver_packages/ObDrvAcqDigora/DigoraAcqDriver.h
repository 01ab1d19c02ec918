// The image acquisition drivers of the Digora package: one per DSD device model, each configured
// through the Digora configuration dialog and acquiring through the Digora acquisition dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqDigora {

// What tells the drivers apart.
struct TDigoraDriverKind {
    const char* Description;
    const char* DriverId;
    uint8_t DeviceType;
    // The acquire buttons: image index and category (empty: none), one pair each.
    std::vector<std::pair<int32_t, std::string>> Buttons;
    std::vector<std::string> Modalities;
};

// The fourteen drivers in the package's order.
const std::vector<TDigoraDriverKind>& DigoraDriverKinds();

class TImageAcquireDriverDigora : public ObDrvAcqBase::TImageAcquireDriver {
public:
    TImageAcquireDriverDigora(ObDrvAcqBase::TDriverPackage* Package, const TDigoraDriverKind& Kind,
                              const ObDrvAcqBase::TButtonImageList& Images)
        : TImageAcquireDriver(Package), kind_(Kind), images_(Images)
    {
    }

    uint8_t DeviceType() const { return kind_.DeviceType; }
    std::string GetDescription() override { return kind_.Description; }
    std::string GetDriverId() override { return kind_.DriverId; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

private:
    const TDigoraDriverKind& kind_;
    const ObDrvAcqBase::TButtonImageList& images_;
};

}  // namespace orbenta::ObDrvAcqDigora
