// Feeds arbitrary bytes to the inference client's reply reader as the service's caries reply, then
// hands what it read to an image entry's outcome and hit-tests the findings through a window's
// view. Reading must fill the result or raise one of ours; the outcome must hold one finding per
// tensor with a known class; nothing may crash, leak or overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/inference/RovuduzeInferenceDisplay.h"
#include "cloud/inference/RovuduzeInferenceResult.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/rtl/Exceptions.h"
#include "viewer/window/ImageViewCalculator.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    TRovuduzeInferenceCariesResult result;
    try {
        TRovuduzeInferenceJsonConvertor().ReadCariesResult(reply, result);
    } catch (const Exception&) {
        return 0;
    }
    TObRovuduzeInferenceData outcome;
    SetFromResult(outcome, result);
    const size_t tensors = result.value ? result.value->tensors.size() : 0;
    if (static_cast<size_t>(outcome.Count()) != tensors) std::abort();
    if (outcome.State != TObRovuduzeInferenceData::StateResult && outcome.State != TObRovuduzeInferenceData::StateFailed)
        std::abort();

    TImageViewCalculator calculator;
    calculator.SetClientRect({0, 0, 300, 200});
    calculator.SetImageSize(1200, 800);
    TRovuduzeInferenceDisplay display;
    display.Bind(&calculator, &outcome, false);
    for (int32_t i = 0; i < outcome.Count(); ++i) {
        const TObRovuduzeInferenceTensor& tensor = outcome.Tensor(i);
        if (tensor.ClassCode > InferenceClassDentine) std::abort();
        const TRect screen = display.ImageRectToScreen(tensor.Rect);
        if (const TAnalysisFinding* hit = display.HitTest(screen.Left, screen.Top)) {
            if (display.FindingOf(*hit) == nullptr) std::abort();
        }
    }
    display.Clear();
    return 0;
}
