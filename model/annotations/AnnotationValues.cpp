/*
 * Turns nested value lists into annotation objects with points and drag handles, and writes the
 * objects back as such lists. Loading picks the class by the stored kind, rebuilds the points and
 * handles, and then reads the values of that class. The container keeps two sequences in step, the
 * records in Values() and the objects in objects_, and its edits change both in the same order.
 * Selected and Hot point into objects_ without owning anything, so they are cleared before the
 * object they name is freed.
 */
#include "model/annotations/AnnotationValues.h"

#include "foundation/base/HvxApp.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta::pv {

// --- handles ------------------------------------------------------------------------------------

TAoHandle* TAoHandleList::AddHandle(const TPoint& point, uint8_t kind, int32_t pointIndex)
{
    auto handle = std::make_unique<TAoHandle>();
    // Taken before the append, so the count is the new handle's own place: 0 for the first, 1 for
    // the second.
    handle->Index = Count();
    handle->HandleKind = kind;
    handle->Point = point;
    handle->PointIndex = pointIndex;
    handles_.push_back(std::move(handle));
    // Each handle is allocated separately, so this pointer and the Link pointers stay valid when
    // the vector grows.
    Active = handles_.back().get();
    return Active;
}

TAoHandle* TAoHandleList::AddLinkedHandle(const TPoint& point, uint8_t kind, TAoHandle* linked, int32_t pointIndex)
{
    // AddHandle has already made the new handle active; the link does not change that.
    TAoHandle* handle = AddHandle(point, kind, pointIndex);
    handle->Link = linked;
    return handle;
}

void TAoHandleList::Clear()
{
    // Active points into handles_ and would dangle once the handles are freed. An object's
    // CurrentHandle is not reset here, which is why InitPoint1 assigns it right after clearing.
    Active = nullptr;
    handles_.clear();
}

TAoHandle* TAoHandleList::GetHandle(int32_t index) const
{
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
    return handles_[static_cast<size_t>(index)].get();
}

// --- objects ------------------------------------------------------------------------------------

IntfPtr<IPersistentValues> TAoBase::SaveToValues() const
{
    IntfPtr<IPersistentValues> values = Supports<IPersistentValues>(PvFactory().CreateValue(VALTYPE_VALUES, "", true));
    values->SetInteger(AO_BASE_KIND, Kind);
    // An object without points stores (0, 0), the same value that a missing point is read as.
    values->SetPoint(AO_BASE_PT1, Points.empty() ? TPoint{} : Points.front());
    values->SetInteger(AO_BASE_COLOR, Color);
    WriteOwnValues(*values);
    return values;
}

void TAoBase::WriteOwnValues(IPersistentValues&) const {}

void TAoBase::ReadBase(IPersistentValues& values)
{
    InitPoint1(values.GetInteger(AO_BASE_COLOR, 0), values.GetPoint(AO_BASE_PT1));
}

void TAoBase::LoadFromValues(IPersistentValues& values) { ReadBase(values); }

// Starts the object afresh: calling it again drops a second point and its handle, so InitPoint2
// has to follow for kinds that have two points.
void TAoBase::InitPoint1(int32_t color, const TPoint& point)
{
    Color = color;
    Points.assign(1, point);
    DragOffset = {};
    Handles.Clear();
    CurrentHandle = Handles.AddHandle(point, AoHandlePoint, 0);
}

void TAoBase::InitPoint2(const TPoint& point, uint8_t handleKind)
{
    // Expects InitPoint1 to have run: the new point then gets index 1 and its handle links to
    // handle 0. With no handles present the link is null.
    Points.push_back(point);
    TAoHandle* first = Handles.Count() > 0 ? Handles.GetHandle(0) : nullptr;
    CurrentHandle =
        Handles.AddLinkedHandle(point, handleKind, first, static_cast<int32_t>(Points.size()) - 1);
}

void TAo2Coord::WriteOwnValues(IPersistentValues& values) const
{
    values.SetPoint(AO_2COORD_PT2, Points.size() > 1 ? Points[1] : TPoint{});
}

void TAo2Coord::LoadFromValues(IPersistentValues& values)
{
    // The order matters. ReadBase reduces the object to one point and one handle, InitPoint2 adds
    // the second of each, and ReadOwnValues comes last, when the geometry is complete.
    ReadBase(values);
    InitPoint2(values.GetPoint(AO_2COORD_PT2), AoHandleSecondPoint);
    // Replaces the provisional kind 1 with that of the class: 5 for a line, 4 for a rectangle or
    // ellipse.
    CurrentHandle->HandleKind = SecondHandleKind();
    ReadOwnValues(values);
}

void TAoLine::SetArrows(bool begin, bool end)
{
    BeginArrow = begin;
    EndArrow = end;
}

void TAoLine::WriteOwnValues(IPersistentValues& values) const
{
    TAo2Coord::WriteOwnValues(values);
    values.SetBoolean(AO_LINE_BEGINARROW, BeginArrow);
    values.SetBoolean(AO_LINE_ENDARROW, EndArrow);
}

void TAoLine::ReadOwnValues(IPersistentValues& values)
{
    EndArrow = values.GetBoolean(AO_LINE_ENDARROW, false);
    BeginArrow = values.GetBoolean(AO_LINE_BEGINARROW, false);
}

void TAoText::SetTextProps(const std::string& text, int32_t color, int32_t styles, int32_t size,
                           const std::string& fontName)
{
    Text = text;
    TextColor = color;
    // Bits above the four styles are dropped: 0x13 becomes 0x03, bold and italic. Writing and
    // loading apply the same mask, so a stray bit in a stored record does not survive either.
    FontStyles = styles & AoFontStyleMask;
    FontSize = size;
    FontName = fontName;
}

void TAoText::WriteOwnValues(IPersistentValues& values) const
{
    values.SetString(AO_TEXT_FONTNAME, FontName);
    values.SetInteger(AO_TEXT_FONTSIZE, FontSize);
    values.SetInteger(AO_TEXT_FONTSTYLES, FontStyles & AoFontStyleMask);
    values.SetString(AO_TEXT_TEXT, Text);
    values.SetInteger(AO_TEXT_COLOR, TextColor);
}

void TAoText::LoadFromValues(IPersistentValues& values)
{
    ReadBase(values);
    FontName = values.GetString(AO_TEXT_FONTNAME, "");
    FontSize = values.GetInteger(AO_TEXT_FONTSIZE, 0);
    FontStyles = values.GetInteger(AO_TEXT_FONTSTYLES, 0) & AoFontStyleMask;
    TextColor = values.GetInteger(AO_TEXT_COLOR, 0);
    Text = values.GetString(AO_TEXT_TEXT, "");
}

void TAoFilled::SetFillProps(bool filled, int32_t fillColor, int32_t styles, int32_t size, const std::string& fontName,
                             int32_t textColor, const std::string& text, bool symmetric)
{
    Filled = filled;
    FillColor = fillColor;
    FontStyles = styles & AoFontStyleMask;
    FontSize = size;
    FontName = fontName;
    TextColor = textColor;
    Text = text;
    Symmetric = symmetric;
}

void TAoFilled::WriteOwnValues(IPersistentValues& values) const
{
    // Writes the second point, which the base class version would leave out. The text names below
    // are shared with TAoText without a clash, because each object has a nested list to itself.
    TAo2Coord::WriteOwnValues(values);
    values.SetInteger(AO_FILLED_COLOR, FillColor);
    values.SetBoolean(AO_FILLED_FILLED, Filled);
    values.SetBoolean(AO_FILLED_SYMMETRIC, Symmetric);
    values.SetString(AO_TEXT_TEXT, Text);
    values.SetInteger(AO_TEXT_COLOR, TextColor);
    values.SetString(AO_TEXT_FONTNAME, FontName);
    values.SetInteger(AO_TEXT_FONTSIZE, FontSize);
    values.SetInteger(AO_TEXT_FONTSTYLES, FontStyles & AoFontStyleMask);
}

void TAoFilled::ReadOwnValues(IPersistentValues& values)
{
    FillColor = values.GetInteger(AO_FILLED_COLOR, 0);
    Filled = values.GetBoolean(AO_FILLED_FILLED, false);
    Symmetric = values.GetBoolean(AO_FILLED_SYMMETRIC, false);
    Text = values.GetString(AO_TEXT_TEXT, "");
    TextColor = values.GetInteger(AO_TEXT_COLOR, 0);
    FontName = values.GetString(AO_TEXT_FONTNAME, "");
    FontSize = values.GetInteger(AO_TEXT_FONTSIZE, 0);
    FontStyles = values.GetInteger(AO_TEXT_FONTSTYLES, 0) & AoFontStyleMask;
}

std::unique_ptr<TAoBase> CreateAnnotationObject(uint8_t kind)
{
    // Callers must handle the null result: ValuesChanged reports and skips the record, while
    // NewAnnotation raises an exception.
    switch (kind) {
        case AoKindLine: return std::make_unique<TAoLine>();
        case AoKindLineSequence: return std::make_unique<TAoLineSequence>();
        case AoKindText: return std::make_unique<TAoText>();
        case AoKindIndicator: return std::make_unique<TAoIndicator>();
        case AoKindRectangle: return std::make_unique<TAoRectangle>();
        case AoKindEllipse: return std::make_unique<TAoEllipse>();
        default: return nullptr;
    }
}

// --- container ----------------------------------------------------------------------------------

TAoBase& TAnnotations::GetObject(int32_t index) const
{
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
    return *objects_[static_cast<size_t>(index)];
}

void TAnnotations::ValuesChanged()
{
    TPersistentValuesClass::ValuesChanged();
    // Must precede the clear, which frees the objects these point to. References obtained earlier
    // from GetObject or AddAnnotation end here too.
    Selected = Hot = nullptr;
    objects_.clear();
    if (!Values()) return;
    const int32_t count = Values()->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IPersistentValues> member = Supports<IPersistentValues>(Values()->GetItem(i));
        // Members that are not nested lists are passed over silently; they are no annotation
        // records.
        if (!member) continue;
        // Just the low byte counts, so 0x10E is read as 14, a rectangle. A record without a kind
        // gives 0, which is not in the table and is reported below.
        const auto kind = static_cast<uint8_t>(member->GetInteger(AO_BASE_KIND, 0) & 0xFF);
        std::unique_ptr<TAoBase> object = CreateAnnotationObject(kind);
        if (!object) {
            ShowErrorMsg("Invalid Annotation Object type: " + std::to_string(kind));
            continue;
        }
        object->LoadFromValues(*member);
        objects_.push_back(std::move(object));
    }
}

int32_t TAnnotations::RecordCount() const
{
    int32_t count = 0;
    const int32_t members = Values() ? Values()->GetCount() : 0;
    for (int32_t i = 0; i < members; ++i) count += Supports<IPersistentValues>(Values()->GetItem(i)) ? 1 : 0;
    return count;
}

// Translates a place among the nested lists into a place among all members. With the members list,
// plain value, list, index 1 gives 2. A negative index never reaches 0 by counting down and gives
// -1, which StoreSelected relies on.
int32_t TAnnotations::RecordIndex(int32_t index) const
{
    const int32_t members = Values() ? Values()->GetCount() : 0;
    for (int32_t i = 0; i < members; ++i) {
        if (!Supports<IPersistentValues>(Values()->GetItem(i))) continue;
        if (index-- == 0) return i;
    }
    return -1;
}

// Null is never found, since objects_ holds no null entries; with nothing selected the callers
// therefore get -1.
int32_t TAnnotations::IndexOf(const TAoBase* object) const
{
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].get() == object) return static_cast<int32_t>(i);
    return -1;
}

namespace {

constexpr int32_t kNewAnnotationColor = 0x008000;
constexpr int32_t kWhite = 0xFFFFFF;

// A new object of the kind with the defaults the still view gives it.
std::unique_ptr<TAoBase> NewAnnotation(uint8_t kind, const TPoint& P)
{
    std::unique_ptr<TAoBase> object = CreateAnnotationObject(kind);
    if (!object) throw Exception("Invalid annotation object kind");
    object->InitPoint1(kNewAnnotationColor, P);
    switch (kind) {
        case AoKindLine:
            // Both points start at P, so the new line has no length until one of them is moved.
            object->InitPoint2(P, AoHandleLineEnd);
            static_cast<TAoLine&>(*object).SetArrows(false, true);
            break;
        case AoKindText: static_cast<TAoText&>(*object).SetTextProps("Text", kWhite, 0, 0, ""); break;
        case AoKindRectangle:
        case AoKindEllipse: {
            object->InitPoint2(P, AoHandleCorner);
            const bool rectangle = kind == AoKindRectangle;
            // Colours are 0x00BBGGRR, so the rectangle is filled green and the ellipse red, each
            // with white text.
            static_cast<TAoFilled&>(*object).SetFillProps(true, rectangle ? 0x00FF00 : 0x0000FF, 0, 0, "", kWhite,
                                                          rectangle ? "Rectangle" : "Ellipse", false);
            break;
        }
        // Line sequences and indicators need nothing beyond their first point.
        default: break;
    }
    return object;
}

}  // namespace

TAoBase& TAnnotations::AddAnnotation(uint8_t kind, const TPoint& P)
{
    if (!Values()) throw Exception("TAnnotations.AddAnnotation: no values attached");
    if (RecordCount() != Count()) throw Exception("TAnnotations.AddAnnotation: list count mismatch.");
    // The object and its record are complete before either sequence is touched, so an exception up
    // to here changes neither.
    std::unique_ptr<TAoBase> object = NewAnnotation(kind, P);
    IntfPtr<IPersistentValues> record = object->SaveToValues();
    // With the room reserved, the push_back after AddValue cannot fail on allocation and leave a
    // record without its object.
    objects_.reserve(objects_.size() + 1);
    Values()->AddValue(record.get());
    objects_.push_back(std::move(object));
    return *objects_.back();
}

bool TAnnotations::HitTest(int32_t mode, TAoBase*& item, const std::function<bool(TAoBase&)>& hits)
{
    item = nullptr;
    // Later objects lie on top, so the search runs backwards and the topmost hit wins.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        // Assigned before the test, so after a miss item holds the first object of the list, or
        // null if the list is empty. Only the return value tells whether something was hit.
        item = it->get();
        if (!hits(*item)) continue;
        if (mode == 1) {
            Selected = item;
            Hot = nullptr;
        } else if (mode == 2) {
            Hot = item;
        } else {
            Selected = Hot = nullptr;
        }
        return true;
    }
    Hot = nullptr;
    return false;
}

// Exchanges two places rather than shifting those between: with B selected, A B C D becomes A D C
// B. Selected stays valid, because the owning pointers are swapped and the objects stay where they
// are in memory.
void TAnnotations::BringSelectedToTop()
{
    const int32_t index = IndexOf(Selected);
    const int32_t last = Count() - 1;
    if (index < 0 || index == last) return;
    const int32_t record = RecordIndex(index), lastRecord = RecordIndex(last);
    if (record >= 0 && lastRecord >= 0) {
        IntfPtr<IPersistentValue> moving = Values()->GetItem(record);
        IntfPtr<IPersistentValue> top = Values()->GetItem(lastRecord);
        // The higher index is deleted first so that the lower one still fits, and the lower one is
        // refilled first so that lastRecord is right again. For records 1 and 3, A B C D goes
        // through A B C, A C and A D C to A D C B.
        Values()->Delete(lastRecord);
        Values()->Delete(record);
        Values()->InsertValue(record, top.get());
        Values()->InsertValue(lastRecord, moving.get());
    }
    std::swap(objects_[size_t(index)], objects_[size_t(last)]);
}

void TAnnotations::StoreSelected()
{
    const int32_t record = RecordIndex(IndexOf(Selected));
    // Also covers an empty selection, so Selected is not null below.
    if (record < 0) return;
    // Built before the delete, so the old record is still in place if saving fails. The new list
    // replaces the old one whole; values that the class does not write are not carried over.
    IntfPtr<IPersistentValues> values = Selected->SaveToValues();
    Values()->Delete(record);
    Values()->InsertValue(record, values.get());
}

void TAnnotations::DeleteSelected()
{
    const int32_t index = IndexOf(Selected);
    if (index >= 0) {
        const int32_t record = RecordIndex(index);
        if (record >= 0) Values()->Delete(record);
        // Compared before the erase frees the object. A hot object other than the selected one
        // stays hot.
        if (Hot == Selected) Hot = nullptr;
        objects_.erase(objects_.begin() + index);
    }
    Selected = nullptr;
}

bool TAnnotations::ClearSelection()
{
    // Has to be read before the reset, which would make it false every time.
    const bool any = Selected != nullptr || Hot != nullptr;
    Selected = Hot = nullptr;
    return any;
}

}  // namespace orbenta::pv
