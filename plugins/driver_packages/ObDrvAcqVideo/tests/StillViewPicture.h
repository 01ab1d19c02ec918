// What the video window's still view shows of the tests' camera pattern (red grows to the right,
// green downwards, blue is 40), judged from the rendered widget alone.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace orbenta::testing {

// The bounds of the pattern's pixels in Shot (blue about 40, not grey); empty without any.
inline QRect PatternArea(const QImage& Shot)
{
    QRect area;
    for (int y = 0; y < Shot.height(); ++y)
        for (int x = 0; x < Shot.width(); ++x) {
            const QColor c = Shot.pixelColor(x, y);
            const bool grey = std::abs(c.red() - c.blue()) <= 8 && std::abs(c.green() - c.blue()) <= 8;
            if (std::abs(c.blue() - 40) <= 6 && !grey) area |= QRect(x, y, 1, 1);
        }
    return area;
}

// The rendered still view, once the window has laid out what it last showed or hid.
inline QImage StillViewShot(QWidget& View)
{
    QCoreApplication::processEvents();
    return View.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the pattern shows in Shot with its left edge dark red and right edge bright, its
// top edge dark green and bottom edge bright, else what is wrong.
inline std::string UprightProblem(const QImage& Shot)
{
    const QRect area = PatternArea(Shot);
    if (area.width() < 16 || area.height() < 12)
        return "no frame shown (" + std::to_string(area.width()) + "x" + std::to_string(area.height()) + ")";
    const QRect inner = area.adjusted(3, 3, -3, -3);
    const QColor topLeft = Shot.pixelColor(inner.topLeft()), topRight = Shot.pixelColor(inner.topRight()),
                 bottomLeft = Shot.pixelColor(inner.bottomLeft());
    if (topRight.red() - topLeft.red() < 120) return "red does not grow to the right";
    if (bottomLeft.green() - topLeft.green() < 120) return "green does not grow downwards";
    if (std::abs(topRight.green() - topLeft.green()) > 40) return "green changes along the top";
    if (std::abs(bottomLeft.red() - topLeft.red()) > 40) return "red changes down the left edge";
    return {};
}

}  // namespace orbenta::testing
