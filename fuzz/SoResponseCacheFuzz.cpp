// Feeds arbitrary bytes to the analysis cache reader as an image's stored cache block: every
// input decodes or gives no result (the reader's errors are logged, never raised), never crashes,
// leaks or hangs. A decoded result is drawn into display items and hit-tested, and written again:
// that block decodes and writes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cloud/secondopinion/SoAnnotationsDisplay.h"
#include "cloud/secondopinion/SoResponseCache.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Streams.h"
#include "viewer/window/ImageViewCalculator.h"

using namespace orbenta;

namespace {

std::vector<uint8_t> FuzzSoWritten(const TSoImageResponseGetEndpoints& Response)
{
    TMemoryStream Stream;
    TSecondOpinionObjectsBsonStreamWriter().WriteResponse(Stream, Response);
    const auto* Bytes = static_cast<const uint8_t*>(Stream.Memory());
    return {Bytes, Bytes + Stream.Size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSecondOpinionData Data;
    Data.State = TSecondOpinionDataState::sodastImageAnalysisCached;
    Data.ImgResponseBson.assign(data, data + size);
    std::unique_ptr<TSoImageResponseGetEndpoints> Read = GetSoResponse(Data);
    if (!Read) return 0;

    TImageViewCalculator Calculator;
    Calculator.SetClientRect({0, 0, 320, 240});
    Calculator.SetImageSize(640, 480);
    TSoAnnotationsDisplay Display;
    Display.Load(&Calculator, Read.get(), false);
    TSoAnnotationsDisplayCounters Counters;
    Display.Recount(Counters);
    for (int32_t Y = 0; Y < 240; Y += 40)
        for (int32_t X = 0; X < 320; X += 40) Display.HitTest(X, Y);
    Display.Clear();

    TSecondOpinionData Again;
    Again.State = TSecondOpinionDataState::sodastImageAnalysisCached;
    Again.ImgResponseBson = FuzzSoWritten(*Read);
    std::unique_ptr<TSoImageResponseGetEndpoints> ReadAgain = GetSoResponse(Again);
    if (!ReadAgain || FuzzSoWritten(*ReadAgain) != Again.ImgResponseBson) std::abort();
    return 0;
}
