// The screen-aware halves of the annotation items: preparation for the current zoom, hit tests
// with their tolerances (which also choose the part a drag moves), drag offsets and moving.
// Points are annotation coordinates; tolerances are the list's [Images] settings.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TAnnotItem;
class TAnnotViewport;

struct TAnnotEditContext {
    const TAnnotViewport* View = nullptr;  // none: sizes that depend on the zoom stay as they are
    bool Alt = false;                      // grabbing any part of a file, sequence or angle moves all of it
    bool Ctrl = false;                     // the ruler: change the length
    bool Shift = false;                    // the ruler: change the angle
    bool HideTomoRulers = false;
    std::string TextFont = "MS Sans Serif";  // the font text items are measured in
    int32_t TextSize = 12;
};

// Recomputes what depends on the window (the dot's pin, the coloured dot's ring, a text's
// frame, an implant's axis, an implant angle's distances, a line sequence's lengths).
void AnnotPrepare(TAnnotItem& Item, const TAnnotEditContext& Context);
// Whether P grabs the item; remembers the part a drag of it moves.
bool AnnotHitTest(TAnnotItem& Item, const TPoint& P, const TAnnotEditContext& Context);
// What is added to the mouse point while dragging: the item's reference point minus P.
TPoint AnnotDragOffset(TAnnotItem& Item, const TPoint& P);
// Moves the grabbed part: Target = mouse point + Offset.
void AnnotSetPosition(TAnnotItem& Item, const TPoint& Target, const TPoint& Offset, const TAnnotEditContext& Context);
// A text item's new caption, its frame measured again.
void AnnotSetCaption(TAnnotItem& Item, const std::string& Caption, const TAnnotEditContext& Context);
// Lays a file's curve straight from its first to its last control point (a file being drawn).
void AnnotStraightenFile(TAnnotItem& Item);
// Finishes a drag (the endodontic file's slider settles).
void AnnotEndDrag(TAnnotItem& Item);

}  // namespace orbenta
