// Carries an image's annotations through a quarter turn or a mirror of the image, so that every
// item stays on the part of the image it was drawn on and measures what it measured before.
//
// Operations are those of the bitmap rotate and mirror routine: 1 mirror left-right, 2 mirror
// top-bottom, 3 rotate 90 degrees counter-clockwise, 4 rotate 180, 5 rotate 90 degrees clockwise.
// Coordinates are annotation coordinates (x from the left edge, y from the bottom edge upwards),
// taken as positions on the image's area: a point on a pixel corner lands on the same corner.
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TAnnotations;

// The movement of an image of Width x Height pixels by one operation; any other operation code
// leaves everything where it is.
class TAnnotTurn {
public:
    TAnnotTurn(int32_t Operation, int32_t Width, int32_t Height);

    TPoint Point(const TPoint& P) const;
    TDPoint Point(const TDPoint& P) const;
    // A direction in degrees (counter-clockwise from the x axis, annotation coordinates), in 0..360.
    double Direction(double Degrees) const;
    // A quarter turn: the image's columns become its rows.
    static bool IsQuarterTurn(int32_t Operation) { return Operation == 3 || Operation == 5; }
    bool SwapsAxes() const { return IsQuarterTurn(operation_); }

private:
    int32_t operation_;
    double width_;
    double height_;
};

// Moves every item of List with the image, exchanges the list's calibration on a quarter turn
// and measures the items again. The caller exchanges the image record's pixel sizes likewise.
void TurnAnnotations(TAnnotations& List, const TAnnotTurn& Turn);

}  // namespace orbenta
