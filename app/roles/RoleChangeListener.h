// The role manager tells its listeners that the user's role changed.
#pragma once

#include "platform/rtl/Interface.h"

namespace orbenta {

struct IRoleChangeListener : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7BC1DC0A-FD48-4F3C-AF88-8AAE7BEF1120}");
    virtual void RoleChanged(bool Flag) = 0;
};

}  // namespace orbenta
