// Feeds arbitrary bytes, read as the file form of a persistent-values list, to the value records
// that replication peers and acquisition drivers hand over: the image data object (version check,
// upgrade of older data, annotation values rebuilt, the active picture converted, a copy made) and
// the replication state of a patient. Every input must end in records or an Exception, never in a
// crash, a leak or a hang. Dialogs answer OK.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "fuzz/FuzzValues.h"
#include "model/records/ObImageData.h"
#include "model/records/ReplicationValues.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

void ExerciseImage(IPersistentValues* list)
{
    std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(list);
    size_t size = 0;
    if (HGLOBAL dib = image->GetActiveCoreData(size)) GlobalFree(dib);
    std::unique_ptr<TObImageData> copy = TObImageData::Create();
    copy->Assign(*image, true);
    for (int32_t i = 0; i < image->GetAnnotations().Count(); ++i) image->GetAnnotations().GetObject(i).SaveToValues();
    copy->CompareImageTime(*image);
}

void ExerciseReplication(IPersistentValues* list)
{
    auto info = TPersistentValuesClass::CreateFrom<TReplicatePatientInfoExt>(list, true, true);
    const int32_t count = info->GetImageCount();
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IPersistentValues> entry = info->GetImage(i);
        if (entry) info->ContainsImage(entry->GetName());
    }
    info->FindImageInfo("GUID");
    info->RemoveImageInfo("GUID");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    IntfPtr<IPersistentValues> list;
    try {
        list = fuzzing::ValuesOf(data, size);
    } catch (const Exception&) {
        return 0;
    }
    // Each record works on its own copy: the image data object adds its parts to the list.
    for (auto exercise : {ExerciseImage, ExerciseReplication}) {
        IntfPtr<IPersistentValues> copy = Supports<IPersistentValues>(list->Clone());
        try {
            exercise(copy.get());
        } catch (const Exception&) {
        }
    }
    return 0;
}
