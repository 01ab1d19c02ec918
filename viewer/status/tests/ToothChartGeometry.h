// What a test of a tooth chart checks of its layout: every tooth, bitewing and shown button lies
// whole inside the chart and apart from every other.
#pragma once

#include <QRect>

#include <string>
#include <utility>
#include <vector>

#include "viewer/status/O3ToothStatus.h"

namespace orbenta::testing {

// The widget rectangle an item of the chart is drawn in.
inline QRect ToothChartItemRect(const TO3ToothStatus& Chart, const TTooth& Tooth)
{
    const bool absolute = Tooth.Shape == TTooth::ShapeAbsoluteRect;
    const int x = Tooth.X + (absolute ? 0 : Chart.CenterX());
    const int y = Tooth.Y + (absolute ? 0 : Chart.CenterY());
    return QRect(x - Tooth.Width / 2, y - Tooth.Height / 2, Tooth.Width + 1, Tooth.Height + 1);
}

// The items of the active dentition and the shown buttons that leave the chart or overlap
// another, one line each; empty when the layout is sound.
inline std::vector<std::string> ToothChartLayoutFaults(TO3ToothStatus& Chart)
{
    std::vector<const TTooth*> items;
    TToothList& teeth = Chart.ActiveList();
    for (int i = 0; i < teeth.Count(); ++i) items.push_back(teeth.Items(i));
    if (Chart.ShowOtherTypes())
        for (int i = 0; i < Chart.OtherTypes().Count(); ++i)
            if (Chart.OtherTypes().Items(i)->Visible) items.push_back(Chart.OtherTypes().Items(i));
    // Round teeth are apart when their circles are; the others when their rectangles are.
    const auto overlap = [&Chart](const TTooth& A, const TTooth& B) {
        const QRect a = ToothChartItemRect(Chart, A), b = ToothChartItemRect(Chart, B);
        if (A.Shape != TTooth::ShapeRound || B.Shape != TTooth::ShapeRound) return a.intersects(b);
        const QPoint d = a.center() - b.center();
        const int reach = (A.Width + B.Width) / 2;
        return d.x() * d.x() + d.y() * d.y() < reach * reach;
    };
    std::vector<std::string> faults;
    for (size_t a = 0; a < items.size(); ++a) {
        if (!Chart.rect().contains(ToothChartItemRect(Chart, *items[a]))) faults.push_back(items[a]->Code + " leaves the chart");
        for (size_t b = a + 1; b < items.size(); ++b)
            if (overlap(*items[a], *items[b])) faults.push_back(items[a]->Code + " overlaps " + items[b]->Code);
    }
    return faults;
}

}  // namespace orbenta::testing
