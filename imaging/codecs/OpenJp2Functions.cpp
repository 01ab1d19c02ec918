/*
 * Forwards OpenJPEG calls through one table pointer, entries_, which Load sets, Unload clears and
 * each forwarder checks before use.
 */
#include "imaging/codecs/OpenJp2Functions.h"

#include "platform/rtl/Format.h"

namespace orbenta {

TOpenJp2FunctionsDll::TOpenJp2FunctionsDll() = default;

TOpenJp2FunctionsDll::~TOpenJp2FunctionsDll()
{
    // Virtual calls made in a destructor resolve to this class's own versions, not to a
    // subclass's.
    if (IsLoaded()) Unload();
}

bool TOpenJp2FunctionsDll::IsLoaded() { return entries_ != nullptr; }

void TOpenJp2FunctionsDll::Load()
{
    if (IsLoaded()) return;
    try {
        // If this raises, entries_ stays null, so a later Load tries again.
        entries_ = &OpenJp2Library();
    } catch (const Exception& e) {
        throw EOpenJp2Error(e.Message);
    }
}

// The library itself stays loaded for the process (OpenJp2Library); the holder only lets go of it.
void TOpenJp2FunctionsDll::Unload() { entries_ = nullptr; }

void TOpenJp2FunctionsDll::RequireLoaded() const
{
    if (entries_ == nullptr) throw EOpenJp2Error(Format("%s is not loaded", OpenJp2LibraryName));
}

// params and args bring their own parentheses, so none are written here.
#define OB_OPENJP2_FORWARD(ret, name, params, args) \
    ret TOpenJp2FunctionsDll::name params           \
    {                                               \
        RequireLoaded();                            \
        return entries_->name args;                 \
    }
OB_OPENJP2_FUNCTIONS(OB_OPENJP2_FORWARD)
#undef OB_OPENJP2_FORWARD

}  // namespace orbenta
