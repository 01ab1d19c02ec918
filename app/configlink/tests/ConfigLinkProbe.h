// The interface of the tests' plug-in: it asks the link what a real plug-in asks and hands one
// image over, and reports the answers.
#pragma once

#include <string>

#include "platform/rtl/Interface.h"

namespace orbenta {

struct IConfigLinkProbe : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5E0C77A1-3F2B-4C55-9E61-2B8F4D9A7C10}");
    // "Name=Value" lines of the link's answers; the image handed over is a gray DIB of 64 x 32
    // pixels whose value is x * 3 + y.
    virtual void Run(std::string& Report) = 0;
};

}  // namespace orbenta
