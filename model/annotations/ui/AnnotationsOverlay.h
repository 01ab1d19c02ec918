// The annotations of an image shown in the still-image pipeline: hit tests, moves and drawing
// through the pipeline's view port, and the overlay that draws them on the rendered bitmap and
// edits them with the mouse (select and move, create, delete).
#pragma once

#include <QCursor>

#include <cstdint>
#include <functional>

#include "foundation/util/Geometry.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "model/annotations/AnnotationValues.h"

class QPainter;

namespace orbenta {

// Cursor numbers of the shared cursor set used by the overlay.
inline constexpr int32_t CursorCreateAnnotation = 14202;
inline constexpr int32_t CursorOverAnnotation = 14208;
inline constexpr int32_t CursorDeleteAnnotation = 14304;
// The toolkit's cursor of one of them, of the hand (crHandPoint) or else the arrow.
QCursor AnnotationCursor(int32_t number);

// Mode 0 tests, 1 selects (and grabs the handle under the point), 2 makes the object hot.
bool AnnotationsHitTest(pv::TAnnotations& annotations, const TImagePipeline& pipeline, TPoint screenPoint, int32_t mode,
                        pv::TAoBase*& item);
// The selection comes to the top and its grabbed handle to the image point under screenPoint;
// its record is written again.
void AnnotationsMoveSelected(pv::TAnnotations& annotations, const TImagePipeline& pipeline, TPoint screenPoint);
// Every object in list order onto the rendered bitmap (which covers the pipeline's DestRect),
// the selected one with filled handles, the hot one with open ones.
void AnnotationsDrawInPipeline(pv::TAnnotations& annotations, const TImagePipeline& pipeline, QPainter& canvas);

class TAnnotationsOverlay : public TInteractiveOverlay {
public:
    enum : uint8_t { ToolSelect = 0, ToolCreate = 1, ToolDelete = 2, ToolCreateCursor = 3 };

    // A new list forgets the hover and drag state of the old one.
    void SetAnnotations(pv::TAnnotations* annotations);
    void ClearAnnotations() { SetAnnotations(nullptr); }
    void SetTool(uint8_t tool);

    void Clear() override { SetAnnotations(nullptr); }
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) override;
    void Paint(QPainter& canvas) override;

    bool HotResult = false;
    pv::TAoBase* HotItem = nullptr;
    TPoint DownPoint;
    TPoint DownScroll;
    bool ReadOnly = false;
    pv::TAnnotations* Annotations = nullptr;  // not owned
    uint8_t Tool = ToolSelect;
    uint8_t NewKind = 0;
    bool Dragging = false;
    std::function<void()> OnChanged;

private:
    bool Active() const { return !ReadOnly && Annotations != nullptr && Pipeline != nullptr; }
    void SetCursor(int32_t number);
    void SetToolCursor();
    void MoveSelectionTo(TPoint point);
    void HoverTest(TPoint point, bool force);
};

}  // namespace orbenta
