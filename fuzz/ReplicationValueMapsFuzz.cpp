// Feeds arbitrary bytes, read as the file form of a persistent-values list, to the value maps of
// the replication client: the list as an image from the other site turned into a database image
// and back, as a patient, as annotation values, as cloud-analysis values and as a deleted-image
// list; the raw bytes also as a database image blob (format from the first byte) and as a
// tooth-code text. Every input must end in records or an Exception, never in a crash, a leak or
// a hang. Dialogs answer OK.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "fuzz/FuzzValues.h"
#include "model/annotations/AnnotItem.h"
#include "platform/rtl/Exceptions.h"
#include "remoting/replication/AnnotationMaps.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/PatientMaps.h"

using namespace orbenta;

namespace {

void ExerciseImage(IPersistentValues* list)
{
    std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(list);
    std::unique_ptr<TDbImage2D> dbImage = TDbImage2DMapPv::DbImageFromImageData(*image, nullptr);
    TDbImage2DMapPv::ImageDataFromDbImage(*dbImage);
}

void ExercisePatient(IPersistentValues* list)
{
    std::unique_ptr<TDbPatient> patient = TDbPatientMapPv::PatientToDbPatient(*list);
    TDbPatientMapPv::DbPatientToPatient(*patient);
}

void ExerciseAnnotations(IPersistentValues* list)
{
    TAnnotations annotations;
    TPerValAnnotationsConvertor::ValuesToAnnotations(*list, annotations);
    IntfPtr<IPersistentValues> again = PvFactory().CreateValues("");
    TPerValAnnotationsConvertor::AnnotationsToValues(annotations, *again);
}

void ExerciseSecondOpinion(IPersistentValues* list)
{
    TSecondOpinionData data;
    TPerValSecondOpinionDataConvertor::ValuesToData(*list, data);
    IntfPtr<IPersistentValues> again = PvFactory().CreateValues("");
    TPerValSecondOpinionDataConvertor::DataToValues(data, *again);
    TDeletedImagesMapPv::ValuesToText(*list);
}

void ExerciseBlob(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    TDbImageBlob blob;
    blob.Format = data[0] % 7;
    blob.Handle = GlobalAlloc(GMEM_MOVEABLE, size - 1);
    blob.Size = static_cast<int32_t>(size - 1);
    std::memcpy(GlobalLock(blob.Handle), data + 1, size - 1);
    GlobalUnlock(blob.Handle);
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    try {
        TDbImage2DMapPv::BlobToCore(blob, *core);
        TDbImageBlob back;
        TDbImage2DMapPv::CoreToBlob(*core, false, back);
        if (back.Handle != nullptr) GlobalFree(back.Handle);
    } catch (const Exception&) {
    }
    GlobalFree(blob.Handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    ExerciseBlob(data, size);
    {
        std::unique_ptr<TObImageData> image = TObImageData::Create();
        const std::string codes(reinterpret_cast<const char*>(data), std::min<size_t>(size, 256));
        TDbImage2DMapPv::ToothCodesToModality(codes, *image);
        TDbImage2DMapPv::ModalityToToothCodes(*image);
    }
    IntfPtr<IPersistentValues> list;
    try {
        list = fuzzing::ValuesOf(data, size);
    } catch (const Exception&) {
        return 0;
    }
    // Each map works on its own copy: the image data object adds its parts to the list.
    for (auto exercise : {ExerciseImage, ExercisePatient, ExerciseAnnotations, ExerciseSecondOpinion}) {
        IntfPtr<IPersistentValues> copy = Supports<IPersistentValues>(list->Clone());
        try {
            exercise(copy.get());
        } catch (const Exception&) {
        }
    }
    return 0;
}
