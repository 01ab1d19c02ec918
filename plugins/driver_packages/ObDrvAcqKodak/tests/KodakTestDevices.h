// The three Kodak device kinds as the tests make them: without a package, answering nothing of
// their own (the package's drivers give description, id and acquisition).
#pragma once

#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"

namespace orbenta::ObDrvAcqKodak {

template <class TKind>
class TTestKodakDevice : public TKind {
public:
    TTestKodakDevice() : TKind(nullptr) {}
    std::string GetDescription() override { return "Test"; }
    std::string GetDriverId() override { return "Test"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool Acquire(TObHandle, TObHandle, IAcquisitionMgr*) override { return false; }
};

using TTestRvg = TTestKodakDevice<TKodakRvg>;
using TTestPanoCephCt = TTestKodakDevice<TKodakPanoCephCt>;
// A still-image device of another kind (the Trophy devices are such).
using TTestOtherDevice = TTestKodakDevice<TKodakDevice>;

}  // namespace orbenta::ObDrvAcqKodak
