#include "model/records/AcquisitionValues.h"

namespace orbenta {

IntfPtr<IHvxMemory> TVideoButtonDef::GetButtonImage(int32_t width) const
{
    IntfPtr<IPersistentValues> images = GetButtonImages();
    if (!images) return {};
    const int32_t count = images->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(images->GetItem(i));
        if (entry && entry->GetInteger("ImageWidth", 0) == width) return entry->GetMemory("ImageData");
    }
    return {};
}

}  // namespace orbenta
