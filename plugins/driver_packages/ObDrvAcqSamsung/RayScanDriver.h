// "Samsung RayScan Alpha+": the package's one driver. It does not talk to the unit itself: the
// acquisition dialog registers the patient with the unit's RayScan server, starts RayScanS and
// hands on the images (one) or the CT files (several) it leaves.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqSamsung {

// The driver's three values in its settings record.
class TRayScanAlphaPlusSettings {
public:
    explicit TRayScanAlphaPlusSettings(IPersistentValues* Values) : values_(Values) {}

    // Empty: the installation's RayScanS.
    std::string ExeFn() const { return values_->GetString("ExeFn", ""); }
    std::string ServerHost() const { return values_->GetString("ServerHost", "localhost"); }
    int32_t ServerPort() const { return values_->GetInteger("ServerPort", 9090); }
    void SetExeFn(const std::string& Value) { values_->SetString("ExeFn", Value); }
    void SetServerHost(const std::string& Value) { values_->SetString("ServerHost", Value); }
    void SetServerPort(int32_t Value) { values_->SetInteger("ServerPort", Value); }

private:
    IPersistentValues* values_;
};

class TRayScanAlphaPlusDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TRayScanAlphaPlusDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Samsung RayScan Alpha+"; }
    std::string GetDriverId() override { return "SamsungRayScanAlphaPlus"; }
    void InitInfo(bool IsFirst) override;
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
};

}  // namespace orbenta::ObDrvAcqSamsung
