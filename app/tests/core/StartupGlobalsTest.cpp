// The work folder rule and the fitting and date helpers of the start-up globals.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/StartupGlobals.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(StartupGlobalsTest, AFolderWithItsOwnProgramIniIsTheWorkFolder)
{
    testing_support::TTempFolder temp{"work-folder"};
    const std::string exe = temp.PathOf("bin/Orbenta");
    std::filesystem::create_directories(temp.PathOf("own"));
    temp.WriteFile("own/Orbenta.ini", "");
    EXPECT_EQ(temp.PathOf("own") + "/", ChooseWorkFolder(exe, temp.PathOf("own")));
    EXPECT_EQ(temp.PathOf("bin") + "/", ChooseWorkFolder(exe, temp.PathOf("elsewhere")));
}

TEST(StartupGlobalsTest, FitAspectRectCentresWithHalvesToEven)
{
    struct Case {
        TRect rect;
        int32_t aw, ah;
        int32_t left, top, width, height;
        bool result;
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, 4, 3, 33, 0, 133, 100, true},
        {{0, 0, 100, 200}, 4, 3, 0, 62, 100, 75, false},
        {{0, 0, 5, 2}, 1, 2, 2, 0, 1, 2, true},     // 1.0 stays 1
        {{0, 0, 5, 1}, 5, 2, 1, 0, 2, 1, true},     // 2.5 -> 2
        {{0, 0, 7, 1}, 7, 2, 1, 0, 4, 1, true},     // 3.5 -> 4
        {{10, 10, 10, 50}, 4, 3, -10, 10, 40, 40, true},  // empty: both ratios 1
        {{0, 0, 30, 20}, 0, 3, 5, 0, 20, 20, true},
    };
    for (const Case& c : cases) {
        int32_t left, top, width, height;
        const bool result = FitAspectRect(c.rect, c.aw, c.ah, left, top, width, height);
        EXPECT_EQ((std::vector<int32_t>{c.left, c.top, c.width, c.height}),
                  (std::vector<int32_t>{left, top, width, height}))
            << c.rect.Right << "x" << c.rect.Bottom << " " << c.aw << ":" << c.ah;
        EXPECT_EQ(c.result, result);
    }
}

TEST(StartupGlobalsTest, FitRectToCalibratedAreaKeepsPhysicalProportions)
{
    const TMonitorCalibration square{20, 20, 4, 4};
    struct Case {
        TDPoint pixel;
        TRect target;
        int32_t iw, ih;
        TMonitorCalibration calibration;
        int32_t width, height;
        bool result;
    };
    const Case cases[] = {
        {{10, 10}, {0, 0, 300, 100}, 200, 100, square, 200, 100, true},
        {{10, 10}, {0, 0, 100, 300}, 200, 100, square, 100, 50, false},
        {{10, 20}, {0, 0, 300, 100}, 100, 100, square, 50, 100, true},   // taller pixels
        {{0, 0}, {0, 0, 300, 100}, 100, 100, {10, 20, 4, 4}, 50, 100, true},  // the default pixel size
        {{10, 10}, {0, 0, 300, 100}, 100, 100, {20, 20, 2, 4}, 200, 100, true},  // wide monitor dots
        {{10, 10}, {0, 0, 5, 2}, 5, 4, square, 2, 2, true},  // 2.5 -> 2
        {{10, 10}, {0, 0, 300, 100}, 0, 100, square, 100, 100, true},  // no image: ratios 1
        {{10, 10}, {0, 0, 300, 100}, 200, 100, {20, 20, 0, 4}, 100, 100, true},  // uncalibrated
    };
    for (const Case& c : cases) {
        int32_t width = -1, height = -1;
        const bool result = FitRectToCalibratedArea(c.pixel, c.target, c.iw, c.ih, c.calibration, width, height);
        EXPECT_EQ(c.width, width) << c.iw << "x" << c.ih << " in " << c.target.Right << "x" << c.target.Bottom;
        EXPECT_EQ(c.height, height) << c.iw << "x" << c.ih << " in " << c.target.Right << "x" << c.target.Bottom;
        EXPECT_EQ(c.result, result);
    }
}

TEST(StartupGlobalsTest, YearsMonthsBetweenIgnoresDays)
{
    int32_t years, months;
    YearsMonthsBetween(EncodeDate(2024, 3, 1), EncodeDate(2020, 5, 31), years, months);
    EXPECT_EQ(3, years);
    EXPECT_EQ(10, months);
    YearsMonthsBetween(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31), years, months);
    EXPECT_EQ(0, years);
    EXPECT_EQ(0, months);
}

}  // namespace
}  // namespace orbenta
