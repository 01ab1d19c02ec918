// The filter test window's radius label and its Test and Reset buttons, the progress window as
// the program's progress indicator while long work reports through the application core, and the
// stopwatch's text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"
#include "settings_ui/tools/ProgressDlg.h"
#include "settings_ui/tools/Stopwatch.h"
#include "settings_ui/tools/TestGaussianForm.h"

namespace orbenta {
namespace {

TEST(SmallToolWindowsTest, TheFilterTestShowsTheRadiusAndSwitchesTheFilter)
{
    testing::TestApp();
    testing_support::ActivateEnglishGlobTexts();
    const std::pair<int, const char*> labels[] = {{1, "(0.001000)"}, {1200, "(1.200000)"}, {10000, "(10.000000)"}};
    for (const auto& [position, text] : labels) EXPECT_EQ(text, GaussianRadiusText(position));

    std::vector<bool> switched;
    TTestGaussianForm form(nullptr, [&](bool On) { switched.push_back(On); });
    EXPECT_EQ("(1.0)", form.RadiusValueLabel->text().toStdString());
    EXPECT_EQ(1, form.RadiusTb->minimum());
    EXPECT_EQ(10000, form.RadiusTb->maximum());
    form.RadiusTb->setValue(1);
    form.RadiusTb->setValue(2500);
    EXPECT_EQ("(2.500000)", form.RadiusValueLabel->text().toStdString());
    QTest::mouseClick(form.TestBtn, Qt::LeftButton);
    QTest::mouseClick(form.ResetBtn, Qt::LeftButton);
    EXPECT_EQ((std::vector<bool>{true, false}), switched);
    EXPECT_TRUE(form.CancelBtn->isDefault());
}

TEST(SmallToolWindowsTest, TheProgressWindowShowsTheWorkReportedThroughTheCore)
{
    testing::TestApp();
    // The program's own indicator before the window takes over.
    TCoreTestDouble host;
    TObject sender;
    {
        TProgressDlg dialog(nullptr);
        {
            TInstalledProgress installed(dialog);
            CoreBeginTransferProgress(&sender, "Loading X-ray drivers", 12);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ("Loading X-ray drivers", dialog.lbTitle->text().toStdString());
            EXPECT_EQ(0, dialog.ProgressBar->minimum());
            EXPECT_EQ(12, dialog.ProgressBar->maximum());
            EXPECT_EQ(0, dialog.ProgressBar->value());
            CoreUpdateTransferProgress(&sender, 5);
            EXPECT_EQ(5, dialog.ProgressBar->value());
            dialog.Step();
            EXPECT_EQ(6, dialog.ProgressBar->value());
            CoreEndTransferProgress(&sender);
            EXPECT_FALSE(dialog.isVisible());
            // Started again by its own operations, on another range.
            dialog.Start("Second pass", 10, 20);
            EXPECT_EQ(10, dialog.ProgressBar->minimum());
            dialog.SetPosition(15);
            EXPECT_EQ(15, dialog.ProgressBar->value());
            dialog.Close();
        }
        // The indicator before it is back; the window never saw the calls after.
        CoreBeginTransferProgress(&sender, "Later work", 3);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(1u, host.Progress().size());
        EXPECT_EQ("Later work", host.Progress()[0].Text);
    }
}

TEST(SmallToolWindowsTest, TheStopwatchGivesMillisecondsWithOneDecimal)
{
    const int64_t start = ReadPerformanceCounter();
    EXPECT_GE(ReadPerformanceCounter(), start);
    const QString text = QString::fromStdString(ElapsedPerfCounterText(start));
    EXPECT_TRUE(QRegularExpression("^[0-9]+\\.[0-9]$").match(text).hasMatch()) << text.toStdString();
    // A reading one second back.
    const std::string second = ElapsedPerfCounterText(start - 1000000000LL);
    EXPECT_GE(std::stod(second), 1000.0) << second;
}

}  // namespace
}  // namespace orbenta
