/*
 * Holds one program-wide set of image record operations, replaced as a whole and checked for
 * completeness at each fetch.
 */
#include "model/storage_api/DbImageRecordHooks.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

TDbImageRecordHooks& Installed()
{
    static TDbImageRecordHooks hooks;
    return hooks;
}

}  // namespace

void SetDbImageRecordHooks(TDbImageRecordHooks Hooks)
{
    Installed() = std::move(Hooks);
}

const TDbImageRecordHooks& DbImageRecordHooks()
{
    const TDbImageRecordHooks& hooks = Installed();
    // One empty member refuses the whole set, even for a caller that needs only Keys.
    if (!hooks.PrepareInsert || !hooks.PrepareUpdate || !hooks.Keys)
        throw Exception("Image record operations are not installed");
    return hooks;
}

}  // namespace orbenta
