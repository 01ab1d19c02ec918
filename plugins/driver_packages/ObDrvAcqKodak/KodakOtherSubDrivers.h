// The sub-drivers of the GIP SDK that this program never opens: the CR scanner and the two video
// sub-drivers. They stay closed, so the owner sees them closed and their stop does nothing; they
// still log the SDK messages that are theirs.
#pragma once

#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImage.h"

namespace orbenta::ObDrvAcqKodak {

std::string OrexErrorText(int32_t Code);

class TKodakOrexDriver : public TKodakSubDriver {
public:
    using TKodakSubDriver::TKodakSubDriver;
    bool HandleMessage(uint32_t Message, intptr_t First, intptr_t Second) override;
    void StopUntilClosed() override {}
    bool IsClosed() const override { return true; }

    TKodakImageEvent OnImage;
};

class TKodakVideoDriverV1 : public TKodakSubDriver {
public:
    using TKodakSubDriver::TKodakSubDriver;
    // While closed it handles no message.
    bool HandleMessage(uint32_t, intptr_t, intptr_t) override { return false; }
    void StopUntilClosed() override {}
    bool IsClosed() const override { return true; }
};

class TKodakVideoDriverV2 : public TKodakSubDriver {
public:
    using TKodakSubDriver::TKodakSubDriver;
    bool HandleMessage(uint32_t Message, intptr_t First, intptr_t Second) override;
    void StopUntilClosed() override {}
    bool IsClosed() const override { return true; }
};

}  // namespace orbenta::ObDrvAcqKodak
