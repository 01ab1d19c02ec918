// The scripted fake vendor library (FakeSdk.h).
#include "tests/fakesdk/FakeSdk.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "tests/fakesdk/FakeImages.h"

// Steps taken from the script go out one at a time, in order, through the entry points below.
OB_PLUGIN_NOTE("ObFakeSdk", "Scripted fake vendor library of the tests", "3.1.4")

#define FAKESDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TStep {
    std::string Kind;
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSizeUm = 0;
    int32_t Code = 0;
};

// FakeSdkOpen fills the list, and each FakeSdkTrigger takes the entry at NextStep and moves it on.
// Both belong to the whole library, so callers share one script position.
std::vector<TStep> Steps;
size_t NextStep = 0;

}  // namespace

FAKESDK_EXPORT int32_t FakeSdkOpen()
{
    // Clearing comes before the script is opened, so after a failed open the trigger answers
    // FakeSdkNoMoreSteps rather than old steps.
    Steps.clear();
    NextStep = 0;
    const char* script = std::getenv(FakeSdkScriptVariable);
    if (script == nullptr || *script == '\0') {
        Steps.push_back({"image", 7, 5, 18.5, 0});
        return 0;
    }
    std::ifstream in(script);
    if (!in) return -1;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        TStep step;
        // A blank line yields no word and takes up no step.
        if (!(words >> step.Kind)) continue;
        if (step.Kind == "image")
            words >> step.Width >> step.Height >> step.PixelSizeUm;
        else if (step.Kind == "error")
            words >> step.Code;
        Steps.push_back(step);
    }
    return 0;
}

FAKESDK_EXPORT int32_t FakeSdkTrigger(TFakeSdkImage* Image)
{
    if (NextStep >= Steps.size()) return FakeSdkNoMoreSteps;
    const TStep step = Steps[NextStep++];
    // Script codes 5 and -5 both answer -5, which keeps errors apart from the positive
    // FakeSdkNoMoreSteps.
    if (step.Kind == "error") return step.Code < 0 ? step.Code : -step.Code;
    const std::vector<uint16_t> pixels = orbenta::fakesdk::FakeRaw16(step.Width, step.Height);
    Image->Width = step.Width;
    Image->Height = step.Height;
    Image->PixelSizeUm = step.PixelSizeUm;
    // The caller owns these samples until FakeSdkFreeImage, which pairs this malloc with free.
    Image->Pixels = static_cast<uint16_t*>(std::malloc(pixels.size() * sizeof(uint16_t)));
    std::memcpy(Image->Pixels, pixels.data(), pixels.size() * sizeof(uint16_t));
    return 0;
}

FAKESDK_EXPORT void FakeSdkFreeImage(TFakeSdkImage* Image)
{
    std::free(Image->Pixels);
    Image->Pixels = nullptr;
}

FAKESDK_EXPORT void FakeSdkClose()
{
    Steps.clear();
    NextStep = 0;
}
