// Geometric operations on packed DIBs in movable global memory blocks (rows bottom row first):
// resizing, cutting out rectangles and the five orientation operations. The pixels move through
// the IPP and IPL entries of the image codec library (imaging/codecs/HvxImgLib.h), except in
// DibRotateMirrorHandle, which has loops of its own. Drawing a DIB into a paint device is in the
// Qt library (imaging/ui/DibDrawing.h).
//
// Orientation codes: 1 mirror left-right, 2 mirror top-bottom, 3 quarter turn, 4 half turn,
// 5 quarter turn the other way. In stored coordinates (column i, stored row j; W x H source,
// H x W result) code 3 gives destination (i, j) = source (j, H - 1 - i) and code 5 destination
// (i, j) = source (W - 1 - j, i): with rows stored bottom first, code 3 shows as a
// counter-clockwise quarter turn and code 5 as a clockwise one.
//
// New blocks belong to the caller. IPP and IPL failures raise "Ipp error: ..." (the binding's
// status check); blocks locked here are unlocked on every path.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/util/Geometry.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// A new DIB of NewWidth x NewHeight with a fresh header (resolution 0): 1- to 8-bit DIBs become
// 8-bit gray (256-entry ramp; an 8-bit source's colour table is not carried over), 24-bit stays
// 24-bit. Interpolation: cubic when Smooth and the DIB grows in width or height (new >= old),
// else super-sampling when it shrinks (or keeps its size) in both, else linear. None for no or an
// unusable block, other bit counts, or a new width or height of 1 or less.
HGLOBAL ResizeDib(HGLOBAL Handle, int32_t NewWidth, int32_t NewHeight, bool Smooth);

// A new DIB of the normalised rectangle (Left and Top in stored coordinates, counted from the first
// stored pixel): 8-bit DIBs keep their colour table, 24-bit DIBs stay 24-bit, and the resolution is
// copied. Other bit counts show "Error: unable to Copy image with %d bpp." as an error message and
// give none, as does a rectangle that is empty or not inside the image.
HGLOBAL CropDibHandle(HGLOBAL Handle, const TRect& Rectangle);

// A new DIB of Right - Left by Bottom - Top pixels with the source's bit count (8, 16, 24 or 32)
// and colour table; Top and Bottom count from the top of the displayed image, so the rows are
// copied from stored row (Height - Bottom) on. None for other bit counts or a rectangle that is
// empty or not inside the image.
HGLOBAL DibCopyRect(const void* Dib, const TRect& Rectangle);

// Codes 3 and 5 always give a new block (with InPlace the input is freed afterwards) whose
// horizontal and vertical resolutions are exchanged; 1-7-bit DIBs become 8-bit gray DIBs there.
// Codes 1, 2 and 4 change the input (InPlace) or a copy of it that is returned, in place; 1-7-bit
// DIBs are mirrored through 8-bit gray and mapped back onto their colour table. 8-, 16-, 24- and
// 32-bit pixels move unchanged. Other codes change nothing (the input, or a copy). None for no or
// an unusable block, and for a DIB whose pixels are coded (any compression but plain rows or bit
// fields), whose rows are none to move.
HGLOBAL RotateMirrorDib(HGLOBAL Handle, int32_t Code, bool InPlace);
// RotateMirrorDib in place with each of Codes in turn. Takes Handle: the result, or none (the
// block freed) when a step fails.
HGLOBAL RotateMirrorDibSteps(HGLOBAL Handle, std::span<const int32_t> Codes);

// The same contract for 4-, 8- and 24-bit DIBs with loops of its own: colour table and bit count
// stay, and quarter turns keep the resolution fields as they were. Other bit counts show "Error:
// Can't rotate/mirror %dbpp images." as an error message and give the input unchanged (InPlace)
// or an unchanged copy, so the caller's ownership rule holds on this path too.
HGLOBAL DibRotateMirrorHandle(HGLOBAL Handle, int32_t Code, bool InPlace);

}  // namespace orbenta
