#include "acquisition/packages/FileDbItem.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

int32_t MediaFileKind(std::string_view Name)
{
    const std::string extension = LowerCase(ExtractFileExt(Name));
    if (extension == ".wav") return 1;
    if (extension == ".mov") return 2;
    if (extension == ".avi") return 3;
    return 0;
}

}  // namespace orbenta
