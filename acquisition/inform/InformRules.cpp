/*
 * Answers questions of the input form purely from the arguments, keeping no state and showing
 * nothing itself. Where several conditions hold at once, the order of the tests decides which
 * answer the form gets.
 */
#include "acquisition/inform/InformRules.h"

namespace orbenta {

TAcquireStateLook AcquireStateLook(uint8_t State, uint8_t LastState, bool SoundCapability)
{
    TAcquireStateLook look;
    const bool sound = SoundCapability && LastState != 3;
    // The top bit is dropped, so 129 is treated as 1. LastState is compared whole: 131 does not
    // count as 3 and lets the sound play.
    switch (State & 127) {
    case 1:
        look.LogLine = "InputForm: do SetAcquireState(as_Prepare)";
        look.HourGlass = true;
        break;
    case 2: look.LogLine = "InputForm: do SetAcquireState(as_Prepared)"; break;
    case 3:
    case 7:
        look.LogLine = "InputForm: do SetAcquireState(as_expose)";
        look.ExposureSound = sound;
        break;
    case 10:
        look.LogLine = "InputForm: do SetAcquireState(as_waitforready)";
        look.ExposureSound = sound;
        break;
    // Listed so that they miss the default branch: these states log nothing and do not count as
    // idle.
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 11: break;
    default:  // 0 and 12 to 127
        look.LogLine = "InputForm: do SetAcquireState(as_idle)";
        look.Idle = true;
        break;
    }
    return look;
}

TCloseQuestion CloseQuestionOf(int MultiImageCount, bool ImageWithPixelsShown)
{
    if (MultiImageCount > 0) return TCloseQuestion::UnsavedImages;
    return ImageWithPixelsShown ? TCloseQuestion::UnsavedImage : TCloseQuestion::None;
}

TXrayCommandGate XrayCommandGateOf(bool SessionChanged, bool DisableDigitalXray, bool HasModule, uint8_t StartMode,
                                   const std::string& ModuleName)
{
    // Both refusals come before the module test, so they are given even without a module.
    if (SessionChanged) return TXrayCommandGate::RefuseSessionChanged;
    if (DisableDigitalXray) return TXrayCommandGate::RefuseDisabled;
    if (!HasModule) return TXrayCommandGate::Nothing;
    // The name lets that module start in any mode; others need StartMode 0 to 2.
    return StartMode <= 2 || ModuleName == "Remote Xray" ? TXrayCommandGate::Start : TXrayCommandGate::Nothing;
}

std::string InformCaption(const TInformCaptionFacts& Facts)
{
    // With all parts present: "Title (SIMULATION) [Configuration] - Patient".
    std::string caption = Facts.Title;
    if (Facts.SimulateOption)
        caption += Facts.SimulationActive ? " (SIMULATION)" : " (SIMULATION NOT SUPPORTED)";
    if (Facts.HasModule) caption += " [" + Facts.ConfigurationCaption + "]";
    return caption + " - " + Facts.PatientCaption;
}

}  // namespace orbenta
