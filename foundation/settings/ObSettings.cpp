/*
 * Copies driver-package settings between records after checking at run time that the source is of
 * a matching class.
 */
#include "foundation/settings/ObSettings.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

void TObDriverPackageSettings::Assign(const TObSettings& Source)
{
    // The pointer form of the cast yields null on a mismatch, so EInvalidCast is raised before the
    // field is touched.
    const auto* source = dynamic_cast<const TObDriverPackageSettings*>(&Source);
    if (source == nullptr) throw EInvalidCast();
    DriverPackageDir = source->DriverPackageDir;
}

}  // namespace orbenta
