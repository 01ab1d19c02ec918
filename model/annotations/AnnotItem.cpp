/*
 * Implements the items' common values and measurements and the list that owns them. An item
 * reaches pixel sizes and settings through its Owner, so the same two points measure differently
 * in lists with different calibrations, and defaults step in without an owner. The list builds an
 * item by kind with itself as owner, but the item joins the list only when it is handed to
 * AddItem. From then on the list decides its lifetime, and erasing or clearing destroys it.
 */
#include "model/annotations/AnnotItem.h"

#include <cmath>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

const TAnnotSettings DefaultSettings;

// Micrometres per pixel; a calibration still at its initial 0 falls below this and counts as
// missing.
constexpr double MinPixelSize = 1e-15;

}  // namespace

// ---- TAnnotItem ----

void TAnnotItem::InvalidValIndex(const char* ClassName, int32_t Index)
{
    throw Exception(Format("%s.GetVal: invalid index: %d", ClassName, Index));
}

// Subclasses pass their unhandled indexes here together with the number of base values. The error
// then reports the index relative to the subclass's own values: Index 20 with Offset 7 is reported
// as 13.
void TAnnotItem::GetBaseVal(int32_t Index, TAnnotValue& Value, const char* ClassName, int32_t Offset)
{
    switch (Index) {
    case 0: Value = GetKind(); break;
    case 1: Value = Bounds.Left; break;
    case 2: Value = Bounds.Top; break;
    case 3: Value = Bounds.Right; break;
    case 4: Value = Bounds.Bottom; break;
    // TAnnotValue has no bool alternative, so the flag is stored as an int32_t.
    case 5: Value = int32_t(Locked ? 1 : 0); break;
    case 6: Value = Text; break;
    default: InvalidValIndex(ClassName, Index - Offset);
    }
}

void TAnnotItem::GetVal(int32_t Index, TAnnotValue& Value) { GetBaseVal(Index, Value, "TAnnotItem", 0); }

const TAnnotSettings& TAnnotItem::Settings() const { return Owner ? Owner->Settings : DefaultSettings; }

bool TAnnotItem::IsMeasuringKind(int32_t Kind)
{
    return Kind == AnnotKindLine || Kind == AnnotKindLineDens || Kind == AnnotKindEndoFile ||
           Kind == AnnotKindLineSeq || Kind == AnnotKindAngle;
}

// Counting stops at this item, so with a line, a text and an angle before it the result is 'C'. An
// item not yet in the list counts all measuring items and gets the label it would have when
// appended.
char TAnnotItem::NextLabelChar() const
{
    int count = 0;
    if (Owner) {
        for (int32_t i = 0; i < Owner->GetCount(); ++i) {
            TAnnotItem& item = Owner->Item(i);
            if (&item == this) break;
            if (IsMeasuringKind(item.GetKind())) ++count;
        }
    }
    return static_cast<char>('A' + count);
}

// Both sizes are replaced together, so a calibrated axis is never mixed with a default one: 30 and
// 0 become 45 and 45 with the initial settings.
void TAnnotItem::GetPixelSizes(double& SX, double& SY) const
{
    SX = Owner ? Owner->Calibration.PixelSizeX : 0;
    SY = Owner ? Owner->Calibration.PixelSizeY : 0;
    if (SX < MinPixelSize || SY < MinPixelSize) {
        SX = Settings().DefaultXMuPD;
        SY = Settings().DefaultYMuPD;
    }
}

double TAnnotItem::CalibratedDistance(const TPoint& P1, const TPoint& P2) const
{
    double sx, sy;
    GetPixelSizes(sx, sy);
    // The coordinates become doubles before subtracting, so distant points can't overflow int32_t.
    // At 45 micrometres, 300 by 400 pixels give 13.5 and 18 mm, hence 22.5 mm.
    return std::hypot((double(P2.X) - double(P1.X)) * sx, (double(P2.Y) - double(P1.Y)) * sy) / 1000;
}

// ---- TAnnotations ----

TAnnotations::~TAnnotations() = default;

void TAnnotations::ClearItems() { items_.clear(); }

TAnnotItem& TAnnotations::Item(int32_t Index) const
{
    if (Index < 0 || size_t(Index) >= items_.size()) throw EListError(Format("List index out of bounds (%d)", Index));
    return *items_[size_t(Index)];
}

int32_t TAnnotations::IndexOf(const TAnnotItem* Item) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == Item) return static_cast<int32_t>(i);
    }
    return -1;
}

// Erasing destroys the object, so the caller's pointer dangles after true, and later items move
// down one index.
bool TAnnotations::DeleteItem(const TAnnotItem* Item)
{
    const int32_t index = IndexOf(Item);
    if (index < 0) return false;
    items_.erase(items_.begin() + index);
    return true;
}

void TAnnotations::ResetItemStates()
{
    for (const auto& item : items_) item->State = 0;
}

// The zeros and empty texts are placeholders for the caller to fill in. Owner is already this
// list, so AddItem won't run AfterLoad for such an item.
std::unique_ptr<TAnnotItem> TAnnotations::CreateItem(int32_t Kind)
{
    switch (Kind) {
    case AnnotKindDot: return std::make_unique<TAiDot>(this, 0, 0);
    case AnnotKindText: return std::make_unique<TAiText>(this, 0, 0, "");
    case AnnotKindLine: return std::make_unique<TAiLine>(this, 0, 0, 0, 0);
    case AnnotKindLineDens: return std::make_unique<TAiLineDens>(this, 0, 0, 0, 0);
    case AnnotKindTomoLine: return std::make_unique<TAiPctTomoLine>(this, 0, 0, 0, 0);
    case AnnotKindRectangle: return std::make_unique<TAiRectangle>(this, 0, 0, 0, 0);
    case AnnotKindEllipse: return std::make_unique<TAiEllipse>(this, 0, 0, 0, 0);
    case AnnotKindArrow: return std::make_unique<TAiArrow>(this, 0, 0, 0, 0);
    case AnnotKindEndoFile: return std::make_unique<TAiEndoFile>(this, std::make_unique<TBezCurve>(3));
    case AnnotKindLineSeq: return std::make_unique<TAiLineSeq>(this, 0, 0);
    case AnnotKindAngle: return std::make_unique<TAiAngle>(this, 0, 0);
    case AnnotKindImplantAngle: return std::make_unique<TAiImplantAngle>(this, 0, 0);
    case AnnotKindCDot: return std::make_unique<TAiCDot>(this, "", 0, TPoint{0, 0});
    case AnnotKindImplant: return std::make_unique<TAiImplant>(this, 0, 0, std::make_unique<TImplantItem>(1), 0);
    default: return nullptr;
    }
}

void TAnnotations::AddItem(std::unique_ptr<TAnnotItem> Item)
{
    // The reference is taken before the move empties Item; it stays valid because the vector holds
    // pointers and not the objects. Item must not be null.
    TAnnotItem& item = *Item;
    const bool adopted = item.Owner != this;
    items_.push_back(std::move(Item));
    if (adopted) {
        // Owner is set first because AfterLoad may measure with the new owner's calibration and
        // settings.
        item.Owner = this;
        item.AfterLoad();
    }
}

}  // namespace orbenta
