#include "platform/imglib/src/OpenJp2Library.h"

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

const TOpenJp2Entries& OpenJp2Library()
{
    return SystemLibraryEntries<TOpenJp2Entries>(
        OB_LIBOPENJP2_PATH, [](const TSystemLibrary& library, TOpenJp2Entries& entries) {
#define OB_OPENJP2_BIND(ret, name, params, args) library.Bind(entries.name, #name);
            OB_OPENJP2_FUNCTIONS(OB_OPENJP2_BIND)
#undef OB_OPENJP2_BIND
        });
}

}  // namespace orbenta
