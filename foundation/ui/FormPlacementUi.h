// Window placement on Qt widgets and screens: forms come back where the user left them, on the
// main form's monitor, pulled into the work area when the monitor layout changed. The rules
// themselves are in foundation/util/FormPlacement.h; this unit applies them to widgets.
//
// A form is a top-level QWidget; its object name is its key in the ini. It counts as sizeable
// unless its minimum and maximum sizes are equal (or it asks for a fixed-size dialog frame).
// Positions are the window's frame position (QWidget::pos), sizes its client size.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/util/FormPlacement.h"

class QScreen;
class QWidget;

namespace orbenta {

class TCustomIniFile;

// The monitors as the rules see them: QGuiApplication::screens() in order (primary first), with
// their geometry and available geometry.
TMonitorLayout CurrentMonitorLayout();

// The screen with that index when 0 <= Index < count; otherwise the main form's screen, or the
// primary screen without a main form.
QScreen* MonitorByIndex(int Index);
// The index of the screen in CurrentMonitorLayout(), or -1.
int MonitorIndexOf(const QScreen* Screen);

// The screen nearest a form: its parent window's when it has one; else the active window's;
// otherwise MonitorByIndex(-1).
QScreen* GetFormMonitor(const QWidget* Form);

// Whether the rules treat the form as sizeable.
bool IsSizeableForm(const QWidget* Form);

// Places the form at (X, Y), moved into the work area of the screen nearest that point where it
// would reach beyond it.
void FitFormToWorkArea(int32_t X, int32_t Y, QWidget* Form);

// Gives the form its bounds and state on the chosen screen: the screen of MonitorIndex when valid;
// else the main form's screen when Form is another form; else the screen nearest Wnd (or the
// form's owner), the active window, or the rectangle itself, in that order. The bounds are fitted
// with ClipFormToMonitor first. Nothing for a null form.
void SetFormBoundsOnMonitor(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TWindowState WindowState,
                            QWidget* Form, const QWidget* Wnd, int MonitorIndex, int32_t HAlign, int32_t VAlign);

// Restores the form's stored placement (DefWidth x DefHeight and no position when none is stored)
// with SetFormBoundsOnMonitor on the main form's screen. A form with a layout that was never sized
// first takes its layout's size. A dialog with a parent opens at least at its layout's size and,
// with no stored position, centred over its parent's window (then fitted to the work area); other
// forms without a stored position are aligned by HAlign and VAlign. A stored entry that is not a
// list of integers raises EConvertError. Nothing for a null ini or form.
void LoadFormPlacement(const TCustomIniFile* Ini, QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                       int32_t VAlign);
// LoadFormPlacement with the form's current size (its layout's, when it was never sized) as the
// default.
void LoadFormPlacementDef(const TCustomIniFile* Ini, QWidget* Form, int32_t HAlign, int32_t VAlign);
// Stores the form's placement: its position relative to the main form's screen and its size while
// its state is normal, its state always. Nothing for a null ini or form.
void SaveFormPlacement(TCustomIniFile* Ini, const QWidget* Form);

// Raises and activates the window; true when the request could be made (the window is shown).
bool ForceForegroundWindow(QWidget* Wnd);

// True while the primary mouse button is pressed.
bool IsMouseButtonDown();

// Lets the cursor stack (foundation/util/CursorStack.h) show its cursors as the application's override
// cursor. Call once the application object exists.
void InstallQtScreenCursor();

// Lets the program settings manager place forms with the functions above (its placement operations
// do nothing until then). The application core calls it once at start-up.
void InstallSettingsMgrFormPlacement();

}  // namespace orbenta
