// The context a field stream is given while it reads or writes one record's blob: its text names
// the record (clinic, patient or image) in messages about damaged or unexpected fields.
#pragma once

#include <string>

#include "platform/rtl/Interface.h"

namespace orbenta {

struct IObFieldStreamContext : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5C5047C1-7162-47E5-86DE-AB1830805FAF}");
    virtual std::string GetText() = 0;
};

}  // namespace orbenta
