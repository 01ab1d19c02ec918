// Feeds arbitrary bytes as an implant file to the tool box's reader. It may not crash, leak or
// hang; an implant it reads is written again and reads back with the same values, so that saving
// a loaded implant never changes it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/annotations/AnnotImplant.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"
#include "viewer/tools/ToolBoxValues.h"

using namespace orbenta;

namespace {

bool Finite(const TImplantParams& p)
{
    for (double v : {p.Angle, p.Height, p.Width, p.TaperWidth, p.HeadHeight, p.HeadWidth, p.FootHeight})
        if (!std::isfinite(v)) return false;
    return true;
}

bool Same(const TImplantParams& a, const TImplantParams& b)
{
    return a.Family == b.Family && a.Name == b.Name && a.Height == b.Height && a.Width == b.Width &&
           a.TaperWidth == b.TaperWidth && a.Tapered == b.Tapered && a.Threaded == b.Threaded &&
           a.LengthType == b.LengthType && a.HeadType == b.HeadType && a.HeadHeight == b.HeadHeight &&
           a.HeadWidth == b.HeadWidth && a.FootType == b.FootType && a.FootHeight == b.FootHeight;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // Versions and damaged records are reported; the reports are not the subject here.
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    TAnnotations list;
    list.Calibration = {50, 50};
    TAiImplant implant(&list, 100, 100, std::make_unique<TImplantItem>(1), 0);
    TMemoryStream input;
    input.WriteBuffer(data, int64_t(size));
    input.SetPosition(0);
    try {
        if (ReadImplantFile(input, implant) != TImplantFileRead::Read || !implant.ImplantItem) return 0;
    } catch (const Exception&) {
        return 0;
    }
    const TImplantParams read = ImplantParamsOf(implant);
    if (!Finite(read)) return 0;
    TMemoryStream again;
    WriteImplantFile(again, implant);
    again.SetPosition(0);
    TAiImplant second(&list, 100, 100, std::make_unique<TImplantItem>(1), 0);
    if (ReadImplantFile(again, second) != TImplantFileRead::Read) __builtin_trap();
    if (!Same(read, ImplantParamsOf(second))) __builtin_trap();
    if (second.ImplantItem->GetSegmentCount() != implant.ImplantItem->GetSegmentCount()) __builtin_trap();
    return 0;
}
