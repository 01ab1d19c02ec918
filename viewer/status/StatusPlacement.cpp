/*
 * Turns pocket indexes, creation dates and panel sizes into box positions, using constant tables
 * and plain arithmetic without stored state. An image's pocket index first selects a panel and box
 * number; the same number then picks the box's entry in the panel's table and its rectangle in the
 * panel layout. These three orders therefore have to change together. The date tests work on whole
 * days, and the strip functions share one division into sixths for drawing edges and finding
 * clicks.
 */
#include "viewer/status/StatusPlacement.h"

#include <algorithm>
#include <array>

#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

// The position in this table is the box number that XrMainBoxIndex returns, and XrPanelLayout
// emits its 20 rectangles in the same sequence: two upper right, four upper centre, two upper
// left, four bitewing, then the lower ones likewise. Moving an entry here alone would show images
// under the wrong box.
constexpr std::array<TStatBoxDef, 20> XrMainBoxes{{
    {"xrupperr2", 301},  {"xrupperr1", 300},  {"xruppercr2", 448}, {"xruppercr1", 449}, {"xruppercl1", 451},
    {"xruppercl2", 452}, {"xrupperl1", 500},  {"xrupperl2", 501},  {"xrbwr2", 101},     {"xrbwr1", 100},
    {"xrbwl1", 200},     {"xrbwl2", 201},     {"xrlowerr2", 601},  {"xrlowerr1", 600},  {"xrlowercr2", 748},
    {"xrlowercr1", 749}, {"xrlowercl1", 751}, {"xrlowercl2", 752}, {"xrlowerl1", 800},  {"xrlowerl2", 801},
}};
constexpr std::array<TStatBoxDef, 1> XrNewBoxes{{{"xrNewBox", 0}}};
constexpr std::array<TStatBoxDef, 1> XrOtherBoxes{{{"xrOtherbox", 3}}};
constexpr std::array<TStatBoxDef, 1> XrOcclLBoxes{{{"xrOcclLbox", 2020}}};
constexpr std::array<TStatBoxDef, 1> XrOcclUBoxes{{{"xrOcclUbox", 2010}}};
// The upper boxes take numbers 0 to 3 and the lower ones 4 to 7, which IoBoxOfPocket relies on
// when it computes the number from the pocket index.
constexpr std::array<TStatBoxDef, 8> IoMainBoxes{{
    {"ioupper1", 10100},
    {"ioupper2", 10101},
    {"ioupper3", 10102},
    {"ioupper4", 10103},
    {"iolower1", 10200},
    {"iolower2", 10201},
    {"iolower3", 10202},
    {"iolower4", 10203},
}};
constexpr std::array<TStatBoxDef, 1> IoNewBoxes{{{"ionew", 10000}}};

}  // namespace

std::span<const TStatBoxDef> StatPanelBoxes(TStatPanelId Panel)
{
    switch (Panel) {
    case TStatPanelId::XrMain:
    case TStatPanelId::XrSplitTop:
    case TStatPanelId::XrSplitBottom: return XrMainBoxes;
    case TStatPanelId::XrNew: return XrNewBoxes;
    case TStatPanelId::XrOther: return XrOtherBoxes;
    case TStatPanelId::XrOcclL: return XrOcclLBoxes;
    case TStatPanelId::XrOcclU: return XrOcclUBoxes;
    case TStatPanelId::IoMain: return IoMainBoxes;
    case TStatPanelId::IoNew: return IoNewBoxes;
    case TStatPanelId::None: break;
    }
    return {};
}

const char* StatPanelName(TStatPanelId Panel)
{
    switch (Panel) {
    case TStatPanelId::XrMain: return "XrMainStatusView";
    case TStatPanelId::XrNew: return "XrNewStatusView";
    case TStatPanelId::XrOther: return "XrOtherStatusView";
    case TStatPanelId::XrOcclL: return "xrOcclLStatusView";
    case TStatPanelId::XrOcclU: return "XrOcclUStatusView";
    case TStatPanelId::XrSplitTop: return "XrSplitTopStatView";
    case TStatPanelId::XrSplitBottom: return "XrSplitBottomStatView";
    case TStatPanelId::IoMain: return "IoMainStatusView";
    case TStatPanelId::IoNew: return "IoNewStatusView";
    case TStatPanelId::None: break;
    }
    return "";
}

// Several pocket indexes may share a box, so this is wider than the table: 301 and 302 both give
// box 0, though a drop there assigns 301. Likewise 450 lands in box 4, whose own index is 451.
int32_t XrMainBoxIndex(int32_t PocketIndex)
{
    switch (PocketIndex) {
    case 301:
    case 302: return 0;
    case 300: return 1;
    case 448: return 2;
    case 449: return 3;
    case 450:
    case 451: return 4;
    case 452: return 5;
    case 500: return 6;
    case 501:
    case 502: return 7;
    case 101: return 8;
    case 100: return 9;
    case 200: return 10;
    case 201: return 11;
    case 601:
    case 602: return 12;
    case 600: return 13;
    case 748: return 14;
    case 749: return 15;
    case 750:
    case 751: return 16;
    case 752: return 17;
    case 800: return 18;
    case 801:
    case 802: return 19;
    default: return -1;
    }
}

TStatBoxPlace XrBoxOfPocket(int32_t PocketIndex)
{
    // The order of tests matters, because the last range, 0 to 9999, also contains the indexes
    // tested before it. So 2010 reaches XrOcclU, while 2011 matches nothing earlier and falls to
    // XrNew.
    if (PocketIndex >= 1 && PocketIndex <= 4) return {TStatPanelId::XrOther, 0};
    if (PocketIndex == 2010) return {TStatPanelId::XrOcclU, 0};
    if (PocketIndex == 2020) return {TStatPanelId::XrOcclL, 0};
    if (const int32_t box = XrMainBoxIndex(PocketIndex); box >= 0) return {TStatPanelId::XrMain, box};
    if (PocketIndex >= 0 && PocketIndex <= 9999) return {TStatPanelId::XrNew, 0};
    return {};
}

TStatBoxPlace IoBoxOfPocket(int32_t PocketIndex)
{
    if (PocketIndex >= 10100 && PocketIndex <= 10103) return {TStatPanelId::IoMain, PocketIndex - 10100};
    // The offset of 4 skips the upper row: 10202 gives 10202 - 10200 + 4 = box 6.
    if (PocketIndex >= 10200 && PocketIndex <= 10203) return {TStatPanelId::IoMain, PocketIndex - 10200 + 4};
    // These four indexes have no box of their own and join the last box of a row, 3 above or 7
    // below. They must be caught before the general range, which would send them to IoNew.
    if (PocketIndex == 10300 || PocketIndex == 10302) return {TStatPanelId::IoMain, 3};
    if (PocketIndex == 10301 || PocketIndex == 10303) return {TStatPanelId::IoMain, 7};
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return {TStatPanelId::IoNew, 0};
    return {};
}

size_t SortedInsertPosition(const std::vector<TPhotoData*>& List, const TPhotoData& Photo)
{
    // The list must already be in order, since the scan stops at the first record that does not
    // sort ahead of Photo. A record that compares equal ends up behind the new one, and an empty
    // list gives 0.
    for (size_t i = 0; i < List.size(); ++i)
        if (TPhotoData::ComparePhotoDataByTime(Photo, *List[i]) <= 0) return i;
    return List.size();
}

bool IsInTimeRange(TDateTime Created, TDateTime Begin, TDateTime End)
{
    // Dropping the time of day makes both ends inclusive: an image taken at 23:59 on the last day
    // still counts. If Begin falls on a later day than End, nothing matches.
    const TDateTime day = DateOf(Created);
    return day >= DateOf(Begin) && day <= DateOf(End);
}

bool IsInYear(TDateTime Created, int32_t Year)
{
    // The check has to come before the cast to uint16_t, which would wrap 67559 round to 2023.
    if (Year < 1 || Year > 9999) return false;
    const TDateTime first = EncodeDate(uint16_t(Year), 1, 1);
    const TDateTime last = EncodeDate(uint16_t(Year), 12, 31);
    return IsInTimeRange(Created, first, last);
}

void BuildBitewingLists(TPatientData& Patient, TBitewingList& L1, TBitewingList& R1, TBitewingList& L2,
                        TBitewingList& R2, bool Separate)
{
    L1.clear();
    R1.clear();
    L2.clear();
    R2.clear();
    for (int32_t i = 0; i < Patient.Photos.Count(); ++i) {
        const TPhotoData& photo = *Patient.Photos.GetPhotoData(i);
        const std::string codes = LowerCase(photo.ToothCodes);
        // Keys are compared as text, so the padding matters: 9999.5 becomes " 9999.5000", and its
        // leading space sorts before "45000.5000". Four decimals of a day are steps of 8.64
        // seconds, so images taken close together can share a key.
        const TBitewingEntry entry{Format("%10.4f", photo.CreatedTime), i};
        auto has = [&](const char* Key) { return codes.find(Key) != std::string::npos; };
        if (Separate) {
            if (has("bwl1")) L1.push_back(entry);
            if (has("bwr1")) R1.push_back(entry);
            if (has("bwl2")) L2.push_back(entry);
            if (has("bwr2")) R2.push_back(entry);
        } else {
            // This is a substring search, so "bwl" also finds "bwl1" and "bwl2", and an image with
            // codes for both sides enters L1 and R1.
            if (has("bwl")) L1.push_back(entry);
            if (has("bwr")) R1.push_back(entry);
        }
    }
    // A stable sort keeps images with equal keys in the order of the patient's list.
    for (TBitewingList* list : {&L1, &R1, &L2, &R2})
        std::stable_sort(list->begin(), list->end(),
                         [](const TBitewingEntry& A, const TBitewingEntry& B) { return A.Key < B.Key; });
}

namespace {

// The grid lines of the 20-box X-ray layout.
struct TXrGrid {
    // W and H must stay declared first: members are initialised in declaration order, and the
    // other lines are computed from them. A size of 402 by 302 gives W 400, H 300, xA 101, xB 301,
    // yA 101, yM 151 and yB 201.
    int W, H, x0, xA, xB, y0, yA, yM, yB;
    explicit TXrGrid(QSize Size)
        : W(Size.width() - 2), H(Size.height() - 2), x0(1), xA(W / 4 + 1), xB(3 * W / 4 + 1), y0(1),
          yA(2 * H / 6 + 1), yM(3 * H / 6 + 1), yB(4 * H / 6 + 1)
    {
    }
};

}  // namespace

std::vector<QRect> XrPanelLayout(uint8_t Kind, QSize Size, int Count)
{
    std::vector<QRect> boxes;
    const int width = Size.width(), height = Size.height();
    if (Count <= 0) return boxes;
    switch (Kind) {
    case XrLayoutMain: {
        const TXrGrid g(Size);
        // For the 402 by 302 panel h, r and s are 50 and t is 114. Box 0 then starts at x 4 and is
        // 46 wide, and box 1 starts at 52, leaving a gap of 2 pixels.
        const int h = (g.xA - g.x0) / 2, r = (g.xB - g.xA) / 4, t = 2 * g.H / 5 - 6, s = (g.x0 + g.W - g.xB) / 2;
        const int f = (g.xA - g.x0) / 2, gs = (g.x0 + g.W - g.xB) / 2;
        const int lowTop = g.yB + 5, lowHeight = g.y0 + g.H - g.yB - 7;
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.x0 + 3 + i * (h - 2), g.y0 + 2, h - 4, g.yA - g.y0 - 6);
        // The centre boxes are placed from the middle line, 5 pixels clear of it, not from the
        // panel's top: with yM 151 and t 114 they run from y 32 to 146.
        for (int i = 0; i < 4; ++i) boxes.emplace_back(g.xA + 4 + r * i, g.yM - t - 5, r - 4, t);
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.xB + 5 + i * (s - 2), g.y0 + 2, s - 4, g.yA - g.y0 - 6);
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.x0 + 3 + i * (f - 3), g.yA + 4, f - 5, g.yB - g.yA - 8);
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.xB + 5 + i * (gs - 3), g.yA + 4, gs - 5, g.yB - g.yA - 8);
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.x0 + 3 + i * (h - 2), lowTop, h - 4, lowHeight);
        for (int i = 0; i < 4; ++i) boxes.emplace_back(g.xA + 4 + r * i, g.yM + 5, r - 4, t);
        for (int i = 0; i < 2; ++i) boxes.emplace_back(g.xB + 5 + i * (s - 2), lowTop, s - 4, lowHeight);
        break;
    }
    case XrLayoutStacked:
        for (int i = 0; i < std::min(Count, 4); ++i) boxes.emplace_back(3, 2 + i * (height / 4 - 2), width - 6, height / 4 - 2);
        break;
    case XrLayoutSingle: boxes.emplace_back(1, 1, width - 2, height - 2); break;
    default: break;
    }
    // The main and single kinds place their boxes regardless of Count, so the surplus is cut here
    // to leave no rectangle without a box.
    if (int(boxes.size()) > Count) boxes.resize(size_t(Count));
    return boxes;
}

std::vector<QRect> IoPanelLayout(uint8_t Kind, QSize Size, int Count)
{
    std::vector<QRect> boxes;
    const int width = Size.width(), height = Size.height(), n = Count;
    if (Count <= 0) return boxes;
    switch (Kind) {
    case IoLayoutTwoRows: {
        const int b = height / 2 - 6, c = (width - 6) / 4 - 8;
        for (int i = 0; i < std::min(Count, 8); ++i) {
            const int column = i % 4;
            // Multiplying before dividing spreads the rounding over the columns: a width of 400
            // puts them at x 3, 104, 205 and 306, each 90 wide.
            boxes.emplace_back(column * (width + 4) / 4 + 3, i < 4 ? 2 : height / 2 + 2, c, b);
        }
        break;
    }
    case IoLayoutRow:
        // The early return for Count <= 0 keeps this division, and the one for columns, from
        // dividing by zero.
        for (int i = 0; i < n; ++i) boxes.emplace_back(i * width / n + 3, 2, (width - 6) / n - 6, height - 4);
        break;
    case IoLayoutColumn:
        for (int i = 0; i < n; ++i) boxes.emplace_back(3, 2 + i * (height / n - 2), width - 6, height / n - 2);
        break;
    case IoLayoutSingle: boxes.emplace_back(1, 1, width - 2, height - 2); break;
    default: break;
    }
    return boxes;
}

std::vector<std::vector<QPoint>> XrGuideLines(QSize Size)
{
    const TXrGrid g(Size);
    return {
        {{g.x0, g.yA}, {g.xA, g.yA}, {g.xA, g.yB}, {g.x0, g.yB}},
        {{g.x0 + g.W - 1, g.yA}, {g.xB, g.yA}, {g.xB, g.yB}, {g.x0 + g.W - 1, g.yB}},
        {{g.xA, g.yM}, {g.xB, g.yM}},
    };
}

int StripCellLeft(int Cell, int Width) { return Cell * Width / 6; }

// Cell 5 ends at Width itself, and each other cell ends where the next begins: at width 100 the
// edges are 0, 16, 33, 50, 66, 83 and 100.
int StripCellRight(int Cell, int Width) { return Cell >= 5 ? Width : (Cell + 1) * Width / 6; }

TStripCell StripCellAt(int X, int Width)
{
    // A strip without width must return before the division below. There, a click left of the
    // strip clamps to cell 0, and X equal to Width, which would give 6, clamps to cell 5.
    if (Width <= 0) return TStripCell::AllImages;
    return TStripCell(std::clamp(X * 6 / Width, 0, 5));
}

// Both sides are multiplied out in 64 bits to avoid division. With width 120 and height 20 the
// cell spans 100 to 120: a click at (105, 10) compares 200 < 300 and is above, one at (115, 10)
// compares 200 < 100 and is not. A point exactly on the line counts as below.
bool AboveNextPreviousDiagonal(QPoint Click, int Width, int StripHeight)
{
    const int left = StripCellLeft(5, Width), right = StripCellRight(5, Width);
    // The diagonal runs from (right, 0) to (left, StripHeight): above it y < H (right - x) / (right - left).
    return int64_t(Click.y()) * (right - left) < int64_t(StripHeight) * (right - Click.x());
}

}  // namespace orbenta
