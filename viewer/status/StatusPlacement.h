// Where the status view files an image: the boxes of the X-ray and colour pages with their pocket
// indexes, the rules that map a pocket index to a panel and box, the newest-first order inside a
// box, the calendar-date filters, the bitewing lists for printing, and the geometry of the panels
// and of a box's command strip. Pure code without widgets, so every rule is testable on its own.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TPatientData;
class TPhotoData;

// The status panels. The box index of a panel is its creation order (the tables below).
enum class TStatPanelId {
    None,
    XrMain,
    XrNew,
    XrOther,
    XrOcclL,
    XrOcclU,
    XrSplitTop,
    XrSplitBottom,
    IoMain,
    IoNew,
};

// A box: its component name and the pocket index an image dropped into it receives.
struct TStatBoxDef {
    const char* Name;
    int32_t PocketIndex;
};
// The boxes of a panel in creation order.
std::span<const TStatBoxDef> StatPanelBoxes(TStatPanelId Panel);
// The component name of a panel ("XrMainStatusView", ...); empty for None.
const char* StatPanelName(TStatPanelId Panel);

// A panel and a box of it; None when the image is not shown on the page.
struct TStatBoxPlace {
    TStatPanelId Panel = TStatPanelId::None;
    int32_t Box = -1;
    bool Found() const { return Panel != TStatPanelId::None; }
    bool operator==(const TStatBoxPlace&) const = default;
};

// The box of the 20-box X-ray layout for a pocket index; -1 for none.
int32_t XrMainBoxIndex(int32_t PocketIndex);
// The X-ray page's box of a pocket index (other, occlusal, main, new; nothing for negative values
// and 10000 and above).
TStatBoxPlace XrBoxOfPocket(int32_t PocketIndex);
// The colour page's box of a pocket index (nothing outside 10000..19999).
TStatBoxPlace IoBoxOfPocket(int32_t PocketIndex);

// Where Photo goes in a box's list that runs newest first (ComparePhotoDataByTime): before the
// first record older than it, or as old with an image id not greater than its own; else at the end.
size_t SortedInsertPosition(const std::vector<TPhotoData*>& List, const TPhotoData& Photo);

// The calendar date of Created lies from the date of Begin through the date of End.
bool IsInTimeRange(TDateTime Created, TDateTime Begin, TDateTime End);
// Created lies in the calendar year Year.
bool IsInYear(TDateTime Created, int32_t Year);

// One image of a bitewing list: the creation time as "%10.4f" (so the list runs oldest first)
// and the image's index in the patient's image list.
struct TBitewingEntry {
    std::string Key;
    int32_t ImageIndex = 0;
    bool operator==(const TBitewingEntry&) const = default;
};
using TBitewingList = std::vector<TBitewingEntry>;
// The open patient's bitewing images for the bitewing prints: with Separate by "bwl1", "bwr1",
// "bwl2" and "bwr2" in the lower-cased tooth codes (an image can land in several lists); without,
// "bwl" goes into L1 and "bwr" into R1 and L2, R2 stay empty. Each list sorted by key.
void BuildBitewingLists(TPatientData& Patient, TBitewingList& L1, TBitewingList& R1, TBitewingList& L2,
                        TBitewingList& R2, bool Separate);

// Layout kinds of the panels.
inline constexpr uint8_t XrLayoutStacked = 0;  // the first four boxes one above the other
inline constexpr uint8_t XrLayoutMain = 1;     // the 20 boxes of the dentition
inline constexpr uint8_t XrLayoutSingle = 2;   // one box filling the panel
inline constexpr uint8_t IoLayoutTwoRows = 0;  // two rows of four
inline constexpr uint8_t IoLayoutRow = 1;
inline constexpr uint8_t IoLayoutColumn = 2;
inline constexpr uint8_t IoLayoutSingle = 3;

// The rectangles of Count boxes on an X-ray or colour panel of Size with the layout Kind (fewer
// than Count when the kind places fewer).
std::vector<QRect> XrPanelLayout(uint8_t Kind, QSize Size, int Count);
std::vector<QRect> IoPanelLayout(uint8_t Kind, QSize Size, int Count);

// The guide lines of the 20-box X-ray layout as polylines.
std::vector<std::vector<QPoint>> XrGuideLines(QSize Size);

// The commands of a box's strip of six cells.
enum class TStripCell { AllImages = 0, Newest = 1, Selected = 2, List = 3, Diagnose = 4, NextPrevious = 5 };
// The left and right edges of cell Cell (0..5) of a strip Width wide (the last ends at Width).
int StripCellLeft(int Cell, int Width);
int StripCellRight(int Cell, int Width);
// The cell under X (0..5, clamped).
TStripCell StripCellAt(int X, int Width);
// Whether a click in the last cell lies above its diagonal (from the top right to the bottom left
// corner), the side of the previous, newer image.
bool AboveNextPreviousDiagonal(QPoint Click, int Width, int StripHeight);

}  // namespace orbenta
