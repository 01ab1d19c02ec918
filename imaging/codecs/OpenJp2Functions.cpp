#include "imaging/codecs/OpenJp2Functions.h"

#include "platform/rtl/Format.h"

namespace orbenta {

TOpenJp2FunctionsDll::TOpenJp2FunctionsDll() = default;

TOpenJp2FunctionsDll::~TOpenJp2FunctionsDll()
{
    if (loaded_) Unload();
}

bool TOpenJp2FunctionsDll::IsLoaded() { return loaded_; }

void TOpenJp2FunctionsDll::Load()
{
    if (loaded_) return;
    // The library is linked with the program, so binding cannot miss an entry.
#define OB_OPENJP2_BIND(ret, name, params, args) entries_.name = &::name;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_BIND)
#undef OB_OPENJP2_BIND
    loaded_ = true;
}

void TOpenJp2FunctionsDll::Unload()
{
    entries_ = Entries{};
    loaded_ = false;
}

void TOpenJp2FunctionsDll::RequireLoaded() const
{
    if (!loaded_) throw EOpenJp2Error(Format("%s is not loaded", OpenJp2LibraryName));
}

#define OB_OPENJP2_FORWARD(ret, name, params, args) \
    ret TOpenJp2FunctionsDll::name params           \
    {                                               \
        RequireLoaded();                            \
        return entries_.name args;                  \
    }
OB_OPENJP2_FUNCTIONS(OB_OPENJP2_FORWARD)
#undef OB_OPENJP2_FORWARD

}  // namespace orbenta
