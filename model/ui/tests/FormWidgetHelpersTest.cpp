#include "model/ui/FormWidgetHelpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <chrono>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

struct TBars {
    TBars()
    {
        for (QSlider* bar : {&Bar1, &Bar2, &Bar3}) bar->setRange(0, 100);
    }
    QSlider Bar1, Bar2, Bar3;
};

TEST(TrackBars, GiveTheCubicValuesOfTheirPositionsAndTakeThemBack)
{
    orbenta::testing::TestApp();
    struct Case {
        int Position1, Position2, Position3;
        double Value3, Value2;
        int32_t Value;
    };
    // 100 x (p / 100)^3: 50 gives 12.5, 20 gives 0.8, 100 gives 100, 0 gives 0.
    const Case cases[] = {
        {50, 20, 100, 0.125, 0.008, 100},
        {0, 100, 50, 0, 1, 12},
        {100, 0, 20, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position1);
        TBars bars;
        bars.Bar1.setValue(c.Position1);
        bars.Bar2.setValue(c.Position2);
        bars.Bar3.setValue(c.Position3);
        int32_t value = -1;
        double value2 = -1, value3 = -1;
        TrackBarsToWindow(bars.Bar1, bars.Bar2, bars.Bar3, value, value2, value3);
        EXPECT_DOUBLE_EQ(c.Value3, value3);
        EXPECT_DOUBLE_EQ(c.Value2, value2);
        EXPECT_EQ(c.Value, value);

        // Back again: the same positions for the two exact values; the rounded third one lands on
        // a position that gives it again.
        TBars again;
        WindowToTrackBars(again.Bar1, again.Bar2, again.Bar3, value, value2, value3);
        EXPECT_EQ(c.Position1, again.Bar1.value());
        EXPECT_EQ(c.Position2, again.Bar2.value());
        int32_t valueAgain = -1;
        double value2Again = -1, value3Again = -1;
        TrackBarsToWindow(again.Bar1, again.Bar2, again.Bar3, valueAgain, value2Again, value3Again);
        EXPECT_EQ(value, valueAgain);
    }
}

TEST(InfoWindow, OneWindowShowsTheLastMessageAsPlainTextAndClosesItselfWhenItsTimeIsUp)
{
    orbenta::testing::TestApp();
    QWidget owner;
    ShowInfoWindow(&owner, "Import", "first", 60000);
    QPointer<QWidget> shown = InfoWindow();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(&owner, shown->parentWidget());
    // A second message reuses the window and starts its time again.
    ShowInfoWindow(&owner, "Export", "<b>3 images</b>", 50);
    EXPECT_EQ(shown, InfoWindow());
    EXPECT_EQ("Export", shown->windowTitle());
    auto* label = shown->findChild<QLabel*>("InfoMessageLabel");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("<b>3 images</b>", label->text());
    EXPECT_EQ(Qt::PlainText, label->textFormat());
    EXPECT_TRUE(ProcessEventsUntil([&] { return InfoWindow() == nullptr; }, std::chrono::seconds(10)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    // The next message makes a new window.
    ShowInfoWindow(&owner, "Import", "again", 60000);
    ASSERT_NE(nullptr, InfoWindow());
    EXPECT_EQ("again", InfoWindow()->findChild<QLabel*>("InfoMessageLabel")->text());
    InfoWindow()->close();
}

}  // namespace
}  // namespace orbenta
