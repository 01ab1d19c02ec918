#include "imaging/ui/ImageFormHelpers.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

#include "foundation/lang/HvxLang.h"
#include "imaging/tests/DibTestSupport.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;

// A 16 x 4 8-bit DIB holding the levels in the order given (stored row after row).
TBlockPtr LevelsDib(const std::vector<std::pair<int, int>>& CountsOfLevels) {
    std::vector<uint32_t> Pixels;
    for (const auto& [Level, Count] : CountsOfLevels) Pixels.insert(Pixels.end(), size_t(Count), uint32_t(Level));
    EXPECT_EQ(Pixels.size(), 64u);
    return MakeDib(16, 4, 8, [&Pixels](int X, int Row) { return Pixels[size_t(Row * 16 + X)]; });
}

TEST(DibHistogramCdf, CorrectsTheHistogramAsAskedAndAccumulatesIt) {
    TBlockPtr Dib = LevelsDib({{0, 2}, {10, 30}, {100, 20}, {190, 2}, {191, 1}, {192, 4}, {200, 3}, {255, 2}});
    struct Case {
        const char* Name;
        bool RemovePeak, ClearLowQuarter, ClearEnds;
        std::vector<std::pair<int, uint32_t>> Entries;  // (level, count) checked
        uint32_t Maximum;
        double CdfAt100;
    };
    const std::vector<Case> Cases = {
        // Entry 191 always becomes the mean of its neighbours: (2 + 4) / 2.
        {"plain", false, false, false, {{0, 2}, {10, 30}, {191, 3}, {255, 2}}, 30, 52.0 / 66},
        {"ends cleared", false, false, true, {{0, 0}, {10, 30}, {255, 0}}, 30, 50.0 / 62},
        {"low quarter cleared", false, true, false, {{0, 0}, {10, 0}, {100, 20}}, 20, 20.0 / 34},
        {"peak removed", true, false, false, {{9, 0}, {10, 0}, {11, 0}, {100, 20}}, 20, 22.0 / 36},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDibHistogramCdf R;
        ASSERT_TRUE(DibHistogramCdf(Dib.get(), 4, 16, false, C.RemovePeak, C.ClearLowQuarter, C.ClearEnds, R));
        ASSERT_EQ(R.Histogram.size(), 256u);
        for (const auto& [Level, Count] : C.Entries) EXPECT_EQ(R.Histogram[size_t(Level)], Count) << Level;
        EXPECT_EQ(R.Maximum, C.Maximum);
        EXPECT_NEAR(R.Cdf[100], C.CdfAt100, 1e-12);
        EXPECT_DOUBLE_EQ(R.Cdf[255], 1.0);
        EXPECT_EQ(R.HistogramBytes, 1024);
        EXPECT_EQ(R.CdfBytes, 2048);
    }
    // A peak at the first level takes the third level's count into the first two.
    TBlockPtr Low = LevelsDib({{0, 40}, {1, 4}, {2, 6}, {50, 14}});
    TDibHistogramCdf R;
    ASSERT_TRUE(DibHistogramCdf(Low.get(), 4, 16, false, true, false, false, R));
    EXPECT_EQ(R.Histogram[0], 6u);
    EXPECT_EQ(R.Histogram[1], 6u);
    // Nothing left: the distribution is all zero.
    TBlockPtr Empty = LevelsDib({{0, 64}});
    ASSERT_TRUE(DibHistogramCdf(Empty.get(), 4, 16, false, false, false, true, R));
    EXPECT_EQ(R.Maximum, 0u);
    EXPECT_EQ(R.Cdf[255], 0.0);
}

TEST(DibHistogramCdf, TheMaskCountsOnlyTheSensorsRectangle) {
    // 200 x 200 pixels of 0.1 mm: the rectangle lies 60 pixels in from each edge.
    TBlockPtr Dib = MakeDib(200, 200, 8, [](int, int) { return 100u; });
    testing::SetResolution(Dib.get(), 10000, 10000);
    TDibHistogramCdf R;
    ASSERT_TRUE(DibHistogramCdf(Dib.get(), 200, 200, true, false, false, false, R));
    EXPECT_GT(R.Histogram[100], 80u * 80 - 100);
    EXPECT_LE(R.Histogram[100], 80u * 80);
    EXPECT_EQ(R.Histogram[0] + R.Histogram[100], 200u * 200);
}

class StatusLabel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int Argc = 1;
        static char Name[] = "imaging_ui_tests";
        static char* Argv[] = {Name, nullptr};
        if (!QGuiApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            new QGuiApplication(Argc, Argv);
        }
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
};

TEST_F(StatusLabel, FillsWithTheCodesColourAndWritesItsText) {
    struct Case {
        int32_t Code;
        bool WithText;
        QRgb Fill;
        bool Text;
    };
    for (const Case& C : {Case{100, true, qRgb(0, 255, 0), true}, Case{400, true, qRgb(255, 128, 0), true},
                          Case{600, false, qRgb(255, 0, 185), false}, Case{0, true, qRgb(200, 210, 220), false}}) {
        SCOPED_TRACE(C.Code);
        QImage Image(120, 20, QImage::Format_RGB32);
        Image.fill(Qt::white);
        {
            QPainter Canvas(&Image);
            DrawStatusLabel(Canvas, QRect(0, 0, 120, 20), C.Code, C.WithText, QColor(200, 210, 220));
        }
        EXPECT_EQ(Image.pixel(119, 19), C.Fill);
        int Dark = 0;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 120; ++X) Dark += qGray(Image.pixel(X, Y)) < 40;
        EXPECT_EQ(Dark > 0, C.Text);
    }
}

}  // namespace
}  // namespace orbenta
