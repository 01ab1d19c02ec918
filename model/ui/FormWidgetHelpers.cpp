/*
 * Converts three slider positions into an image window's numbers and back through a cubic scale,
 * and keeps one small message window that a timer closes. TheInfoWindow is the only shared state:
 * ShowInfoWindow creates the window when there is none and reuses it otherwise, and the timer's
 * handler clears the pointer through ForgetInfoWindow.
 */
#include "model/ui/FormWidgetHelpers.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "foundation/util/NumericHelpers.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// With a maximum of 100, position 50 gives 100 x 0.5^3 = 12.5, so small values get the finer steps
// of the bar.
double CubicValueOf(const QAbstractSlider& Bar) { return TrackBarToCubicValue(Bar.value(), Bar.maximum()); }

void SetCubicValue(QAbstractSlider& Bar, double Value) { Bar.setValue(CubicValueToTrackBar(Bar.maximum(), Value)); }

// Declared ahead because the window's timer handler calls it, while TheInfoWindow can only be
// defined after the class.
void ForgetInfoWindow();

// The information window: a caption, a message and the timer that closes it.
class TInfoWindow : public QWidget {
public:
    explicit TInfoWindow(QWidget* Owner) : QWidget(Owner, Qt::Tool)
    {
        setObjectName("InfoWindow");
        setAttribute(Qt::WA_DeleteOnClose);
        Message = new QLabel(this);
        Message->setObjectName("InfoMessageLabel");
        // Messages come from anywhere: never read as markup.
        Message->setTextFormat(Qt::PlainText);
        Message->setWordWrap(true);
        (new QVBoxLayout(this))->addWidget(Message);
        CloseTimer = new QTimer(this);
        CloseTimer->setSingleShot(true);
        connect(CloseTimer, &QTimer::timeout, this, [this] {
            CloseTimer->stop();
            close();
            // Freed once the event loop gets to it; the next message makes a new window.
            ForgetInfoWindow();
        });
    }
    QLabel* Message;
    QTimer* CloseTimer;
};

// A QPointer turns null by itself when the window is deleted, also together with its Owner, so no
// dangling pointer stays behind.
QPointer<TInfoWindow> TheInfoWindow;

void ForgetInfoWindow() { TheInfoWindow = nullptr; }

}  // namespace

void TrackBarsToWindow(const QAbstractSlider& Bar1, const QAbstractSlider& Bar2, const QAbstractSlider& Bar3,
                       int32_t& Value, double& Value2, double& Value3)
{
    Value3 = CubicValueOf(Bar1) / 100;
    Value2 = CubicValueOf(Bar2) / 100;
    Value = static_cast<int32_t>(Round(CubicValueOf(Bar3)));
}

void WindowToTrackBars(QAbstractSlider& Bar1, QAbstractSlider& Bar2, QAbstractSlider& Bar3, int32_t Value,
                       double Value2, double Value3)
{
    SetCubicValue(Bar1, Value3 * 100);
    SetCubicValue(Bar2, Value2 * 100);
    SetCubicValue(Bar3, Value);
}

void ShowInfoWindow(QWidget* Owner, const std::string& Caption, const std::string& Message, int32_t Milliseconds)
{
    if (!TheInfoWindow) TheInfoWindow = new TInfoWindow(Owner);
    TheInfoWindow->setWindowTitle(QString::fromStdString(Caption));
    TheInfoWindow->Message->setText(QString::fromStdString(Message));
    TheInfoWindow->show();
    // Starting a running timer begins the full time anew, so a second message is not cut short by
    // the first one's timeout.
    TheInfoWindow->CloseTimer->start(Milliseconds);
}

QWidget* InfoWindow() { return TheInfoWindow && TheInfoWindow->isVisible() ? TheInfoWindow.data() : nullptr; }

}  // namespace orbenta
