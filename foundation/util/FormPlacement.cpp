/*
 * Turns a form's stored text entry into numbers and back, and computes where a form of a given
 * size belongs on the monitors. A caller reads a placement, passes its bounds through
 * ClipFormToMonitor to bring them onto a work area, and writes them again later. Unset coordinates
 * travel through this path as UnsetFormPos and end up aligned to the work area. The functions
 * share no state, and sums of coordinates are made in 64 bits, because that marker is the largest
 * 32-bit value.
 */
#include "foundation/util/FormPlacement.h"

#include <algorithm>
#include <limits>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* kPositionsSection = "WindowPositions";
constexpr const char* kStatesSection = "WindowStates";

// The work area used when no monitor is known.
constexpr TRect kDefaultWorkArea{0, 0, 1920, 1080};

// Intervals that merely touch give 0, and the outer max keeps separate ones from giving a negative
// length.
int64_t Overlap(int64_t a1, int64_t a2, int64_t b1, int64_t b2) { return std::max<int64_t>(0, std::min(a2, b2) - std::max(a1, b1)); }

// The distance between two intervals along one axis (0 when they touch or overlap).
int64_t Gap(int64_t a1, int64_t a2, int64_t b1, int64_t b2)
{
    if (a2 < b1) return b1 - a2;
    if (b2 < a1) return a1 - b2;
    return 0;
}

// Along one axis of the work area (from areaStart, areaExtent long): the form starts at the area's
// start, and one smaller than the area is moved to its far end, centred or stretched to fill it.
void AlignOnAxis(int32_t align, int32_t areaStart, int64_t areaExtent, int32_t& start, int32_t& extent)
{
    start = areaStart;
    // A form at least as long as the area stays at the area's start, so its left or top edge
    // remains in view. For an 800 long form in an area from 0 to 1920, faFar gives 1120 and
    // faCenter 560.
    if (extent >= areaExtent) return;
    if (align == faFar)
        start = static_cast<int32_t>(areaStart + areaExtent - extent);
    else if (align == faCenter)
        start = static_cast<int32_t>(areaStart + (areaExtent - extent) / 2);
    else if (align == faStretch)
        extent = static_cast<int32_t>(areaExtent);
}

// The next blank-separated integer of text from pos; raises EConvertError when there is none.
int32_t NextInteger(const std::string& text, size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // The last number has no blank after it; find then gives npos, which min turns into the end of
    // the text. With nothing left the token is empty, and StrToInt raises.
    const size_t end = std::min(text.find(' ', pos), text.size());
    const std::string token = text.substr(pos, end - pos);
    pos = end;
    return StrToInt(token);
}

}  // namespace

int TMonitorLayout::NearestToRect(const TRect& R) const
{
    int best = -1;
    int64_t bestArea = 0;
    for (size_t i = 0; i < Monitors.size(); ++i) {
        const TRect& m = Monitors[i].Bounds;
        const int64_t area = Overlap(R.Left, R.Right, m.Left, m.Right) * Overlap(R.Top, R.Bottom, m.Top, m.Bottom);
        // The strict comparison lets the earlier monitor win a tie and leaves best at -1 when
        // nothing overlaps, which leads to the distance search below.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) return best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < Monitors.size(); ++i) {
        const TRect& m = Monitors[i].Bounds;
        const int64_t dx = Gap(R.Left, R.Right, m.Left, m.Right);
        const int64_t dy = Gap(R.Top, R.Bottom, m.Top, m.Bottom);
        // The squared distance orders the monitors just as the real one would, so no root is
        // needed. Here too the first of several equally near monitors wins.
        const int64_t distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void ClipFormToMonitor(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height, const TFormShape& Form,
                       const TMonitorLayout& Layout, int MonitorIndex, int32_t HAlign, int32_t VAlign)
{
    const bool haveMonitor = MonitorIndex >= 0 && static_cast<size_t>(MonitorIndex) < Layout.Monitors.size();
    TRect wa = kDefaultWorkArea;
    if (haveMonitor) {
        const TMonitorInfo& target = Layout.Monitors[static_cast<size_t>(MonitorIndex)];
        wa = target.WorkArea;
        // An unset position has no monitor of its own, so it must not be shifted; it goes on
        // unchanged to the visibility test.
        if (Left != UnsetFormPos && Top != UnsetFormPos) {
            const TRect r{Left, Top, static_cast<int32_t>(std::clamp<int64_t>(int64_t{Left} + Width, INT32_MIN, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(int64_t{Top} + Height, INT32_MIN, INT32_MAX))};
            const int found = Layout.NearestToRect(r);
            if (found >= 0 && found != MonitorIndex) {
                const TRect& origin = Layout.Monitors[static_cast<size_t>(found)].Bounds;
                // Keeps the form's offset from its monitor's origin: a Left of 2000 on a monitor
                // starting at 1920 becomes 80 on one starting at 0. The upper limit is one below
                // INT32_MAX so that a shifted position can't turn into UnsetFormPos.
                Left = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Left} + target.Bounds.Left - origin.Left,
                                                                INT32_MIN, INT32_MAX - 1));
                Top = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Top} + target.Bounds.Top - origin.Top,
                                                               INT32_MIN, INT32_MAX - 1));
            }
        }
    }
    const int64_t waWidth = int64_t{wa.Right} - wa.Left;
    const int64_t waHeight = int64_t{wa.Bottom} - wa.Top;

    if (Form.Sizeable) {
        Width = static_cast<int32_t>(std::min<int64_t>(Width, waWidth));
        Height = static_cast<int32_t>(std::min<int64_t>(Height, waHeight));
    } else {
        // The passed size is overwritten by the form's own. Stretching has to be replaced here,
        // since AlignOnAxis would change the extent of a form whose size is fixed.
        Width = Form.Width;
        Height = Form.Height;
        if (HAlign == faStretch) HAlign = faCenter;
        if (VAlign == faStretch) VAlign = faCenter;
    }

    // Widened because UnsetFormPos plus a width would overflow 32 bits. In the default work area
    // Left may be at most 1880 and Top at most 1020. The last two conditions matter for tiny
    // forms: one 30 wide needs a Left of at least 10.
    const int64_t left = Left, top = Top;
    const bool visibleEnough = left >= wa.Left && top >= wa.Top && left <= wa.Left + waWidth - 40 &&
                               top <= wa.Top + waHeight - 60 && left + Width >= wa.Left + 40 &&
                               top + Height >= wa.Top + 40;
    if (visibleEnough) return;

    // Both axes are placed anew even if just one of them failed the test, so a form too far right
    // loses its old Top as well.
    AlignOnAxis(HAlign, wa.Left, waWidth, Left, Width);
    AlignOnAxis(VAlign, wa.Top, waHeight, Top, Height);
}

TPoint FitPointToWorkArea(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TRect& WorkArea)
{
    const int64_t right = int64_t{X} + Width, bottom = int64_t{Y} + Height;
    if (X >= WorkArea.Left && Y >= WorkArea.Top && right <= WorkArea.Right && bottom <= WorkArea.Bottom) return {X, Y};
    // The far edge takes precedence, and the else keeps the near edge from undoing the move: a
    // form 2000 wide at X 0 in an area from 0 to 1920 ends up at -80.
    if (right > WorkArea.Right)
        X = static_cast<int32_t>(int64_t{WorkArea.Right} - Width);
    else if (X < WorkArea.Left)
        X = WorkArea.Left;
    if (bottom > WorkArea.Bottom)
        Y = static_cast<int32_t>(int64_t{WorkArea.Bottom} - Height);
    else if (Y < WorkArea.Top)
        Y = WorkArea.Top;
    return {X, Y};
}

TPoint PlaceBesideArea(const TRect& Area, int32_t Width, int32_t Height, const TRect& WorkArea)
{
    const int64_t roomRight = int64_t{WorkArea.Right} - Area.Right;
    const int64_t roomLeft = int64_t{Area.Left} - WorkArea.Left;
    int32_t x = Area.Right;
    // With Area from 1500 to 1700 in a work area from 0 to 1920, a window 300 wide has 220 on the
    // right and 1500 on the left, so x becomes 1200. When neither side is wide enough and both
    // have equal room, the right side is kept.
    if (roomRight < Width && (roomLeft >= Width || roomLeft > roomRight)) x = static_cast<int32_t>(int64_t{Area.Left} - Width);
    return FitPointToWorkArea(x, Area.Top, Width, Height, WorkArea);
}

TStoredPlacement ReadFormPlacement(const TCustomIniFile& Ini, const std::string& Name, bool Sizeable,
                                   int32_t DefWidth, int32_t DefHeight)
{
    TStoredPlacement p;
    p.Width = DefWidth;
    p.Height = DefHeight;
    // An entry with an empty value counts as no entry: X and Y stay UnsetFormPos and the default
    // size remains.
    const std::string entry = Ini.ReadString(kPositionsSection, Name, "");
    if (!entry.empty()) {
        size_t pos = 0;
        p.X = NextInteger(entry, pos);
        p.Y = NextInteger(entry, pos);
        // Looks past trailing blanks for a third number. "10 20" keeps the default size, while "10
        // 20 800" raises, because a width must be followed by a height. Further numbers are
        // ignored for a form that isn't sizeable.
        if (Sizeable && entry.find_first_not_of(' ', pos) != std::string::npos) {
            p.Width = NextInteger(entry, pos);
            p.Height = NextInteger(entry, pos);
        }
    }
    const int32_t state = Ini.ReadInteger(kStatesSection, Name, 0);
    // Checked before the cast, so a number outside the enumeration, such as 7, becomes wsNormal.
    p.State = (state == 1 || state == 2) ? static_cast<TWindowState>(state) : TWindowState::wsNormal;
    return p;
}

void WriteFormPlacement(TCustomIniFile& Ini, const std::string& Name, bool Sizeable, TWindowState State, int32_t X,
                        int32_t Y, int32_t Width, int32_t Height)
{
    // While minimised or maximised, the position entry is left as it was, so the last normal
    // bounds survive for the next read.
    if (State == TWindowState::wsNormal)
        Ini.WriteString(kPositionsSection, Name,
                        Sizeable ? Format("%d %d %d %d", X, Y, Width, Height) : Format("%d %d", X, Y));
    Ini.WriteInteger(kStatesSection, Name, static_cast<int32_t>(State));
}

}  // namespace orbenta
