// Where forms come back: the stored placement of a form in the program ini, and the rules that
// bring a form onto a monitor's work area when the monitor layout changed since it was stored.
//
// This unit holds the rules as functions of rectangles, so that they work (and are tested)
// without a screen; foundation/ui/FormPlacementUi.h applies them to Qt widgets and screens.
//
// Stored placement, per form name (the form's object name is the key):
//   [WindowPositions] <name> = "X Y Width Height" for a sizeable form, "X Y" for any other;
//                              X and Y relative to the origin of the main form's monitor.
//   [WindowStates]    <name> = 0 normal, 1 minimised, 2 maximised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TCustomIniFile;

// X and Y with this value mean that no position was stored.
inline constexpr int32_t UnsetFormPos = 2147483647;

enum class TWindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// How a form that must be pulled into the work area is aligned, in one direction: at the left
// (top) edge, at the right (bottom) edge, centred, or stretched to the work area's full width
// (height). A form that is not sizeable treats stretching as centring.
enum TFormAlign : int32_t { faNear = 0, faFar = 1, faCenter = 2, faStretch = 3 };

// A monitor: its bounds and its work area (without task bars and docks), in virtual-desktop
// coordinates; Right and Bottom lie just outside.
struct TMonitorInfo {
    TRect Bounds;
    TRect WorkArea;
};

// The monitors of the desktop, primary first.
struct TMonitorLayout {
    std::vector<TMonitorInfo> Monitors;

    // The index of the monitor nearest the rectangle: the one it overlaps most, else the one
    // closest to it; -1 without monitors.
    int NearestToRect(const TRect& R) const;
    int NearestToPoint(int32_t X, int32_t Y) const { return NearestToRect({X, Y, X + 1, Y + 1}); }
};

// What the rules need of a form.
struct TFormShape {
    bool Sizeable = true;
    int32_t Width = 0;   // current size
    int32_t Height = 0;
};

// Fits a form's bounds to a monitor (MonitorIndex in Layout; -1 for none):
// 1. With a monitor, WA is its work area; a set position (Left and Top not UnsetFormPos) that
//    lies nearest another monitor is moved by the difference of the two monitors' origins. Without
//    a monitor, WA is (0, 0, 1920 x 1080).
// 2. A sizeable form's Width and Height are limited to WA's; any other form keeps its current
//    size, and stretching becomes centring.
// 3. A form inside WA, at least 40 pixels from its right and left and 60 from its bottom edge
//    (and reaching 40 into it from the left and top), stays. An unset position never does.
// 4. Otherwise it is placed at WA's left and top edges and aligned by HAlign and VAlign where it
//    is smaller than WA.
void ClipFormToMonitor(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height, const TFormShape& Form,
                       const TMonitorLayout& Layout, int MonitorIndex, int32_t HAlign, int32_t VAlign);

// The position at which a form of the given size placed at (X, Y) lies inside WorkArea where it
// can: moved left (up) when it reaches beyond the right (bottom) edge, else right (down) when it
// starts before the left (top) edge.
TPoint FitPointToWorkArea(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TRect& WorkArea);

// The position of a window of the given size beside Area, inside WorkArea: to the right of Area
// where it fits there, else to its left, else at the side with more room (pushed into WorkArea,
// so it may cover part of Area); its top at Area's top, moved up where it would reach below.
TPoint PlaceBesideArea(const TRect& Area, int32_t Width, int32_t Height, const TRect& WorkArea);

// A placement read from the ini.
struct TStoredPlacement {
    int32_t X = UnsetFormPos;
    int32_t Y = UnsetFormPos;
    int32_t Width = 0;
    int32_t Height = 0;
    TWindowState State = TWindowState::wsNormal;
};

// Reads the placement of the named form: X and Y (and, for a sizeable form, width and height when
// the entry holds more than two numbers; DefWidth and DefHeight otherwise); unset X and Y when
// there is no entry. An entry that is not a list of integers raises EConvertError.
TStoredPlacement ReadFormPlacement(const TCustomIniFile& Ini, const std::string& Name, bool Sizeable,
                                   int32_t DefWidth, int32_t DefHeight);

// Writes the placement of the named form: the position entry (X and Y relative to the main
// monitor's origin) only for a normal window state, the state always.
void WriteFormPlacement(TCustomIniFile& Ini, const std::string& Name, bool Sizeable, TWindowState State, int32_t X,
                        int32_t Y, int32_t Width, int32_t Height);

}  // namespace orbenta
