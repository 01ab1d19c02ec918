// Our rectangles (right and bottom exclusive) as Qt's, which keep a width and a height.
#pragma once

#include <QRect>

#include "foundation/util/Geometry.h"

namespace orbenta {

inline QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

}  // namespace orbenta
