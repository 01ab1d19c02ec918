// "CygnusRay sensor": the second still-image driver of the Progeny package. It configures the
// package's one Cygnus Ray driver from its settings, runs the acquisition dialog and hands the
// images to the host.
#pragma once

#include <memory>

#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqProgeny {

// The sensor values in the driver's settings record, with their defaults; times in milliseconds.
struct TCygnusRaySettings {
    explicit TCygnusRaySettings(IPersistentValues* Values) : values_(Values) {}

    bool Simulate() const;
    int32_t AcquireMode() const;
    int32_t Integration() const;
    int32_t PixThreshold() const;
    int32_t HoldOffTime() const;
    int32_t MaxPowerTime() const;
    void SetSimulate(bool Value);
    void SetAcquireMode(int32_t Value);
    void SetIntegration(int32_t Value);
    void SetPixThreshold(int32_t Value);
    void SetHoldOffTime(int32_t Value);
    void SetMaxPowerTime(int32_t Value);

    // Copies the six values into Driver.
    void ApplyTo(TCygnusRayDriver& Driver) const;

private:
    int32_t Integer(const char* Key, int32_t Default) const;
    void SetInteger(const char* Key, int32_t Value);

    IPersistentValues* values_;
};

class TCygnusRayAcquireDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TCygnusRayAcquireDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}
    ~TCygnusRayAcquireDriver() override;

    std::string GetDescription() override { return "CygnusRay sensor"; }
    std::string GetDriverId() override { return "CygnusRay"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

private:
    std::unique_ptr<TCygnusRayDriver> sensor_;
};

}  // namespace orbenta::ObDrvAcqProgeny
