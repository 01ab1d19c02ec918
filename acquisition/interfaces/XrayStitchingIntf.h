// Offered by the device connections that can stitch several exposures into one image (occlusal
// mode): the input form shows its stitching button for the first such connection of the profile
// and switches the mode through it. Main thread only, as every call across the boundary.
#pragma once

#include "platform/rtl/Interface.h"

namespace orbenta {

struct IXrayStitchingControl : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7AEC0294-578A-4412-BDF2-11A827420DC3}");

    virtual bool GetStitchingEnabled() = 0;
    // Switches the mode; the device may have to open again with it: false when that failed.
    virtual bool SetStitchingEnabled(bool Enabled) = 0;
};

}  // namespace orbenta
