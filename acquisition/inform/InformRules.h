// The decisions of the X-ray input form that need no window: what an acquire state shows, which
// close question is asked, whether an X-ray command may start, and the form's caption. The form
// (acquisition/ui/InputFormMx.h) acts on the answers.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// How the form shows a device's acquire state.
struct TAcquireStateLook {
    std::string LogLine;      // empty: nothing is logged
    bool HourGlass = false;   // the form's cursor; otherwise the normal one
    bool ExposureSound = false;
    bool Idle = false;        // CloseBtn says "Exit" when no image is shown; sensor buttons refreshed
};

// State is the instance's acquire state as reported (masked with 127 here); LastState the one of
// the callback before, unmasked; SoundCapability whether the configuration's devices ask for the
// ready-to-expose sound. The sound is not played again while the last state was 3.
TAcquireStateLook AcquireStateLook(uint8_t State, uint8_t LastState, bool SoundCapability);

enum class TCloseQuestion {
    None,           // the form closes
    UnsavedImage,   // text 390: Yes closes
    UnsavedImages,  // text 744: Yes clears the list and closes
};
TCloseQuestion CloseQuestionOf(int MultiImageCount, bool ImageWithPixelsShown);

enum class TXrayCommandGate {
    RefuseSessionChanged,  // text 1916
    RefuseDisabled,        // digital X-ray devices are disabled by the program option
    Start,
    Nothing,               // no current module, or one whose devices the command does not start
};
TXrayCommandGate XrayCommandGateOf(bool SessionChanged, bool DisableDigitalXray, bool HasModule, uint8_t StartMode,
                                   const std::string& ModuleName);

struct TInformCaptionFacts {
    std::string Title;               // text 125
    bool SimulateOption = false;     // program setting Simulate
    bool SimulationActive = false;   // a connection of the configuration can simulate
    bool HasModule = false;
    std::string ConfigurationCaption;
    std::string PatientCaption;      // as the user's rights allow
};
std::string InformCaption(const TInformCaptionFacts& Facts);

}  // namespace orbenta
