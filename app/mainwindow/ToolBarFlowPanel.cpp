/*
 * Places the visible toolbars left to right, wraps them into rows and fixes the panel's height to
 * fit. AddToolBar does not arrange anything; that happens on a resize or a call to LayoutToolBars.
 */
#include "app/mainwindow/ToolBarFlowPanel.h"

#include <QToolBar>

#include <algorithm>

namespace orbenta {

TFlowLayout FlowToolBars(const std::vector<QSize>& Sizes, int ClientWidth)
{
    TFlowLayout layout;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QSize& size : Sizes) {
        // At width 300, bars of 150 and 149 share a row, but two of 150 wrap. A bar too wide for
        // the panel stays at x 0 without leaving an empty row.
        if (x > 0 && x + size.width() > ClientWidth - 1) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        layout.Positions.emplace_back(x, y);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    layout.Height = y + rowHeight;
    return layout;
}

TToolBarFlowPanel::TToolBarFlowPanel(QWidget* Parent) : QWidget(Parent) { setObjectName("MainToolbarPanel"); }

void TToolBarFlowPanel::AddToolBar(QToolBar* Bar)
{
    Bar->setParent(this);
    Bar->setMovable(false);
    bars_.push_back(Bar);
}

void TToolBarFlowPanel::LayoutToolBars()
{
    std::vector<QToolBar*> visible;
    std::vector<QSize> sizes;
    for (QToolBar* bar : bars_) {
        if (bar->isHidden()) continue;
        visible.push_back(bar);
        sizes.push_back(bar->sizeHint());
    }
    const TFlowLayout layout = FlowToolBars(sizes, width());
    for (size_t i = 0; i < visible.size(); ++i) visible[i]->setGeometry(QRect(layout.Positions[i], sizes[i]));
    // The height depends on the width alone, so the resize this causes settles.
    setFixedHeight(layout.Height);
}

void TToolBarFlowPanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayoutToolBars();
}

}  // namespace orbenta
