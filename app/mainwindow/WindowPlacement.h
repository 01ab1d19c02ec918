// The main window's placements: read from the user's main ini when the window shows, kept up to
// date while the user moves, sizes, minimises and maximises it, written back when it closes.
// Normal mode keeps them in [Window], tiny mode in [TinyWindow]; keys Left, Top, Width, Height
// and State (0 normal, 1 minimised, 2 maximised).
#pragma once

#include <cstdint>

#include "foundation/system/GlobalData.h"

namespace orbenta {

class TCustomIniFile;

using TWindowPlacement = TGd::TWindowPlacement;

inline constexpr uint8_t PlacementNormal = 0;
inline constexpr uint8_t PlacementMinimized = 1;
inline constexpr uint8_t PlacementMaximized = 2;

// Reads both placements. Missing bounds are Current's, a missing state is maximised; the tiny
// placement always starts normal.
void ReadWindowPlacements(const TCustomIniFile& Ini, const TWindowPlacement& Current, TWindowPlacement (&Placements)[2]);
// Writes both placements. A minimised one is written with the state it had before, so that the
// window comes back as the user saw it last rather than as an icon.
void WriteWindowPlacements(TCustomIniFile& Ini, const TWindowPlacement (&Placements)[2]);

// A size change of the window. Kind is the new state; in the normal state, once the placement is
// loaded, the new size is kept. The state before goes into PreviousState.
void NoteWindowSized(TWindowPlacement& Placement, uint8_t Kind, int32_t Width, int32_t Height, bool PlacementLoaded);

// The state a start that is not linked gives the normal placement: a normal window opens
// maximised when StartMaximized asks for it, a minimised one opens normal.
uint8_t UnlinkedStartState(uint8_t State, bool StartMaximized);

}  // namespace orbenta
