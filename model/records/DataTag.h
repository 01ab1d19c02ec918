// A tag object another subsystem may attach to a patient, clinic or image record. The records
// hold a counted reference and release it; they never look into it.
#pragma once

#include "platform/rtl/Interface.h"

namespace orbenta {

struct IDataTag : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{6D0B5C1E-3A57-4F0E-9C48-2B1E7A40D913}");
};

}  // namespace orbenta
