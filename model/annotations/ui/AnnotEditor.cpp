/*
 * Turns mouse events into changes of the annotation list. A press converts its window point to
 * annotation coordinates and selects, deletes, picks or creates, depending on the draw item; moves
 * then shift the grabbed part and the release ends the drag. The hit test must run before a drag
 * begins, because it remembers which part the drag moves. hot_ and selected_ are plain pointers
 * into a list that others may change, so the mouse handlers and the deletions of single items
 * first drop pointers the list no longer holds. The ruler belongs to the editor, not to the list,
 * and is therefore compared separately and not saved.
 */
#include "model/annotations/ui/AnnotEditor.h"

#include <QPainter>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotViewport.h"

namespace orbenta {

namespace {

TPoint AddPoints(const TPoint& A, const TPoint& B) { return {A.X + B.X, A.Y + B.Y}; }

}  // namespace

TAnnotEditor::TAnnotEditor(TAnnotations& List, const TAnnotViewport& View) : list_(List), view_(View) {}

TAnnotEditor::~TAnnotEditor() = default;

TAnnotEditContext TAnnotEditor::Context(bool Ctrl, bool Alt, bool Shift) const
{
    TAnnotEditContext context;
    context.View = &view_;
    context.Ctrl = Ctrl;
    context.Alt = Alt;
    context.Shift = Shift;
    context.HideTomoRulers = PaintOptions.HideTomoRulers;
    context.TextFont = PaintOptions.TextFont;
    context.TextSize = PaintOptions.TextSize;
    return context;
}

void TAnnotEditor::ForgetRemovedItems()
{
    // The ruler is not in the list, so without the exception IndexOf would report it as removed
    // and end its drag.
    const auto removed = [this](const TAnnotItem* item) {
        return item && item != ruler_.get() && list_.IndexOf(item) < 0;
    };
    // One removed item clears both pointers and the drag, even if the other item is still in the
    // list.
    if (removed(hot_) || removed(selected_)) {
        hot_ = selected_ = nullptr;
        dragging_ = false;
    }
}

void TAnnotEditor::Repaint() const
{
    if (OnRepaint) OnRepaint();
}

void TAnnotEditor::Save() const
{
    if (OnSave) OnSave();
}

void TAnnotEditor::ChangeDrawItem(uint8_t Item)
{
    // Set before the callback, so a listener that asks DrawItem() gets the new value.
    drawItem_ = Item;
    if (OnDrawItemChanged) OnDrawItemChanged(Item);
}

void TAnnotEditor::Select(TAnnotItem* Item)
{
    list_.ResetItemStates();
    // An item the list does not hold is treated as none; the marks are already reset, so the call
    // then just clears the selection.
    if (Item != nullptr && Item != ruler_.get() && list_.IndexOf(Item) < 0) Item = nullptr;
    hot_ = selected_ = Item;
    dragging_ = false;
    if (Item != nullptr) Item->State = 2;
}

// The first hit in list order wins and starts a drag at once. On a miss nothing is hot or
// selected, and repainting is left to the caller.
bool TAnnotEditor::SelectAt(const TPoint& P, const TAnnotEditContext& Context)
{
    list_.ResetItemStates();
    for (int32_t i = 0; i < list_.GetCount(); ++i) {
        TAnnotItem& item = list_.Item(i);
        if (AnnotHitTest(item, P, Context)) {
            hot_ = selected_ = &item;
            item.State = 2;
            BeginDrag(P);
            return true;
        }
    }
    hot_ = selected_ = nullptr;
    return false;
}

// Needs a hot_ that is not null and whose grabbed part a hit test has already chosen.
void TAnnotEditor::BeginDrag(const TPoint& P)
{
    dragging_ = true;
    // With a reference point at X 100 and a press at X 97 the offset is 3, so moving the mouse to
    // 110 later asks for 113. The part does not jump to the mouse.
    dragOffset_ = AnnotDragOffset(*hot_, P);
    Repaint();
}

// A press and release on an item without any move still counts as a drag and is saved.
void TAnnotEditor::EndDrag(bool SaveRecord)
{
    if (!dragging_) return;
    dragging_ = false;
    if (hot_) {
        AnnotEndDrag(*hot_);
        // Reported after every drag of an implant, also one that only moved it.
        if (auto* implant = dynamic_cast<TAiImplant*>(hot_); implant && OnImplantAngle) OnImplantAngle(implant->Angle);
    }
    Repaint();
    if (SaveRecord && hot_ != ruler_.get()) Save();
}

void TAnnotEditor::MousePress(const TPoint& Window, bool Ctrl, bool Alt, bool Shift)
{
    ForgetRemovedItems();
    const TPoint p = view_.ScreenToAnnot(Window);
    const TAnnotEditContext context = Context(Ctrl, Alt, Shift);
    lastDown_ = p;
    created_ = false;
    switch (drawItem_) {
    case DrawItemSelect:
        // On a hit BeginDrag has already repainted; only a miss has to show the reset marks
        // itself.
        if (!SelectAt(p, context)) Repaint();
        if (selected_ && OnShowItem) OnShowItem(*selected_, false);
        break;
    case DrawItemDelete:
        // The deletion works on the hot item, so the selection comes first; a miss leaves hot_
        // null and DeleteHotItem does nothing.
        SelectAt(p, context);
        if (Ctrl)
            ClearAll();
        else
            DeleteHotItem();
        // A locked item survives the deletion with the drag from SelectAt still open; ending it
        // here keeps later moves from treating it as dragged.
        dragging_ = false;
        break;
    case DrawItemPick:
        if (OnPick) OnPick(p);
        break;
    case DrawItemRuler:
        // No hit test here: a press anywhere takes the ruler, and the part it moves is the one
        // remembered from the last hover or from CreateRuler.
        if (ruler_) {
            hot_ = selected_ = ruler_.get();
            ruler_->State = 2;
            BeginDrag(p);
        }
        break;
    default: AddAnnotItem(p, Ctrl, context); break;
    }
}

bool TAnnotEditor::MouseMove(const TPoint& Window, bool ButtonHeld, bool Ctrl, bool Alt, bool Shift)
{
    ForgetRemovedItems();
    const TPoint p = view_.ScreenToAnnot(Window);
    const TAnnotEditContext context = Context(Ctrl, Alt, Shift);
    // ButtonHeld is not consulted for a running drag; it goes on until dragging_ is cleared. A
    // locked item stays the drag's target but does not move.
    if (dragging_ && hot_) {
        if (!hot_->Locked) {
            AnnotSetPosition(*hot_, AddPoints(p, dragOffset_), dragOffset_, context);
            // A new file is drawn out as a straight line to the mouse.
            if (created_) AnnotStraightenFile(*hot_);
            Repaint();
        }
        if ((drawItem_ == DrawItemSelect || drawItem_ == DrawItemLineSeqPoint) && selected_ && OnShowItem)
            OnShowItem(*selected_, false);
        return false;
    }
    if (ButtonHeld || (drawItem_ != DrawItemSelect && drawItem_ != DrawItemDelete && drawItem_ != DrawItemRuler))
        return false;
    // Hover: the first item under the mouse is highlighted.
    TAnnotItem* hit = nullptr;
    // List items come before the ruler, so the ruler is highlighted only where no list item is
    // hit.
    for (int32_t i = 0; i < list_.GetCount() && !hit; ++i) {
        if (AnnotHitTest(list_.Item(i), p, context)) hit = &list_.Item(i);
    }
    if (!hit && ruler_ && AnnotHitTest(*ruler_, p, context)) hit = ruler_.get();
    if (hit) {
        // The item left behind loses its hover mark, unless it is the selected one, which keeps
        // state 2.
        if (hot_ && hot_ != selected_ && hot_ != hit) hot_->State = 0;
        // Repaints only when the mark changes, not on every move over the same item.
        if (hit->State == 0) {
            hit->State = hit == selected_ ? 2 : 1;
            Repaint();
        }
        hot_ = hit;
        return true;
    }
    if (hot_) {
        if (hot_->State != 2) hot_->State = 0;
        Repaint();
    }
    hot_ = nullptr;
    return false;
}

void TAnnotEditor::MouseRelease()
{
    ForgetRemovedItems();
    EndDrag(drawItem_ != DrawItemDelete);
    created_ = false;
}

void TAnnotEditor::DoubleClick()
{
    ForgetRemovedItems();
    // SelectAt starts a drag, and moves would follow it even without a button, so it is ended at
    // once.
    if (SelectAt(lastDown_, Context(false, false, false))) dragging_ = false;
}

void TAnnotEditor::FinishLineSequence()
{
    ForgetRemovedItems();
    if (drawItem_ == DrawItemLineSeqPoint) ChangeDrawItem(DrawItemSelect);
}

bool TAnnotEditor::DeleteHotItem()
{
    ForgetRemovedItems();
    return DeleteItem(hot_);
}

bool TAnnotEditor::DeleteSelected()
{
    ForgetRemovedItems();
    return DeleteItem(selected_);
}

bool TAnnotEditor::DeleteItem(TAnnotItem* Item)
{
    // The null test comes first, because without a ruler a null item would also equal
    // ruler_.get().
    if (!Item || Item->Locked || Item == ruler_.get()) return false;
    // Both pointers are dropped before the list deletes the item, so that the callbacks below
    // cannot meet a dangling one.
    hot_ = selected_ = nullptr;
    dragging_ = false;
    list_.DeleteItem(Item);
    Repaint();
    Save();
    return true;
}

// The ruler is not part of the list and stays.
void TAnnotEditor::ClearAll()
{
    hot_ = selected_ = nullptr;
    dragging_ = false;
    list_.ClearItems();
    Repaint();
    Save();
}

void TAnnotEditor::BlinkAnnotations(bool On)
{
    if (list_.GetCount() == 0) return;
    for (int32_t i = 0; i < list_.GetCount(); ++i) {
        TAnnotItem& item = list_.Item(i);
        if (dynamic_cast<TAiDot*>(&item) || dynamic_cast<TAiCDot*>(&item)) item.State = On ? 1 : 0;
    }
    Repaint();
}

std::unique_ptr<TAnnotItem> TAnnotEditor::NewItem(const TPoint& P)
{
    TAnnotations* owner = &list_;
    const int32_t x = P.X, y = P.Y;
    // Only rectangles, ellipses and arrows take the tool box's style. The top byte 0xFF puts the
    // default colour above 0xFFFFFF, which the painter reads as no own colour, so such an item
    // follows its state's colour.
    const auto styled = [this](std::unique_ptr<TAnnotItem> item) {
        item->LineWidth = ToolStyle.DefaultWidth ? 0 : ToolStyle.Width;
        item->Color = ToolStyle.DefaultColor ? (PaintOptions.NonSelectedColor | 0xFF000000u) : ToolStyle.Color;
        return item;
    };
    switch (drawItem_) {
    case DrawItemLine: return std::make_unique<TAiLine>(owner, x, y, x, y);
    case DrawItemEndoFile:
        return std::make_unique<TAiEndoFile>(owner,
                                             std::make_unique<TBezCurve>(TBezCurve::CreateInRect(3, {x, y, x, y})));
    case DrawItemLineSeq: {
        auto sequence = std::make_unique<TAiLineSeq>(owner, x, y);
        sequence->AddPoint(P);
        return sequence;
    }
    case DrawItemAngle: return std::make_unique<TAiAngle>(owner, x, y);
    case DrawItemText: return std::make_unique<TAiText>(owner, x - 1, y - 1, "?");
    case DrawItemDot: return std::make_unique<TAiDot>(owner, x, y);
    case DrawItemCDot: return std::make_unique<TAiCDot>(owner, "?", 0, P);
    case DrawItemLineDens: return std::make_unique<TAiLineDens>(owner, x, y, x, y);
    case DrawItemImplantAngle: return std::make_unique<TAiImplantAngle>(owner, x, y);
    case DrawItemSelection: return std::make_unique<TAiSelection>(owner, x, y, x, y);
    case DrawItemTomoLine: return std::make_unique<TAiPctTomoLine>(owner, x, y, x, y);
    case DrawItemImplant: {
        // A parametric implant's outline follows from its dimensions, as when it is read back.
        auto implant = std::make_unique<TImplantItem>(1);
        implant->BuildDefaultSegments();
        return std::make_unique<TAiImplant>(owner, x, y, std::move(implant), 0);
    }
    case DrawItemRectangle: return styled(std::make_unique<TAiRectangle>(owner, x, y, x, y));
    case DrawItemEllipse: return styled(std::make_unique<TAiEllipse>(owner, x, y, x, y));
    case DrawItemArrow: return styled(std::make_unique<TAiArrow>(owner, x, y, x, y));
    default: return nullptr;
    }
}

void TAnnotEditor::AddAnnotItem(const TPoint& P, bool Ctrl, const TAnnotEditContext& Context)
{
    if (selected_ && drawItem_ != DrawItemLineSeqPoint) selected_->State = 0;
    TAnnotItem* item = nullptr;
    if (drawItem_ == DrawItemLineSeqPoint) {
        auto* sequence = dynamic_cast<TAiLineSeq*>(selected_);
        // At MaxVertices, or when the selected item is not a line sequence, the press has no
        // effect and the draw item stays.
        if (!sequence || sequence->GetVertexCount() >= TAiLineSeq::MaxVertices) return;
        sequence->AddPoint(P);
        sequence->UpdateBounds();
        item = sequence;
    } else {
        std::unique_ptr<TAnnotItem> created = NewItem(P);
        if (!created) return;
        // Taken before the move: ownership passes to the list while the object keeps its address.
        item = created.get();
        list_.AddItem(std::move(created));
        // Must precede the hit test below, which relies on the geometry for the current zoom.
        AnnotPrepare(*item, Context);
        if (drawItem_ == DrawItemLineSeq)
            ChangeDrawItem(DrawItemLineSeqPoint);
        else if (!Ctrl)
            ChangeDrawItem(DrawItemSelect);
    }
    // Until the release, moves lay a new file out straight instead of bending it.
    created_ = true;
    hot_ = selected_ = item;
    item->State = 2;
    Repaint();
    if (OnShowItem) OnShowItem(*item, true);
    // A text is named in the tool box; every other item is shaped by the moves that follow.
    if (!dynamic_cast<TAiText*>(item) && AnnotHitTest(*item, P, Context)) {
        BeginDrag(P);
        // P plus the offset is the reference point itself, so this first call asks for no
        // displacement.
        AnnotSetPosition(*item, AddPoints(P, dragOffset_), dragOffset_, Context);
    }
    Save();
}

void TAnnotEditor::CreateRuler(const TPoint& Window, double LengthMm, double AngleDeg)
{
    // Clears pointers to the old ruler before it is destroyed; only one ruler exists at a time.
    RemoveRuler();
    ChangeDrawItem(DrawItemRuler);
    const TPoint p = view_.ScreenToAnnot(Window);
    const TAnnotEditContext context = Context(false, false, false);
    ruler_ = std::make_unique<TAiRuler>(&list_, p.X, p.Y, LengthMm, AngleDeg);
    hot_ = selected_ = ruler_.get();
    // Called for its side effect, the choice of the part to drag; whether it hits does not matter.
    AnnotHitTest(*ruler_, p, context);
    ruler_->State = 2;
    // From here the ruler follows the mouse without a button until a release ends the drag.
    BeginDrag(p);
    AnnotSetPosition(*ruler_, AddPoints(p, dragOffset_), dragOffset_, context);
}

void TAnnotEditor::RemoveRuler()
{
    if (!ruler_) return;
    if (hot_ == ruler_.get() || selected_ == ruler_.get()) {
        hot_ = selected_ = nullptr;
        dragging_ = false;
    }
    ruler_.reset();
    Repaint();
}

void TAnnotEditor::Paint(QPainter& Canvas) const
{
    const TAnnotPainter painter(view_, PaintOptions);
    painter.Draw(Canvas, list_);
    // Painted last, so it lies above the list's items, and directly, so the View options tested in
    // Draw do not apply.
    if (ruler_) painter.PaintItem(Canvas, *ruler_);
}

}  // namespace orbenta
