// The main window's live video through driver packages: the acquisition manager on the core and
// the window, its driver buttons on the acquisition tool bar, the images the drivers send stored
// as new images of the open patient, and the pedal and patient events passed on to the drivers.
#pragma once

#include <cstdint>
#include <memory>

#include "acquisition/packages/AcquisitionMgr.h"

namespace orbenta {

class TFootPedal;
class TObAppCoreLinked;
class TObWindow;

class TVideoAcquisition : private IAcquisitionMgrHost {
public:
    TVideoAcquisition(TObWindow& Window, TObAppCoreLinked& Core, TFootPedal& Pedal);
    ~TVideoAcquisition() override;
    TVideoAcquisition(const TVideoAcquisition&) = delete;
    TVideoAcquisition& operator=(const TVideoAcquisition&) = delete;

    TAcquisitionMgr& Manager() { return manager_; }
    // The program has started up (the database is open): the stored buttons are loaded once and
    // placed on the acquisition tool bar again, enabled as the video button is.
    void LoadVideoButtons();
    // The window closes: every started video stops and the drivers are let go, before the core
    // steps the driver manager down.
    void Stop() { manager_.SetActive(false); }

private:
    bool StoreImage(HGLOBAL Memory, int32_t Format);

    // ---- IAcquisitionMgrHost ----
    void GetDriverConfigurations(uint8_t TypeMask, int32_t Scope,
                                 std::vector<std::unique_ptr<TDriverSettings>>& List) override;
    bool LoadDriverConfiguration(const std::string& SettingsID, int32_t Scope, TDriverSettings& Dest) override;
    IntfPtr<IDriver> GetDriver(const TDriverSettings& Configuration, bool RaiseOnError) override;
    IntfPtr<IDriver> GetDriverByName(const std::string& PackageFn, const std::string& DriverId,
                                     bool RaiseOnError) override;
    void UpdateDriverSettings(TDriverSettings& Configuration, int32_t Scope) override;
    bool IsFunctionAllowed(int32_t Function) override;
    bool IsPatientOpen() override;
    std::string GetPatientFolder() override;
    IntfPtr<IPersistentValues> GetDentistValues() override;
    IntfPtr<IPersistentValues> GetPatientValues() override;
    uint32_t MapFootPedalBits(uint32_t Bits) override;
    QWidget* MainWindow() override;

    TObWindow& window_;
    TObAppCoreLinked& core_;
    TFootPedal& pedal_;
    TAcquisitionMgr manager_;
};

}  // namespace orbenta
