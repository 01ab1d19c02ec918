// The monitor test: a page of nine grey boxes in three groups (near black, middle grey, near
// white) whose steps the user makes finer, shown in the colour channels switched on, and a page of
// smooth grey ramps. Escape closes it. Main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QPainter;
class QTabWidget;
class QToolButton;

namespace orbenta {

// The grey levels and captions of the nine boxes in the order black A, black, black B, grey A,
// grey, grey B, white A, white, white B. Mode 0: 4% steps; 1, 2, 3: steps of 2, 4 and 8 levels.
struct TMonitorTestBoxes {
    std::array<int32_t, 9> Levels{};
    std::array<std::string, 9> Captions;
};
TMonitorTestBoxes MonitorTestBoxes(int32_t Mode);

// The window caption for a screen of BitsPerPixel: 256 shades at 8 or more than 23 bits, else 32.
std::string MonitorTestCaption(int32_t BitsPerPixel);

// The two grey ramps over Width x Height: 256 columns, column i from Width * i / 256 to
// Width * (i + 1) / 256 (rounded); the upper half from black to white, the lower half back, each
// with a one-pixel edge of the other ramp (the top row and the last row).
void PaintGreyGradients(QPainter& Painter, int Width, int Height);

class TMonitorTestForm : public QDialog {
public:
    explicit TMonitorTestForm(QWidget* Parent);

    // The mode follows the mode button that is down; the boxes are painted again.
    void ModeCkClick();
    // The channel buttons' captions follow their state; the boxes are painted again.
    void EnableCkClick();
    // The mode now (0 to 3).
    int32_t Mode() const { return mode_; }

    QTabWidget* PageControl;
    // Black, Gray and White panels with their A and B boxes, in TMonitorTestBoxes order.
    QLabel* BlackPanelA;
    QLabel* BlackPanel;
    QLabel* BlackPanelB;
    QLabel* GrayPanelA;
    QLabel* GrayPanel;
    QLabel* GrayPanelB;
    QLabel* WhitePanelA;
    QLabel* WhitePanel;
    QLabel* WhitePanelB;
    QToolButton* Mode4PercentCk;
    QToolButton* Mode2LevelsCk;
    QToolButton* Mode4LevelsCk;
    QToolButton* Mode8LevelsCk;
    QToolButton* EnableRedCk;
    QToolButton* EnableGreenCk;
    QToolButton* EnableBlueCk;
    QLabel* InfoLabel;
    QWidget* GradientPanelCanvas;
    QLabel* GradientTestInfoLabel;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void PaintBoxes();
    std::array<QLabel*, 9> Boxes() const;

    int32_t mode_ = 0;
};

// Shows the monitor test modally over Parent.
void ShowMonitorTest(QWidget* Parent);

}  // namespace orbenta
