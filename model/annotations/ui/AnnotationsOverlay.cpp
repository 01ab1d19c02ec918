/*
 * Turns mouse input into selecting, dragging, creating and deleting annotations, and draws them
 * over the rendered image. A press hit-tests in mode 1, which selects the object and records the
 * grabbed handle and drag offset; moving the selection relies on both, so that hit test has to
 * come first. While a drag runs, mouse moves go to the selection; otherwise, with the select tool,
 * they only update the hover state. Releasing a button ends the drag and returns to the select
 * tool.
 */
#include "model/annotations/ui/AnnotationsOverlay.h"

#include <QPainter>
#include <QWidget>

#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/CursorStack.h"
#include "model/annotations/ui/AoDraw.h"
#include "model/annotations/ui/AoXform.h"

namespace orbenta {

QCursor AnnotationCursor(int32_t number)
{
    switch (number) {
    case CursorCreateAnnotation: return Qt::CrossCursor;
    case CursorOverAnnotation: return Qt::SizeAllCursor;
    case CursorDeleteAnnotation: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

namespace {

// The pipeline's five steps as the objects' view transform.
struct TPipelineContext {
    // context.View points at this object's own steps, so a copy would still point into the
    // original. Build it in place and keep it alive as long as the context is used.
    explicit TPipelineContext(const TImagePipeline& pipeline) : steps(pipeline.ViewPort().XformSteps()) { context.View = &steps; }
    TAoXformList steps;
    TAoDrawContext context;
};

}  // namespace

bool AnnotationsHitTest(pv::TAnnotations& annotations, const TImagePipeline& pipeline, TPoint screenPoint, int32_t mode,
                        pv::TAoBase*& item)
{
    const TPipelineContext view(pipeline);
    return annotations.HitTest(mode, item, [&](pv::TAoBase& object) {
        // Only mode 1 goes through AoBeginMove; the other modes pass Select as false, so hovering
        // leaves the active handle and DragOffset alone.
        return mode == 1 ? AoBeginMove(object, view.context, screenPoint) : AoHandleHitTest(object.Handles, view.context, screenPoint, false);
    });
}

void AnnotationsMoveSelected(pv::TAnnotations& annotations, const TImagePipeline& pipeline, TPoint screenPoint)
{
    pv::TAoBase* selected = annotations.Selected;
    if (selected == nullptr) return;
    annotations.BringSelectedToTop();
    const TPoint image = pipeline.ScreenToImage(screenPoint);
    // Subtracting the offset keeps the handle from jumping to the mouse. Grabbed at (105, 52) with
    // its reference at (100, 50), the offset is (5, 2); a mouse at (115, 62) then moves the
    // reference to (110, 60).
    AoMoveHandle(*selected, {image.X - selected->DragOffset.X, image.Y - selected->DragOffset.Y});
    annotations.StoreSelected();
}

void AnnotationsDrawInPipeline(pv::TAnnotations& annotations, const TImagePipeline& pipeline, QPainter& canvas)
{
    if (annotations.Count() == 0) return;
    const TPipelineContext view(pipeline);
    const TRect dest = pipeline.ViewPort().DestRect;
    canvas.save();
    // The bitmap's origin is the destination rectangle's corner in the client.
    canvas.translate(-dest.Left, -dest.Top);
    canvas.setRenderHint(QPainter::Antialiasing);
    for (int32_t i = 0; i < annotations.Count(); ++i) {
        pv::TAoBase& object = annotations.GetObject(i);
        // Selection is tested before hover, so an object that is both gets state 2.
        const int32_t state = &object == annotations.Selected ? 2 : &object == annotations.Hot ? 1 : 0;
        AoDraw(object, view.context, canvas, state);
    }
    canvas.restore();
}

// --- overlay -------------------------------------------------------------------------------------

void TAnnotationsOverlay::SetCursor(int32_t number)
{
    if (Pipeline != nullptr && Pipeline->View() != nullptr) Pipeline->View()->setCursor(AnnotationCursor(number));
}

void TAnnotationsOverlay::SetToolCursor()
{
    switch (Tool) {
    case ToolCreate:
    case ToolCreateCursor: SetCursor(CursorCreateAnnotation); break;
    case ToolDelete: SetCursor(CursorDeleteAnnotation); break;
    default: SetCursor(0); break;
    }
}

void TAnnotationsOverlay::SetAnnotations(pv::TAnnotations* annotations)
{
    Annotations = annotations;
    // HotItem may point into the previous list, so it must not outlive it. Tool and NewKind are
    // kept.
    HotItem = nullptr;
    HotResult = false;
    Dragging = false;
}

void TAnnotationsOverlay::SetTool(uint8_t tool)
{
    Tool = tool;
    SetToolCursor();
}

void TAnnotationsOverlay::MoveSelectionTo(TPoint point)
{
    AnnotationsMoveSelected(*Annotations, *Pipeline, point);
    Pipeline->Invalidate(3);
}

void TAnnotationsOverlay::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    if (!Active()) return;
    DownPoint = {x, y};
    DownScroll = {Pipeline->GetHScrollPos(), Pipeline->GetVScrollPos()};
    if (button != Qt::LeftButton) return;
    SetToolCursor();
    const TPoint image = Pipeline->ScreenToImage(DownPoint);
    pv::TAoBase* item = nullptr;
    switch (Tool) {
    case ToolSelect:
        if (AnnotationsHitTest(*Annotations, *Pipeline, DownPoint, 1, item)) {
            SetCursor(crHandPoint);
            Dragging = true;
            // This first move at the grab point brings the object to the top and redraws it before
            // the mouse has moved.
            MoveSelectionTo(DownPoint);
        } else {
            Dragging = false;
            if (Annotations->ClearSelection()) Pipeline->Invalidate(3);
            SetCursor(0);
        }
        break;
    case ToolCreate:
    case ToolCreateCursor:
        try {
            Annotations->AddAnnotation(NewKind, image);
        } catch (const std::exception& e) {
            // A failed creation ends here, before the hit test and before OnChanged reports
            // anything.
            ShowErrorMsg(e.what());
            return;
        }
        if (AnnotationsHitTest(*Annotations, *Pipeline, DownPoint, 1, item)) MoveSelectionTo(DownPoint);
        else Pipeline->Invalidate(3);
        if (OnChanged) OnChanged();
        break;
    case ToolDelete:
        if (AnnotationsHitTest(*Annotations, *Pipeline, DownPoint, 1, item)) {
            Annotations->DeleteSelected();
            // HotItem could be the object just deleted, and HoverTest compares against it later.
            HotItem = nullptr;
            HotResult = false;
            Pipeline->Invalidate(3);
            if (OnChanged) OnChanged();
        }
        break;
    default: break;
    }
}

void TAnnotationsOverlay::MouseMove(Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    if (!Active()) return;
    if (Dragging) {
        if (TPoint{x, y} != DownPoint) MoveSelectionTo({x, y});
    } else if (Tool == ToolSelect) {
        HoverTest({x, y}, false);
    }
}

void TAnnotationsOverlay::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    if (!Active()) return;
    // A drag is reported once, on release, rather than at each step.
    if (Dragging && OnChanged) OnChanged();
    Dragging = false;
    // Create and delete therefore last for a single press.
    SetTool(ToolSelect);
    NewKind = 0;
    // Forced, because SetTool has just set the arrow and an unchanged hover result would otherwise
    // leave it over an object.
    HoverTest({x, y}, true);
}

void TAnnotationsOverlay::HoverTest(TPoint point, bool force)
{
    pv::TAoBase* item = nullptr;
    const bool hit = AnnotationsHitTest(*Annotations, *Pipeline, point, 2, item);
    if (!hit) item = nullptr;
    // Redrawing only on a change spares a repaint for each mouse move.
    if (force || hit != HotResult || item != HotItem) {
        SetCursor(hit ? CursorOverAnnotation : 0);
        HotResult = hit;
        HotItem = item;
        Pipeline->Invalidate(3);
    }
}

void TAnnotationsOverlay::Paint(QPainter& canvas)
{
    // ReadOnly is not checked here: it blocks editing, not display.
    if (Annotations != nullptr && Pipeline != nullptr) AnnotationsDrawInPipeline(*Annotations, *Pipeline, canvas);
}

}  // namespace orbenta
