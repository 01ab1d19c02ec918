// The LED control's picture: where the LED, its outline, lower arc and highlight fall with the
// defaults, how the caption box leaves room for the LED, a caption too wide for its box clipped,
// and a state set to the value it has calling no event and painting nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QWidget>

#include <vector>

#include "foundation/ui/KrLed.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using TState = TKrLed::TState;
using TAlign = TKrLed::TAlign;

const QRgb Blue = QColor(0, 0, 0xFF).rgb();
const QRgb Silver = QColor(0xC0, 0xC0, 0xC0).rgb();
const QRgb Gray = QColor(0x80, 0x80, 0x80).rgb();
const QRgb White = QColor(Qt::white).rgb();

QImage Picture(TKrLed& Led) { return Led.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(KrLed, TheDefaultLedSitsInItsBoxWithOutlineArcAndHighlight)
{
    orbenta::testing::TestApp();
    TKrLed led;
    led.resize(60, 22);
    EXPECT_EQ(QRect(5, 5, 12, 12), led.LedBox());
    const QImage picture = Picture(led);
    struct TPixel {
        int X, Y;
        QRgb Colour;
        const char* What;
    } const pixels[] = {
        {11, 11, Blue, "the fill"},
        {13, 13, Blue, "the fill below the highlight"},
        {9, 9, White, "the highlight"},
        {11, 5, Gray, "the outline at the top"},
        {11, 16, White, "the lower arc"},
        {2, 2, Silver, "the background"},
        {18, 11, Silver, "beside the LED"},
    };
    for (const TPixel& pixel : pixels)
        EXPECT_EQ(QColor(pixel.Colour).name().toStdString(), QColor(picture.pixel(pixel.X, pixel.Y)).name().toStdString())
            << pixel.What;
}

TEST(KrLed, TheCaptionBoxLeavesRoomForTheLed)
{
    orbenta::testing::TestApp();
    TKrLed led;
    led.resize(80, 40);
    struct TCase {
        TAlign Align;
        QRect Led;
        QRect Caption;
    } const cases[] = {
        {TAlign::alLeft, QRect(5, 14, 12, 12), QRect(QPoint(19, 1), QPoint(79, 39))},
        {TAlign::alRight, QRect(63, 14, 12, 12), QRect(QPoint(1, 1), QPoint(61, 39))},
        {TAlign::alCenter, QRect(34, 14, 12, 12), QRect(QPoint(1, 1), QPoint(79, 39))},
        {TAlign::alBottom, QRect(34, 23, 12, 12), QRect(QPoint(1, 1), QPoint(79, 21))},
        {TAlign::alTop, QRect(34, 5, 12, 12), QRect(QPoint(1, 19), QPoint(79, 39))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Align));
        led.SetLedAlign(c.Align);
        EXPECT_EQ(c.Led, led.LedBox());
        EXPECT_EQ(c.Caption, led.CaptionBox());
    }
}

TEST(KrLed, ACaptionWiderThanItsBoxIsClippedToIt)
{
    orbenta::testing::TestApp();
    QWidget parent;
    auto* led = new TKrLed(&parent);
    led->resize(60, 22);
    led->SetCaptionAlign(TKrLed::TCAlign::caRight);
    led->SetCaptionTransparant(false);
    led->SetCaptionBackGround(Qt::yellow);
    led->SetCaption("A caption far wider than the box it is given");
    const QImage picture = Picture(*led);
    const QRect box = led->CaptionBox();
    // Left of the caption box, between the LED and the box, nothing of the text shows.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = led->LedBox().right() + 1; x < box.left(); ++x)
            EXPECT_EQ(Silver, picture.pixel(x, y)) << x << "," << y;
    bool text = false;
    for (int y = box.top() + 1; y < box.bottom() - 1; ++y)
        for (int x = box.left() + 1; x < box.right() - 1; ++x)
            text = text || picture.pixel(x, y) != QColor(Qt::yellow).rgb();
    EXPECT_TRUE(text);
}

TEST(KrLed, SettingTheCurrentStateCallsNoEvent)
{
    orbenta::testing::TestApp();
    QWidget parent;
    auto* led = new TKrLed(&parent);
    led->resize(40, 22);
    parent.show();
    std::vector<std::string> calls;
    led->OnBeforeChange = [&](TKrLed&, bool&) { calls.push_back("before"); };
    led->OnAfterChange = [&](TKrLed&) { calls.push_back("after"); };
    led->SetLedState(TState::stOn);
    EXPECT_TRUE(calls.empty());
    led->SetLedState(TState::stOff);
    EXPECT_EQ((std::vector<std::string>{"before", "after"}), calls);
    EXPECT_EQ(QColor(0, 0, 0x80).rgb(), Picture(*led).pixel(11, 11));
}

}  // namespace
}  // namespace orbenta
