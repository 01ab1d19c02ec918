// Feeds arbitrary bytes, read as the file form of a persistent-values list, to the annotation
// container of an image as the still view edits it: the objects are rebuilt from the records,
// drawn through the pipeline, hit, brought to the top, moved, written back, deleted and added
// to. Every input must end in annotations or an Exception, never in a crash, a leak or a hang.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/HvxMemory.h"
#include "fuzz/FuzzValues.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "model/annotations/AnnotationValues.h"
#include "model/annotations/ui/AnnotationsOverlay.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Text annotations are drawn with the application's fonts.
    static int argc = 1;
    static char name[] = "fuzz_annotation_editing";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    fuzzing::QuietRecordReaders();
    TCoreTestDouble core;
    IntfPtr<IPersistentValues> list;
    try {
        list = fuzzing::ValuesOf(data, size);
    } catch (const Exception&) {
        return 0;
    }
    std::unique_ptr<pv::TAnnotations> annotations = pv::TAnnotations::Create();
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().InitIpp();
    image->GetCore().SetBuffer(THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 64, 48).get());
    try {
        annotations->SetValues(list.get(), false);
        TImagePipeline pipeline(nullptr);
        auto overlay = std::make_unique<TAnnotationsOverlay>();
        TAnnotationsOverlay& drawn = *overlay;
        pipeline.AddOverlay(std::move(overlay));
        pipeline.SetViewRect({0, 0, 128, 96});
        pipeline.SetImage(*image);
        drawn.SetAnnotations(annotations.get());
        pipeline.Invalidate(3);
        for (const TPoint at : {TPoint{10, 10}, TPoint{64, 48}, TPoint{120, 90}}) {
            pv::TAoBase* item = nullptr;
            if (AnnotationsHitTest(*annotations, pipeline, at, 1, item)) {
                AnnotationsMoveSelected(*annotations, pipeline, {at.Y, at.X});
                pipeline.Invalidate(3);
                annotations->DeleteSelected();
            }
        }
        annotations->AddAnnotation(size % 2 == 0 ? pv::AoKindRectangle : pv::AoKindText, {5, 5});
        pipeline.Invalidate(3);
    } catch (const Exception&) {
    }
    return 0;
}
