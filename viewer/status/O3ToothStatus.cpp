/*
 * Builds a dental chart from a block of stored records, lays it out, paints it, and turns mouse
 * and key input into a set of selected items. LoadTeeth replaces the items of three lists,
 * LayoutTeeth places them, and GetState writes them back to a block in the same record order. Both
 * dentition lists hold their round teeth first, quadrant by quadrant, and then four bitewings;
 * layout, hit testing and key moves depend on that order. Mouse input goes through HitAny and
 * HitTest, which change selection, focus and anchor together. The focus and anchor pointers refer
 * to items the lists own, so they are valid only until the lists are cleared.
 */
#include "viewer/status/O3ToothStatus.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/lang/HvxLang.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// 32 is four quadrants of 8 and 20 is four quadrants of 5. Adding the four bitewings gives the
// full list lengths of 36 and 24 that LayoutDentition checks for.
constexpr int PermanentToothCount = 32;
constexpr int PrimaryToothCount = 20;
constexpr int BitewingCount = 4;
// Sizes are in pixels. ArchPosition subtracts 13, half of ToothSize, so the two have to change
// together.
constexpr int32_t ToothSize = 26;
constexpr int32_t BitewingWidth = 39;
constexpr int32_t BitewingHeight = 78;
constexpr int32_t ButtonWidth = 91;
constexpr int32_t ButtonHeight = 39;
// A round tooth is hit within this distance of its centre.
constexpr int32_t ToothHitRadius = 17;

const QColor OutlineGray(128, 128, 128);
const QColor Silver(192, 192, 192);

// The record's short strings hold at most ToothStatusTextLimit characters (not bytes).
std::string CutToRecordText(const std::string& Text)
{
    // Only bytes that start a UTF-8 character are counted, so a two-byte letter counts once. The
    // cut falls on the start byte of the first character over the limit, which keeps a multi-byte
    // character from being split.
    size_t characters = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        if (characters == ToothStatusTextLimit) return Text.substr(0, i);
        ++characters;
    }
    return Text;
}

std::unique_ptr<TTooth> MakeItem(TO3ToothStatus* Chart, const TToothStatusRec& Rec, uint8_t Shape)
{
    // The position stays at 0, 0 here; LayoutTeeth has to run before the item can be drawn or hit
    // in its place.
    auto tooth = std::make_unique<TTooth>(Chart);
    tooth->Status = Rec;
    tooth->Code = Rec.Code;
    tooth->Caption = Rec.Caption;
    tooth->Shape = Shape;
    switch (Shape) {
    case TTooth::ShapeRound: tooth->Width = tooth->Height = ToothSize; break;
    case TTooth::ShapeSplitRect:
        tooth->Width = BitewingWidth;
        tooth->Height = BitewingHeight;
        break;
    default:
        tooth->Width = ButtonWidth;
        tooth->Height = ButtonHeight;
        break;
    }
    return tooth;
}

// The arch position of tooth Position (1-based) of quadrant 1..4, counting Count teeth per
// quadrant: quadrant 1 from the top middle to the left end, 2 to the right, 3 along the bottom
// right, 4 along the bottom left.
QPoint ArchPosition(int Quadrant, int Position, int Count, double ScaleY, double ScaleX, int32_t ArchWidth,
                    int32_t ArchHeight)
{
    constexpr double HalfPi = std::numbers::pi / 2;
    // Sign and offset mirror one quarter arc into the four quadrants: quadrants 1 and 2 start at
    // the top, 3 and 4 at the bottom, and each runs outwards from the middle.
    const double sign = (Quadrant == 1 || Quadrant == 3) ? 1.0 : -1.0;
    const double offset = Quadrant <= 2 ? HalfPi : -HalfPi;
    // The half step keeps the first teeth of neighbouring quadrants apart instead of both on the
    // middle line. Quadrant 1, position 1 of 8 gives 0.5 / 8 * 90 + 90 = 95.6 degrees, just left
    // of the top; with an arch of 340 by 420 and scales of 1 that is x = -15, y = -196.
    const double angle = (Position - 0.5) * sign / Count * HalfPi + offset;
    const auto x = static_cast<int32_t>(Round(ScaleX * std::cos(angle) * (ArchWidth / 2 - 13)));
    // Negated because widget coordinates grow downwards while the sine grows upwards.
    const auto y = static_cast<int32_t>(-Round(ScaleY * std::sin(angle) * (ArchHeight / 2 - 13)));
    return {x, y};
}

// The teeth of a dentition list on the arch, then its four bitewing items on the centre line.
void LayoutDentition(TToothList& List, int TeethPerQuadrant, double ScaleY, double ScaleX, int32_t ArchWidth,
                     int32_t ArchHeight)
{
    const int teeth = std::min(List.Count(), 4 * TeethPerQuadrant);
    for (int i = 0; i < teeth; ++i) {
        TTooth* tooth = List.Items(i);
        // The list index gives quadrant and position: with 8 teeth per quadrant, index 9 is
        // quadrant 2, position 2.
        const QPoint p = ArchPosition(i / TeethPerQuadrant + 1, i % TeethPerQuadrant + 1, TeethPerQuadrant, ScaleY,
                                      ScaleX, ArchWidth, ArchHeight);
        tooth->X = p.x();
        tooth->Y = p.y();
        tooth->Width = tooth->Height = ToothSize;
    }
    // The bitewings are placed only in a list of exactly the full length, because otherwise the
    // last four items could not be told from teeth.
    if (List.Count() != 4 * TeethPerQuadrant + BitewingCount) return;
    // The order is inner left, outer left, inner right, outer right, which ToothChartKeyMove also
    // assumes. An arch width of 340 gives -200, -255, 200 and 255, outside the teeth, whose
    // outlines end near 170.
    const int32_t bitewingX[BitewingCount] = {-10 * ArchWidth / 17, -12 * ArchWidth / 16, 10 * ArchWidth / 17,
                                              12 * ArchWidth / 16};
    for (int b = 0; b < BitewingCount; ++b) {
        TTooth* tooth = List.Items(teeth + b);
        tooth->X = bitewingX[b];
        tooth->Y = 0;
        tooth->Width = BitewingWidth;
        tooth->Height = BitewingHeight;
    }
}

// Holds an input event's modifiers for the time of its handling.
class TScopedModifiers {
public:
    TScopedModifiers(std::optional<Qt::KeyboardModifiers>& Slot, Qt::KeyboardModifiers Modifiers) : slot_(Slot)
    {
        slot_ = Modifiers;
    }
    // Runs on each way out of a handler, early returns included. It empties the slot instead of
    // restoring an earlier value, so ClearSelection asks the keyboard again once the event is
    // done.
    ~TScopedModifiers() { slot_.reset(); }
    // A copy would empty the slot when it is destroyed, while the event is still being handled.
    TScopedModifiers(const TScopedModifiers&) = delete;
    TScopedModifiers& operator=(const TScopedModifiers&) = delete;

private:
    std::optional<Qt::KeyboardModifiers>& slot_;
};

}  // namespace

// ---- TToothList ----

TTooth* TToothList::Add(std::unique_ptr<TTooth> Tooth)
{
    // The items are held by pointer, so the returned address stays valid when the vector grows; it
    // ends with Clear or with the list.
    items_.push_back(std::move(Tooth));
    return items_.back().get();
}

int TToothList::IndexOf(const TTooth* Tooth) const
{
    // Compares addresses, not codes. keyPressEvent relies on -1 to notice that the focused item is
    // a button and not in the active list.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Tooth) return static_cast<int>(i);
    return -1;
}

bool TToothList::AnySelected() const
{
    // Hidden items count too.
    return std::any_of(items_.begin(), items_.end(), [](const auto& Tooth) { return Tooth->Selected; });
}

// ---- TO3ToothStatus ----

TO3ToothStatus::TO3ToothStatus(IToothStatusHost& Host, QWidget* Parent) : QWidget(Parent), host_(Host)
{
    // Strong focus lets both a click and the Tab key give the chart the keyboard, which
    // keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TO3ToothStatus::~TO3ToothStatus() = default;

void TO3ToothStatus::LoadFromIni(uint8_t Kind, const TCustomIniFile* Ini)
{
    // The acquisition host's category factors for a chart of its own: intra-oral 1.0, pan 1.3,
    // ceph 1.05, the rest 1.0; no default rotations; new other-type records acquire X-rays.
    constexpr TCategoryScaleFactors Factors = {1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0};
    constexpr uint8_t XrayAcquisition = 2;
    TToothStatusBlock block;
    host_.LoadToothStatus(Ini, Kind, XrayAcquisition, Factors, TDefaultRotations{}, block);
    LoadTeeth(block);
}

void TO3ToothStatus::SaveToIni(uint8_t Kind, TCustomIniFile* Ini)
{
    if (!Ini) return;
    TToothStatusBlock block;
    GetState(block);
    host_.SaveToothStatus(*Ini, Kind, block);
}

void TO3ToothStatus::LoadTeeth(const TToothStatusBlock& Block)
{
    // Frees the old items, so any TTooth pointer taken from the chart before this call is invalid
    // afterwards.
    ClearTeeth();
    const auto add = [this](TToothList& List, const TToothStatusRec& Rec, uint8_t Shape) {
        TTooth* tooth = List.Add(MakeItem(this, Rec, Shape));
        // The counterpart of GetState, which stores an automatic name as an empty caption.
        if (tooth->Caption.empty()) tooth->Caption = AutoName(tooth->Code);
    };
    for (int i = 0; i < PermanentRecordCount; ++i)
        add(permanent_, Block[static_cast<size_t>(i)],
            i < PermanentToothCount ? TTooth::ShapeRound : TTooth::ShapeSplitRect);
    for (int i = 0; i < PrimaryRecordCount; ++i)
        add(primaryList_, Block[static_cast<size_t>(FirstPrimaryRecord + i)],
            i < PrimaryToothCount ? TTooth::ShapeRound : TTooth::ShapeSplitRect);
    for (int i = 0; i < OtherTypeRecordCount; ++i)
        add(otherTypes_, Block[static_cast<size_t>(FirstOtherTypeRecord + i)], TTooth::ShapeAbsoluteRect);
    // Needs all three lists filled, since it places teeth, bitewings and buttons in one pass.
    LayoutTeeth();
    // Clicks depend on this: HitTest selects nothing while there is no focused item.
    FocusFirst();
    update();
}

void TO3ToothStatus::GetState(TToothStatusBlock& Block) const
{
    const auto store = [this, &Block](const TToothList& List, int First, int Limit) {
        // The limit keeps a list with extra items from writing into the next group's records.
        // Records without an item are left as the caller passed them.
        for (int i = 0; i < std::min(List.Count(), Limit); ++i) {
            const TTooth& tooth = *List.Items(i);
            TToothStatusRec& rec = Block[static_cast<size_t>(First + i)];
            // The whole record is copied first so that its other fields survive the round trip;
            // code and caption must follow, or this copy would overwrite them.
            rec = tooth.Status;
            rec.Code = CutToRecordText(tooth.Code);
            // A caption equal to the automatic name is stored empty, so that the chart shows the
            // name of whichever numbering system is in force when it is loaded again.
            rec.Caption = tooth.Caption == AutoName(tooth.Code) ? std::string() : CutToRecordText(tooth.Caption);
        }
    };
    store(permanent_, 0, PermanentRecordCount);
    store(primaryList_, FirstPrimaryRecord, PrimaryRecordCount);
    store(otherTypes_, FirstOtherTypeRecord, OtherTypeRecordCount);
}

void TO3ToothStatus::ClearTeeth()
{
    // Both pointers are dropped before the lists free the items they may refer to.
    focus_ = nullptr;
    anchor_ = nullptr;
    permanent_.Clear();
    primaryList_.Clear();
    otherTypes_.Clear();
}

void TO3ToothStatus::BuildToothNames()
{
    const int32_t system = host_.GetToothNumberMode();
    // Only the teeth are renamed, and captions loaded from the records are replaced as well;
    // bitewings and buttons keep theirs. Index 10 becomes quadrant 2, position 3.
    for (int i = 0; i < std::min(permanent_.Count(), PermanentToothCount); ++i)
        permanent_.Items(i)->Caption = mktoothname(i / 8 + 1, i % 8 + 1, system);
    // Primary quadrants are numbered 5 to 8: index 7 gives 7 / 5 + 5 = 6 and position 3.
    for (int i = 0; i < std::min(primaryList_.Count(), PrimaryToothCount); ++i)
        primaryList_.Items(i)->Caption = mktoothname(i / 5 + 5, i % 5 + 1, system);
    update();
}

void TO3ToothStatus::SetDentition(bool Primary)
{
    // Setting the current dentition again neither moves the focus nor calls the handler.
    if (Primary == primary_) return;
    primary_ = Primary;
    active_ = Primary ? &primaryList_ : &permanent_;
    FocusFirst();
    update();
    // Called last, so that the handler already sees the new active list and focus. Selections in
    // the list left behind are kept.
    if (onDentitionChange_) onDentitionChange_();
}

void TO3ToothStatus::SetShowOtherTypes(bool Show)
{
    showOtherTypes_ = Show;
    LayoutTeeth();
    update();
}

void TO3ToothStatus::LayoutTeeth()
{
    // Without permanent teeth the centre and the arch size keep their former values.
    if (permanent_.Count() == 0) return;
    const int32_t w = width();
    const int32_t h = height();
    // The buttons are centred at w - 58 and reach 45 pixels to the left, to w - 103, so 104 pixels
    // are kept free for them.
    const int32_t chartWidth = showOtherTypes_ ? w - 104 : w;
    centerX_ = chartWidth / 2;
    centerY_ = h / 2;
    // The outer bitewings lie 12/16 of the arch's width from the centre: the arch narrows where
    // they would leave the chart or reach the buttons (a chart beside the image list).
    const int32_t bitewingsFit = (chartWidth / 2 - BitewingWidth / 2 - 2) * 16 / 12;
    // Example with buttons and w = 504: the chart is 400 wide and bitewingsFit is 179 * 16 / 12 =
    // 238, less than both 343 and 340. The outer bitewings then centre at 178 and end at 197,
    // inside the half width of 200.
    archWidth_ = std::min({w - w / 16 - 130, 340, bitewingsFit});
    archHeight_ = std::min(h - 8, 420);
    LayoutDentition(permanent_, 8, 1.0, 1.0, archWidth_, archHeight_);
    // The vertical scale comes first: the primary arch is 0.85 as high and 0.8 as wide. The
    // bitewings are not scaled and sit in the same places for both dentitions.
    LayoutDentition(primaryList_, 5, 0.85, 0.8, archWidth_, archHeight_);
    // Counts visible buttons only, so a hidden one leaves no gap: the first two visible ones
    // centre at 26 and 78. Changing Visible therefore needs a new layout.
    int32_t k = 0;
    for (int i = 0; i < otherTypes_.Count(); ++i) {
        TTooth* button = otherTypes_.Items(i);
        if (!button->Visible) continue;
        button->X = w - 58;
        button->Y = 26 + 52 * k++;
        button->Width = ButtonWidth;
        button->Height = ButtonHeight;
    }
}

void TO3ToothStatus::ClearSelection()
{
    const Qt::KeyboardModifiers modifiers = eventModifiers_.value_or(QGuiApplication::queryKeyboardModifiers());
    // This is how a drag and a Shift click add to the selection: HitTest calls here before each
    // pick, and nothing is cleared in these two cases.
    if (dragging_ || modifiers.testFlag(Qt::ShiftModifier)) return;
    for (int i = 0; i < active_->Count(); ++i) active_->Items(i)->Selected = false;
    for (int i = 0; i < otherTypes_.Count(); ++i)
        if (otherTypes_.Items(i)->Visible) otherTypes_.Items(i)->Selected = false;
    // The focus stays where it is, so the keyboard can go on from there.
    anchor_ = nullptr;
    update();
}

bool TO3ToothStatus::SelectToothAt(int32_t X, int32_t Y)
{
    return HitAny(X, Y, true) != nullptr;
}

TTooth* TO3ToothStatus::HitTest(TToothList& List, int32_t X, int32_t Y, bool Select)
{
    // Buttons are recognised by their list and use widget coordinates; the other lists are
    // relative to the chart's centre, so the point is shifted for them.
    const bool buttons = &List == &otherTypes_;
    const int32_t px = buttons ? X : X - centerX_;
    const int32_t py = buttons ? Y : Y - centerY_;
    TTooth* hit = nullptr;
    for (int i = 0; i < List.Count() && !hit; ++i) {
        TTooth* tooth = List.Items(i);
        if (!tooth->Visible) continue;
        // Bitewings are recognised by being the last four of the list, not by their shape, which
        // works for both list lengths.
        if (buttons || i >= List.Count() - BitewingCount) {
            const int32_t left = tooth->X - tooth->Width / 2;
            const int32_t top = tooth->Y - tooth->Height / 2;
            // For a bitewing this runs from X - 19 to X + 20, which takes in the face that
            // DrawToothButton shifts one pixel right and down.
            if (px >= left && px < tooth->X + tooth->Width / 2 + 2 && py >= top && py < tooth->Y + tooth->Height / 2 + 2)
                hit = tooth;
        } else {
            const int64_t dx = px - tooth->X;
            const int64_t dy = py - tooth->Y;
            // Comparing squares avoids a root. An offset of 15 and 8 gives 225 + 64 = 289 = 17 *
            // 17 and is still a hit, although the drawn radius is only about 13.
            if (dx * dx + dy * dy <= int64_t{ToothHitRadius} * ToothHitRadius) hit = tooth;
        }
    }
    if (hit && Select && focus_) {
        // Must come before the new item is marked, as it would deselect that item again and reset
        // the anchor. Picking a selected item with Shift leaves it selected.
        ClearSelection();
        focus_ = hit;
        hit->Selected = true;
        anchor_ = hit;
        update();
    }
    return hit;
}

TTooth* TO3ToothStatus::HitAny(int32_t X, int32_t Y, bool Select)
{
    TTooth* hit = HitTest(*active_, X, Y, Select);
    // The active list wins where an item and a button overlap.
    if (!hit && showOtherTypes_) hit = HitTest(otherTypes_, X, Y, Select);
    return hit;
}

QRect TO3ToothStatus::ItemRect(const TTooth& Tooth) const
{
    const int32_t x = Tooth.X + (Tooth.Shape == TTooth::ShapeAbsoluteRect ? 0 : centerX_);
    const int32_t y = Tooth.Y + (Tooth.Shape == TTooth::ShapeAbsoluteRect ? 0 : centerY_);
    // Outline from (x - w / 2, y - h / 2) to (x + w / 2 + 1, y + h / 2 + 1), the end excluded.
    return QRect(QPoint(x - Tooth.Width / 2, y - Tooth.Height / 2), QPoint(x + Tooth.Width / 2, y + Tooth.Height / 2));
}

void TO3ToothStatus::DrawToothButton(QPainter& Canvas, const TTooth& Tooth) const
{
    if (!Tooth.Visible) return;
    const QRect outline = ItemRect(Tooth);
    // Qt's outline of a rectangle reaches one pixel beyond it, as the end point is excluded here.
    const QRect shape = outline.adjusted(0, 0, -1, -1);
    const auto draw = [&](const QRect& Area) {
        if (Tooth.Shape == TTooth::ShapeRound)
            Canvas.drawEllipse(Area);
        else
            Canvas.drawRect(Area);
    };
    // The grey shape goes first and the face is drawn over it one pixel lower and to the right,
    // which leaves a darker edge at the top left.
    Canvas.setPen(Qt::black);
    Canvas.setBrush(OutlineGray);
    draw(shape);
    Canvas.setBrush(Tooth.Selected ? QColor(Qt::white) : Silver);
    draw(shape.translated(1, 1));
    const QString caption = QString::fromStdString(Tooth.Caption);
    if (Tooth.Shape == TTooth::ShapeSplitRect) {
        // The caption is split by length, not at a blank; of 7 characters, 3 go above and 4 below.
        const qsizetype half = caption.size() / 2;
        const QRect upper(outline.left(), outline.top(), outline.width(), outline.height() / 2);
        const QRect lower(outline.left(), outline.center().y(), outline.width(), outline.height() / 2);
        Canvas.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, caption.left(half));
        Canvas.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, caption.mid(half));
    } else {
        Canvas.drawText(outline, Qt::AlignCenter, caption);
    }
}

void TO3ToothStatus::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), palette().window());
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    canvas.setFont(plain);
    for (int i = 0; i < active_->Count(); ++i) DrawToothButton(canvas, *active_->Items(i));
    if (showOtherTypes_)
        for (int i = 0; i < otherTypes_.Count(); ++i) DrawToothButton(canvas, *otherTypes_.Items(i));
    canvas.setPen(Qt::black);
    // Two strokes on the centre line, from a third to half of the arch width on either side; at
    // 340 they run from 113 to 170 pixels from the centre.
    canvas.drawLine(centerX_ - 2 * archWidth_ / 6, centerY_, centerX_ - 5 * archWidth_ / 10, centerY_);
    canvas.drawLine(centerX_ + 2 * archWidth_ / 6, centerY_, centerX_ + 5 * archWidth_ / 10, centerY_);
    if (hasFocus() && focus_ && focus_->Visible) {
        // From (x - w / 2 - 1, y - h / 2 - 1) to (x + w / 2 + 3, y + h / 2 + 3), inverted.
        const QRect frame = ItemRect(*focus_).adjusted(-1, -1, 1, 1);
        // XOR with white inverts the pixels already there, so the frame has to be drawn after
        // everything else.
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
        canvas.drawRect(frame);
    }
}

void TO3ToothStatus::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayoutTeeth();
}

void TO3ToothStatus::mousePressEvent(QMouseEvent* Event)
{
    const TScopedModifiers modifiers(eventModifiers_, Event->modifiers());
    const QPoint p = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        // Runs while dragging_ is still false, so a press without Shift first drops the old
        // selection. With the flag set earlier, the old items would stay selected.
        if (HitAny(p.x(), p.y(), true)) {
            anchor_ = focus_;
            dragging_ = true;  // Qt keeps the mouse with the chart while the button is down
        } else {
            ClearSelection();
        }
        update();
        return;
    }
    if (Event->button() == Qt::RightButton) {
        // Selects the item even when there is no menu, and without Shift it reduces a larger
        // selection to that one item.
        TTooth* hit = HitAny(p.x(), p.y(), true);
        if (!popupMenu_) return;
        if (hit) {
            anchor_ = hit;
            popupMenu_->popup(mapToGlobal(ItemRect(*hit).center()));
        } else {
            // A null anchor tells the menu's handlers that the click was beside the items; the
            // selection itself is kept.
            anchor_ = nullptr;
            popupMenu_->popup(Event->globalPosition().toPoint());
        }
        return;
    }
    QWidget::mousePressEvent(Event);
}

void TO3ToothStatus::mouseMoveEvent(QMouseEvent* Event)
{
    const TScopedModifiers modifiers(eventModifiers_, Event->modifiers());
    if (!dragging_) return;
    const QPoint p = Event->position().toPoint();
    // Each item found under a move is added, because ClearSelection does nothing during a drag.
    // Moving back over an item does not deselect it.
    HitAny(p.x(), p.y(), true);
}

void TO3ToothStatus::mouseReleaseEvent(QMouseEvent* Event)
{
    const TScopedModifiers modifiers(eventModifiers_, Event->modifiers());
    if (Event->button() != Qt::LeftButton || !dragging_) return;
    // Reset before the handler runs, so that ClearSelection works again from inside it.
    dragging_ = false;
    if (!onChange_) return;
    const QPoint p = Event->position().toPoint();
    bool fire = false;
    // The handler is called only when the button is released over an item and that item's list has
    // a selection. A release beside the items keeps what was picked but reports nothing.
    if (HitTest(*active_, p.x(), p.y(), false))
        fire = active_->AnySelected();
    else if (showOtherTypes_ && HitTest(otherTypes_, p.x(), p.y(), false))
        fire = otherTypes_.AnySelected();
    if (fire) onChange_();
}

void TO3ToothStatus::keyPressEvent(QKeyEvent* Event)
{
    const TScopedModifiers modifiers(eventModifiers_, Event->modifiers());
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onClick_) onClick_();
        return;
    case Qt::Key_Space:
        // Clearing comes before the toggle, so without Shift a focused item of the active list
        // ends up selected even if it was so before; with Shift it really toggles and the others
        // stay.
        ClearSelection();
        if (focus_) {
            focus_->Selected = !focus_->Selected;
            anchor_ = focus_;
        }
        update();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Arrow keys move the focus only and select nothing. When a button has the focus the index
        // is -1 and the key has no effect.
        const int index = active_->IndexOf(focus_);
        if (index >= 0) {
            focus_ = active_->Items(ToothChartKeyMove(index, active_->Count(), Event->key()));
            update();
        }
        return;
    }
    default: QWidget::keyPressEvent(Event);
    }
}

void TO3ToothStatus::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    // The focus frame depends on hasFocus, so gaining or losing the focus needs a repaint.
    update();
}

void TO3ToothStatus::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

std::string TO3ToothStatus::AutoName(const std::string& Code) const
{
    if (!ToothUtilsGlb) return Code;
    const int index = ToothUtilsGlb->FdiIndexOf(Code);
    // Index 0 means the code is not a known tooth, and the code then serves as its own name.
    // LoadTeeth and GetState both use this result, so it decides which captions are stored empty.
    return index ? ToothUtilsGlb->CodeName(index, host_.GetToothNumberMode()) : Code;
}

void TO3ToothStatus::FocusFirst()
{
    // The anchor is not touched; with an empty list there is no focused item.
    focus_ = active_->Count() > 0 ? active_->Items(0) : nullptr;
}

// ---- free functions ----

int ToothChartKeyMove(int Index, int Count, int Key)
{
    const int n = Count;
    // The targets for Left, Right, Up and Down.
    const auto pick = [Key](int Left, int Right, int Up, int Down) {
        switch (Key) {
        case Qt::Key_Left: return Left;
        case Qt::Key_Right: return Right;
        case Qt::Key_Up: return Up;
        default: return Down;
        }
    };
    const int i = Index;
    // The branches assume 8 teeth per quadrant, each counted outwards from the middle, with the
    // bitewings last. With 36 items, Left from index 7 at the upper left end goes to the inner
    // left bitewing 32; from there Left gives 33, Up 7, and Right or Down 31.
    int target = i;
    if (i == 0)
        target = pick(1, 8, 0, 1);
    else if (i <= 6)
        target = i + pick(1, -1, -1, 1);
    else if (i == 7)
        target = pick(n - 4, 6, 6, n - 4);
    else if (i == 8)
        target = pick(0, 9, 8, 9);
    else if (i <= 14)
        target = i + pick(-1, 1, -1, 1);
    else if (i == 15)
        target = pick(14, n - 2, 14, n - 2);
    else if (i == 16)
        target = pick(24, 17, 17, 16);
    else if (i <= 22)
        target = i + pick(-1, 1, 1, -1);
    else if (i == 23)
        target = pick(22, n - 2, n - 2, 22);
    else if (i == 24)
        target = pick(25, 16, 25, 24);
    else if (i <= 30)
        target = i + pick(1, -1, 1, -1);
    else if (i == 31)
        target = pick(n - 4, 30, n - 4, 30);
    else if (i == n - 4)
        target = pick(n - 3, 31, 7, 31);
    else if (i == n - 3)
        target = pick(n - 3, n - 4, 7, 31);
    else if (i == n - 2)
        target = pick(23, n - 1, 15, 23);
    else if (i == n - 1)
        target = pick(n - 2, n - 1, 15, 23);
    // Keeps the result a valid index in short lists: with 3 items, Left from 2 would lead to 3, so
    // the focus stays at 2.
    return target >= 0 && target < n ? target : Index;
}

std::string ToothNumberingName(int32_t System)
{
    switch (System) {
    case tnsUniversal: return GetLangStr(1127);
    case tnsHaderup: return GetLangStr(1125);
    case tnsQuadrantLetters: return GetLangStr(1126);
    default: return GetLangStr(1124);
    }
}

}  // namespace orbenta
