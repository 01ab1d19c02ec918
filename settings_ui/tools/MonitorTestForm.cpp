/*
 * Builds and runs a dialog for judging a monitor, with nine grey boxes on one page and 256-step
 * grey ramps on the other. A click on a mode button stores the mode, a click on a channel button
 * recolours the channel captions, and both then repaint the boxes from the table for the current
 * mode. Boxes, levels and captions are matched by index alone, so their order has to agree. The
 * boxes get their first colours when the form is shown, not in the constructor. The ramps depend
 * only on the size of their canvas and ignore mode and channels.
 */
#include "settings_ui/tools/MonitorTestForm.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// The box's picture with the grey level in the channels switched on.
void PaintBox(QLabel& Box, int32_t Level, const std::string& Caption, bool Red, bool Green, bool Blue)
{
    // A channel that is off counts as 0, so level 120 with only red on gives (120, 0, 0).
    const QColor colour(Red ? Level : 0, Green ? Level : 0, Blue ? Level : 0);
    // Changes a copy of the box's own palette, which leaves its other colour roles as they were.
    QPalette palette = Box.palette();
    palette.setColor(QPalette::Window, colour);
    // Readable on every box: the caption in the opposite brightness.
    palette.setColor(QPalette::WindowText, colour.lightness() < 128 ? Qt::white : Qt::black);
    Box.setPalette(palette);
    Box.setText(QString::fromStdString(Caption));
}

// Makes a label owned by its parent. The background must be filled automatically, or the Window
// colour set by PaintBox would not be drawn.
QLabel* NewBox(QWidget* Parent, const char* Name, int MinimumSide)
{
    auto* box = new QLabel(Parent);
    box->setObjectName(Name);
    box->setAutoFillBackground(true);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumSize(MinimumSide, MinimumSide);
    return box;
}

// The button keeps its state between clicks, and the handlers read that state instead of counting
// clicks.
QToolButton* NewToggle(QWidget* Parent, const char* Name, const char* Text)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setText(Text);
    button->setCheckable(true);
    return button;
}

// The ramps' paint box.
class TGradientCanvas : public QWidget {
public:
    explicit TGradientCanvas(QWidget* Parent) : QWidget(Parent) { setObjectName("GradientPanelCanvas"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Painted from the current size each time, so the ramps follow when the window is resized.
        PaintGreyGradients(painter, width(), height());
    }
};

}  // namespace

// Gives the grey levels and captions of the nine boxes: three from black upwards, three around 128
// and three up to white. Mode 0 steps by percent, the other modes by a fixed number of levels.
TMonitorTestBoxes MonitorTestBoxes(int32_t Mode)
{
    TMonitorTestBoxes boxes;
    if (Mode == 0) {
        // The percentages of 255, rounded: 4% is 10.2 and gives 10, 46% is 117.3 and gives 117,
        // 96% is 244.8 and gives 245.
        boxes.Levels = {0, 10, 20, 117, 128, 138, 235, 245, 255};
        boxes.Captions = {"0%", "4%", "8%", "46%", "50%", "54%", "92%", "96%", "100%"};
        return boxes;
    }
    // Mode 1 steps by 2, mode 2 by 4 and any other value by 8. With 4 the levels are 0, 4, 8, then
    // 124, 128, 132, then 247, 251, 255.
    const int32_t n = Mode == 1 ? 2 : Mode == 2 ? 4 : 8;
    boxes.Levels = {0, n, 2 * n, 128 - n, 128, 128 + n, 255 - 2 * n, 255 - n, 255};
    for (size_t i = 0; i < boxes.Levels.size(); ++i) boxes.Captions[i] = std::to_string(boxes.Levels[i]);
    return boxes;
}

std::string MonitorTestCaption(int32_t BitsPerPixel)
{
    // Depths of 8 and of 24 or more count as 256 shades, all others as 32: a 16-bit screen has
    // five bits for red and blue, which makes 32 steps.
    const int32_t shades = BitsPerPixel == 8 || BitsPerPixel > 23 ? 256 : 32;
    return Format("Monitor test (the display uses %d bits per pixel, %d grayscale shades)", BitsPerPixel, shades);
}

// Draws 256 vertical strips, each in four parts from top to bottom: one row of the falling ramp,
// the rising ramp to the middle, the falling ramp below it and one last row of the rising ramp.
// The single rows thus run against the ramp next to them.
void PaintGreyGradients(QPainter& Painter, int Width, int Height)
{
    Painter.setPen(Qt::NoPen);
    const int half = Height / 2;
    for (int i = 0; i < 256; ++i) {
        // The right edge of a strip is computed just like the left edge of the next, so strips
        // neither overlap nor leave gaps. At width 600 strip 0 covers pixels 0 and 1, and strip 1
        // covers 2 to 4.
        const int left = static_cast<int>(Round(Width * i / 256.0));
        const int right = static_cast<int>(Round(Width * (i + 1) / 256.0));
        // Below 256 pixels some strips round to no width at all and are left out.
        if (right <= left) continue;
        const QColor up(i, i, i), down(255 - i, 255 - i, 255 - i);
        const int w = right - left;
        Painter.fillRect(left, 0, w, 1, down);
        Painter.fillRect(left, 1, w, half - 1, up);
        // The parts add up to the full height: for 21 rows, half is 10 and the heights are 1, 9,
        // 10 and 1.
        Painter.fillRect(left, half, w, Height - 1 - half, down);
        Painter.fillRect(left, Height - 1, w, 1, up);
    }
}

TMonitorTestForm::TMonitorTestForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("MonitorTestForm");
    setWindowTitle("Monitor test");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");

    auto* grey = new QWidget(PageControl);
    auto* boxes = new QHBoxLayout;
    // Builds one group: a large box with two small ones inside it, at the top left and the bottom
    // right. Since the small boxes lie on the large one, the eye compares levels that touch each
    // other.
    const auto group = [&](QLabel*& A, QLabel*& Middle, QLabel*& B, const char* NameA, const char* Name,
                           const char* NameB) {
        Middle = NewBox(grey, Name, 180);
        A = NewBox(Middle, NameA, 50);
        B = NewBox(Middle, NameB, 50);
        auto* inside = new QVBoxLayout(Middle);
        inside->setContentsMargins(12, 12, 12, 12);
        inside->addWidget(A, 0, Qt::AlignLeft | Qt::AlignTop);
        inside->addStretch(1);
        inside->addWidget(B, 0, Qt::AlignRight | Qt::AlignBottom);
        boxes->addWidget(Middle);
    };
    group(BlackPanelA, BlackPanel, BlackPanelB, "BlackPanelA", "BlackPanel", "BlackPanelB");
    group(GrayPanelA, GrayPanel, GrayPanelB, "GrayPanelA", "GrayPanel", "GrayPanelB");
    group(WhitePanelA, WhitePanel, WhitePanelB, "WhitePanelA", "WhitePanel", "WhitePanelB");

    Mode4PercentCk = NewToggle(grey, "Mode4PercentCk", "4% increment");
    Mode2LevelsCk = NewToggle(grey, "Mode2LevelsCk", "2 levels increment");
    Mode4LevelsCk = NewToggle(grey, "Mode4LevelsCk", "4 levels increment");
    Mode8LevelsCk = NewToggle(grey, "Mode8LevelsCk", "8 levels increment");
    auto* modes = new QButtonGroup(this);
    // Exclusive, so clicking the button that is already down leaves it down and there is always a
    // mode to read.
    modes->setExclusive(true);
    for (QToolButton* button : {Mode4PercentCk, Mode2LevelsCk, Mode4LevelsCk, Mode8LevelsCk}) {
        modes->addButton(button);
        // Bound to clicked, which setChecked does not send. The setChecked below therefore does
        // not run ModeCkClick, which would go on to paint with the channel buttons before they are
        // made.
        connect(button, &QToolButton::clicked, this, [this] { ModeCkClick(); });
    }
    Mode4PercentCk->setChecked(true);
    EnableRedCk = NewToggle(grey, "EnableRedCk", "Red");
    EnableGreenCk = NewToggle(grey, "EnableGreenCk", "Green");
    EnableBlueCk = NewToggle(grey, "EnableBlueCk", "Blue");
    for (QToolButton* button : {EnableRedCk, EnableGreenCk, EnableBlueCk})
        connect(button, &QToolButton::clicked, this, [this] { EnableCkClick(); });
    InfoLabel = new QLabel(
        "This window is used to verify that you can see all grayscale levels on your monitor. An incorrectly "
        "adjusted monitor (or a low quality monitor) can limit the displayed grayscale levels, preventing proper "
        "diagnostics. You should be able to see all six boxes when 4% increment is selected.",
        grey);
    InfoLabel->setObjectName("InfoLabel");
    InfoLabel->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    for (QToolButton* button : {Mode4PercentCk, Mode2LevelsCk, Mode4LevelsCk, Mode8LevelsCk}) buttons->addWidget(button);
    buttons->addSpacing(24);
    for (QToolButton* button : {EnableRedCk, EnableGreenCk, EnableBlueCk}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* greyLayout = new QVBoxLayout(grey);
    // The boxes take the spare height, while the buttons and the text keep theirs.
    greyLayout->addLayout(boxes, 1);
    greyLayout->addLayout(buttons);
    greyLayout->addWidget(InfoLabel);
    PageControl->addTab(grey, "Grayscale test");

    auto* gradient = new QWidget(PageControl);
    auto* frame = new QFrame(gradient);
    // Without the automatic fill the black of the palette would not be drawn. The margins of 8
    // below leave it visible as a border round the ramps.
    frame->setAutoFillBackground(true);
    QPalette black = frame->palette();
    black.setColor(QPalette::Window, Qt::black);
    frame->setPalette(black);
    GradientPanelCanvas = new TGradientCanvas(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    frameLayout->addWidget(GradientPanelCanvas);
    GradientTestInfoLabel = new QLabel(
        "The gradients should show up as 256 completely smooth transitions from deep black to bright white. If your "
        "computer is set to 16-bit color rather than 24-bit color, it might be displayed with 32 clearly "
        "distinguishable bands. If the monitor is low quality, you may see stripes and colors.",
        gradient);
    GradientTestInfoLabel->setObjectName("GradientTestInfoLabel");
    GradientTestInfoLabel->setWordWrap(true);
    auto* gradientLayout = new QVBoxLayout(gradient);
    gradientLayout->addWidget(frame, 1);
    gradientLayout->addWidget(GradientTestInfoLabel);
    PageControl->addTab(gradient, "Gradient test");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
}

// The order must be that of Levels and Captions in TMonitorTestBoxes, as PaintBoxes pairs them by
// index.
std::array<QLabel*, 9> TMonitorTestForm::Boxes() const
{
    return {BlackPanelA, BlackPanel, BlackPanelB, GrayPanelA, GrayPanel, GrayPanelB, WhitePanelA, WhitePanel, WhitePanelB};
}

// Each time the form is shown it names the screen's depth in the title and switches all channels
// on again; the mode chosen before stays.
void TMonitorTestForm::showEvent(QShowEvent* Event)
{
    const QScreen* shown = screen();
    // Without a screen a depth of 24 is assumed, which gives 256 shades.
    setWindowTitle(QString::fromStdString(MonitorTestCaption(shown != nullptr ? shown->depth() : 24)));
    for (QToolButton* button : {EnableRedCk, EnableGreenCk, EnableBlueCk}) button->setChecked(true);
    // Called by hand because setChecked sends no clicked signal. Without it the boxes would have
    // no colours on the first show.
    EnableCkClick();
    QDialog::showEvent(Event);
}

void TMonitorTestForm::keyPressEvent(QKeyEvent* Event)
{
    // QDialog would reject on Escape; here the key closes the form with Accepted. Other keys keep
    // their usual handling.
    if (Event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TMonitorTestForm::ModeCkClick()
{
    // The position in this array is the mode number that MonitorTestBoxes expects, so the order
    // must not change.
    const QToolButton* order[] = {Mode4PercentCk, Mode2LevelsCk, Mode4LevelsCk, Mode8LevelsCk};
    for (int32_t mode = 0; mode < 4; ++mode)
        if (order[mode]->isChecked()) {
            mode_ = mode;
            break;
        }
    PaintBoxes();
}

// Handles all three channel buttons at once from their present state: the caption is white while
// the button is down and black while it is up.
void TMonitorTestForm::EnableCkClick()
{
    for (QToolButton* button : {EnableRedCk, EnableGreenCk, EnableBlueCk})
        button->setStyleSheet(button->isChecked() ? "color: white" : "color: black");
    PaintBoxes();
}

// Computes all nine boxes afresh from the mode and the channel buttons, so either handler can call
// it without knowing what the other changed.
void TMonitorTestForm::PaintBoxes()
{
    const TMonitorTestBoxes boxes = MonitorTestBoxes(mode_);
    const std::array<QLabel*, 9> labels = Boxes();
    for (size_t i = 0; i < labels.size(); ++i)
        PaintBox(*labels[i], boxes.Levels[i], boxes.Captions[i], EnableRedCk->isChecked(), EnableGreenCk->isChecked(),
                 EnableBlueCk->isChecked());
}

void ShowMonitorTest(QWidget* Parent)
{
    TMonitorTestForm form(Parent);
    // Blocks until the window is closed. The result is not used, since the test changes no
    // settings.
    form.exec();
}

}  // namespace orbenta
