// The tool-bar panel of the main window: its tool bars flow left to right in the order they were
// added and wrap into a new row where the panel is too narrow; the panel is as high as its rows.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <vector>

class QToolBar;

namespace orbenta {

// The positions of bars of the given sizes in a panel of ClientWidth: left to right from (0, 0);
// a bar that would reach beyond the width starts a new row below the highest bar of the row
// before. A bar wider than the panel stays alone in its row. Also the height of all rows.
struct TFlowLayout {
    std::vector<QPoint> Positions;
    int Height = 0;
};
TFlowLayout FlowToolBars(const std::vector<QSize>& Sizes, int ClientWidth);

class TToolBarFlowPanel : public QWidget {
public:
    explicit TToolBarFlowPanel(QWidget* Parent);

    // Records the bar for the flow, after the bars added before.
    void AddToolBar(QToolBar* Bar);
    // Places the visible bars and fits the panel's height to them.
    void LayoutToolBars();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<QToolBar*> bars_;
};

}  // namespace orbenta
