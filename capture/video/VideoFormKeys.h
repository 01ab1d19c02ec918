// What the video window does with a key, with the pedal bits, and when its 4:3 choice is offered:
// the tables of the window's keys, pedal actions and the HDV camera's aspect rule, kept apart from
// the window so that they read as tables.
#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace orbenta {

enum class TVideoKeyAction {
    Pass,                 // not handled: the key goes on as usual
    LeaveFullScreenPass,  // leaves full screen, and the key goes on
    LeaveFullScreen,
    ClosePedal,           // pedal action 4
    ToggleLivePedal,      // pedal action 1
    PendingSave,          // the save bit waits for the pedal's delayed save
    HeldPendingSave,      // Alt+1: the same, once per hold
    HeldToggleLive,       // Alt+2: pedal action 1, once per hold
    Camera1,
    Camera2,
    CloseForm,
    Swallow,
    Help,
    Grab,
    SavePedal,            // pedal action 2
};

inline constexpr int32_t VideoFormHelpContext = 20903;

TVideoKeyAction VideoKeyAction(int Key, Qt::KeyboardModifiers Modifiers, bool FullScreen);

// Pedal bits: the actions and the qualifiers of the save and close bits.
constexpr uint32_t VideoPedalLiveFreeze = 0x01;
constexpr uint32_t VideoPedalSave = 0x02;
constexpr uint32_t VideoPedalOpenClose = 0x04;
constexpr uint32_t VideoPedalFullScreen = 0x08;
constexpr uint32_t VideoPedalQualifierOpen = 0x100;
constexpr uint32_t VideoPedalQualifierClose = 0x200;

// Whether the save bit saves: a save qualified as the camera's opening saves only a frozen picture.
bool VideoPedalSaves(uint32_t Bits, bool FreezeDown);
// Whether the open/close bit closes: not when qualified as an opening alone.
bool VideoPedalCloses(uint32_t Bits);

// The 4:3 crop of a Width x Height picture (the width that gives 4:3 at that height, rounded),
// offered only when it differs from the picture's aspect by more than 0.2; none otherwise.
std::optional<int32_t> Force43Width(int32_t Width, int32_t Height);

}  // namespace orbenta
