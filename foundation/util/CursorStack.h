// A process-wide stack of mouse cursors: an operation pushes the cursor it wants and pops it when
// done, which brings back the cursor shown before; AutoCursor pops when its last reference goes.
//
// The screen cursor is reached through an installable access: a GUI program installs the one of
// foundation/ui/FormPlacementUi.h (the application's override cursor); without one the cursor is
// a plain value, so the stack works in tools and tests. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/Interface.h"

namespace orbenta {

// Cursor identifiers with the runtime's numbers.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// How the stack reads and sets the screen's cursor.
struct TScreenCursorAccess {
    std::function<TCursor()> Get;
    std::function<void(TCursor)> Set;
};
// Installs an access (an empty one restores the plain value) and returns the one installed before.
TScreenCursorAccess SetScreenCursorAccess(TScreenCursorAccess Access);
TCursor GetScreenCursor();
void SetScreenCursor(TCursor Cursor);

// Pushes the screen's current cursor and sets Cursor.
void PushCursor(TCursor Cursor);
void PushHourGlass();
// Sets the screen cursor to the top entry and removes it; nothing when the stack is empty.
void PopCursor();
// The number of pushed cursors.
int CursorStackDepth();

// Pushes Cursor now; pops when the last reference to the returned interface goes.
IntfPtr<IInterface> AutoCursor(TCursor Cursor);
IntfPtr<IInterface> AutoHourGlass();

}  // namespace orbenta
