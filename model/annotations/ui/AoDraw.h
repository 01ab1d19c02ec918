// Drawing, handle hit tests and moving of the annotation value objects (line, line sequence,
// text, indicator pin, rectangle, ellipse) through the view transform of a drawing context.
// Hit tests work in window coordinates, moves in image coordinates.
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"
#include "model/annotations/AnnotationValues.h"
#include "model/annotations/ui/AoXform.h"

class QPainter;

namespace orbenta {

// Whether the window point Mouse grabs a handle (its 7 x 7 box, then a rectangle's inside or a
// line's body), searching from the last handle; sets the handle's HitPart and, with Select,
// makes it the active one (none when nothing is hit).
bool AoHandleHitTest(pv::TAoHandleList& Handles, const TAoDrawContext& Context, const TPoint& Mouse, bool Select);
// Hit test with select; a grabbed handle becomes the current one and DragOffset the mouse's
// image point minus the point the hit part moves.
bool AoBeginMove(pv::TAoBase& Object, const TAoDrawContext& Context, const TPoint& Mouse);
// Moves what the active handle's part says so that its reference comes to P (image
// coordinates); the handles follow their points.
void AoMoveHandle(pv::TAoBase& Object, const TPoint& P);
// The object and, when SelectionState is not 0, its handles (filled when it is 2).
void AoDraw(pv::TAoBase& Object, const TAoDrawContext& Context, QPainter& Canvas, int32_t SelectionState);
// An arrow head at To: two 14-pixel wings 147.6 degrees off the direction From -> To.
void AoArrowHead(QPainter& Canvas, const TPoint& From, const TPoint& To);

}  // namespace orbenta
