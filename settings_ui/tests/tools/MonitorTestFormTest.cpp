// The monitor test, offscreen: the nine boxes' grey levels and captions in each mode as the
// buttons choose them, shown in the channels switched on, the caption by the screen's colour
// depth, and the grey ramps painted pixel by pixel (every column, no gaps, any width).
#include "settings_ui/tools/MonitorTestForm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <string>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Reads the form from outside, through its public labels and buttons, so the tests follow the same
// path as a user's click.
class MonitorTestFormTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }

    // The order is dark, middle and light group, each as small box, large box, small box. It must
    // match the order of Levels and Captions in the cases below, which are compared by index.
    static std::array<QLabel*, 9> Boxes(const TMonitorTestForm& Form)
    {
        return {Form.BlackPanelA, Form.BlackPanel, Form.BlackPanelB, Form.GrayPanelA, Form.GrayPanel,
                Form.GrayPanelB,  Form.WhitePanelA, Form.WhitePanel, Form.WhitePanelB};
    }
    // Takes the colour from the palette and not from painted pixels, so the result does not depend
    // on the caption drawn over it.
    static QColor Shown(const QLabel* Box) { return Box->palette().color(QPalette::Window); }
};

TEST_F(MonitorTestFormTest, TheModeButtonsGiveTheBoxesTheirGreyLevels)
{
    // Levels and captions are written out in full instead of being taken from MonitorTestBoxes, so
    // a mistake in its arithmetic shows up. For a step of 8 the middle group is 128 - 8 = 120, 128
    // and 136, and the light one starts at 255 - 16 = 239.
    struct Case {
        const char* Button;
        int Mode;
        std::array<int, 9> Levels;
        std::array<const char*, 9> Captions;
    };
    const Case cases[] = {
        {"Mode4PercentCk", 0, {0, 10, 20, 117, 128, 138, 235, 245, 255},
         {"0%", "4%", "8%", "46%", "50%", "54%", "92%", "96%", "100%"}},
        {"Mode2LevelsCk", 1, {0, 2, 4, 126, 128, 130, 251, 253, 255}, {"0", "2", "4", "126", "128", "130", "251", "253", "255"}},
        {"Mode4LevelsCk", 2, {0, 4, 8, 124, 128, 132, 247, 251, 255}, {"0", "4", "8", "124", "128", "132", "247", "251", "255"}},
        {"Mode8LevelsCk", 3, {0, 8, 16, 120, 128, 136, 239, 247, 255},
         {"0", "8", "16", "120", "128", "136", "239", "247", "255"}},
    };
    TMonitorTestForm form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Backwards, so that each button changes the mode.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
        SCOPED_TRACE(c->Button);
        // The button is found by its object name, so renaming it in the form breaks this lookup.
        QTest::mouseClick(form.findChild<QToolButton*>(c->Button), Qt::LeftButton);
        EXPECT_EQ(c->Mode, form.Mode());
        const std::array<QLabel*, 9> boxes = Boxes(form);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(QColor(c->Levels[i], c->Levels[i], c->Levels[i]), Shown(boxes[i])) << boxes[i]->objectName().toStdString();
            EXPECT_EQ(c->Captions[i], boxes[i]->text().toStdString());
        }
    }
    // One mode button is down at a time.
    int down = 0;
    // The loop above ended on the first case, so Mode4PercentCk is the one expected to be down.
    for (const char* name : {"Mode4PercentCk", "Mode2LevelsCk", "Mode4LevelsCk", "Mode8LevelsCk"})
        down += form.findChild<QToolButton*>(name)->isChecked() ? 1 : 0;
    EXPECT_EQ(1, down);
}

TEST_F(MonitorTestFormTest, TheBoxesShowOnlyTheChannelsSwitchedOn)
{
    TMonitorTestForm form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Showing the form switches all three channels on; the clicks that follow therefore switch
    // green and blue off.
    EXPECT_TRUE(form.EnableRedCk->isChecked() && form.EnableGreenCk->isChecked() && form.EnableBlueCk->isChecked());
    QTest::mouseClick(form.Mode8LevelsCk, Qt::LeftButton);
    QTest::mouseClick(form.EnableGreenCk, Qt::LeftButton);
    QTest::mouseClick(form.EnableBlueCk, Qt::LeftButton);
    EXPECT_EQ(QColor(120, 0, 0), Shown(form.GrayPanelA));
    // 255 - 8 = 247 remains in red alone, as the other two channels are forced to 0.
    EXPECT_EQ(QColor(247, 0, 0), Shown(form.WhitePanel));
    EXPECT_EQ(QColor(0, 0, 0), Shown(form.BlackPanelA));
    // A button's caption is white while down, black while up.
    EXPECT_TRUE(form.EnableRedCk->styleSheet().contains("white"));
    EXPECT_TRUE(form.EnableGreenCk->styleSheet().contains("black"));
    // With the last channel off even the white boxes turn black.
    QTest::mouseClick(form.EnableRedCk, Qt::LeftButton);
    for (QLabel* box : Boxes(form)) EXPECT_EQ(QColor(Qt::black), Shown(box)) << box->objectName().toStdString();
    QTest::mouseClick(form.EnableBlueCk, Qt::LeftButton);
    // Blue is back on its own and the mode is still the step of 8: 128 + 8 = 136.
    EXPECT_EQ(QColor(0, 0, 136), Shown(form.GrayPanelB));
}

TEST_F(MonitorTestFormTest, TheCaptionNamesTheShadesOfTheScreensDepth)
{
    // The values sit around the limits of the rule: 8 bits is a case of its own, 23 is the last
    // depth with 32 shades and 24 the first with 256 again.
    const std::pair<int, int> cases[] = {{8, 256}, {15, 32}, {16, 32}, {23, 32}, {24, 256}, {32, 256}};
    for (const auto& [bits, shades] : cases)
        EXPECT_EQ("Monitor test (the display uses " + std::to_string(bits) + " bits per pixel, " +
                      std::to_string(shades) + " grayscale shades)",
                  MonitorTestCaption(bits));
    TMonitorTestForm form(nullptr);
    EXPECT_EQ("Monitor test", form.windowTitle().toStdString());
    form.show();
    // Only the beginning is compared, because the depth in the rest of the title depends on the
    // screen the test runs on.
    EXPECT_TRUE(form.windowTitle().startsWith("Monitor test (the display uses "));
}

TEST_F(MonitorTestFormTest, EscapeClosesWithOk)
{
    TMonitorTestForm form(nullptr);
    // exec blocks until the dialog closes, so the key press is queued beforehand.
    QTimer::singleShot(0, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
    // QDialog by itself answers Escape with Rejected; the form's own key handling turns it into
    // Accepted.
    EXPECT_EQ(QDialog::Accepted, form.exec());
}

// Each pixel of the ramps against the rule: column i spans round(W i / 256) to round(W (i + 1) /
// 256); its top row is 255 - i, the upper half i, the lower half 255 - i, the last row i.
TEST_F(MonitorTestFormTest, TheRampsCoverEveryPixelColumnByColumn)
{
    // At 256 each column is one pixel wide, at 300 one or two, at 1000 three or four. At 255 there
    // are fewer pixels than grey levels, so one column is empty and must be skipped without
    // leaving a gap.
    for (const int width : {256, 300, 600, 255, 1000}) {
        SCOPED_TRACE(width);
        // An odd height makes the halves unequal: row 0, rows 1 to 9, rows 10 to 19 and row 20.
        const int height = 21;
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));  // no pixel is left red
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            PaintGreyGradients(painter, width, height);
        }
        int failures = 0;
        // Stops starting new columns after five wrong pixels, so that a broken ramp does not flood
        // the log; a column already begun is still checked to its end.
        for (int i = 0; i < 256 && failures < 5; ++i) {
            // Ties go to the even number in the default rounding mode: at width 300, column 32
            // starts at 37.5, which gives 38, and column 96 at 112.5, which gives 112.
            const int left = static_cast<int>(std::nearbyint(width * i / 256.0));
            const int right = static_cast<int>(std::nearbyint(width * (i + 1) / 256.0));
            for (int x = left; x < right; ++x)
                for (int y = 0; y < height; ++y) {
                    // For column 40 this gives 215 in row 0, 40 in rows 1 to 9, 215 in rows 10 to
                    // 19 and 40 in row 20.
                    const int expected = y == 0 ? 255 - i : y < height / 2 ? i : y < height - 1 ? 255 - i : i;
                    if (image.pixel(x, y) != qRgb(expected, expected, expected)) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " of column " << i;
                        ++failures;
                    }
                }
        }
        // The ramps are pure grey, so red differs from green only where the red fill still shows.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (qRed(image.pixel(x, y)) != qGreen(image.pixel(x, y))) {
                    ADD_FAILURE() << "gap at " << x << "," << y;
                    // Ends the outer loop as well, so each width reports its first gap only.
                    x = width;
                    break;
                }
    }
}

}  // namespace
}  // namespace orbenta
