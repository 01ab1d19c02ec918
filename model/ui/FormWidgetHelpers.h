// Small helpers of the image routines' forms that need widgets: three track bars standing for an
// image window's values, and the program's one self-closing information window. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class QAbstractSlider;
class QWidget;

namespace orbenta {

// The values of three track bars, each through the cubic scale of its bar (0 at position 0,
// Max x (Position / Max)^3): Value3 from Bar1 and Value2 from Bar2 in hundredths, Value from Bar3
// rounded.
void TrackBarsToWindow(const QAbstractSlider& Bar1, const QAbstractSlider& Bar2, const QAbstractSlider& Bar3,
                       int32_t& Value, double& Value2, double& Value3);
// The inverse: Bar1 from Value3 x 100, Bar2 from Value2 x 100, Bar3 from Value.
void WindowToTrackBars(QAbstractSlider& Bar1, QAbstractSlider& Bar2, QAbstractSlider& Bar3, int32_t Value,
                       double Value2, double Value3);

// Shows Message (plain text) under Caption in the information window, made on first use with
// Owner as its owner, and (re)starts its close timer: after Milliseconds it closes and frees
// itself, and the next call makes a new one.
void ShowInfoWindow(QWidget* Owner, const std::string& Caption, const std::string& Message, int32_t Milliseconds);
// The information window while it is shown, else none.
QWidget* InfoWindow();

}  // namespace orbenta
