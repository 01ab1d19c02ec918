// The overlay of one window and its finding popup: items, visibility and counters by detection
// level, the drawn pixels, the hit test, and the popup's lines, dots and place. Drawn into images
// with QPainter on the offscreen platform; texts are measured by the fixed measurer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/secondopinion/SoAnnotationsDisplay.h"
#include "cloud/secondopinion/SoAnnotationsPopup.h"
#include "cloud/secondopinion/tests/SoTestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/window/ImageViewCalculator.h"

namespace orbenta {
namespace {

using so_test::QueryReply;

std::string SoBox(const std::string& Category, const std::string& Condition, const std::string& Level, int X, int Y,
                  int W, int H, const std::string& Colour = "#ff0000", const std::string& Extra = "") {
    return R"({"category": ")" + Category + R"(", "condition": ")" + Condition + R"(", "level": ")" + Level +
           R"(", "stroke_color": ")" + Colour + R"(", "stroke_width": 1, "contour_box": {"x": )" + std::to_string(X) +
           R"(, "y": )" + std::to_string(Y) + R"(, "width": )" + std::to_string(W) + R"(, "height": )" +
           std::to_string(H) + "}" + Extra + "}";
}

// A 200 x 100 image shown 1:1 in a 200 x 100 window.
class SoDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::TestApp(); }
    void SetUp() override {
        GetSoAnnotationDisplayProperties() = TSoAnnotionsDisplayProperties();
        Calculator.SetClientRect({0, 0, 200, 100});
        Calculator.SetImageSize(200, 100);
    }
    void TearDown() override { GetSoAnnotationDisplayProperties() = TSoAnnotionsDisplayProperties(); }
    // Loads the reply's findings, not owned by the display.
    void Load(const std::vector<std::string>& Findings, const std::string& ToothParts = "[]") {
        Result = std::make_unique<TSoImageResponseGetEndpoints>();
        TSecondOpinionJsonConvertor().ParseGetImageResponse(QueryReply(200, 100, Findings, ToothParts), *Result, true);
        Display.Load(&Calculator, Result.get(), false);
    }
    QImage Painted(const TAnalysisFinding* Hot = nullptr, bool Popup = false) {
        QImage Image(200, 100, QImage::Format_ARGB32);
        Image.fill(Qt::black);
        QPainter Canvas(&Image);
        Display.Paint(Canvas, Hot);
        if (Popup) Display.ShowPopup(Canvas, Hot);
        return Image;
    }
    const TSoAnnotationDisplayItem& Item(size_t I) { return *Display.Items().at(I); }

    so_test::TFixedMeasurerScope Measurer;
    TImageViewCalculator Calculator;
    std::unique_ptr<TSoImageResponseGetEndpoints> Result;
    TSoAnnotationsDisplay Display;
};

TEST_F(SoDisplay, ItemsOnlyForThePathologyRestorationAndMeasurementGroups) {
    Load({SoBox("anatomy", "conditions.anatomy.tooth", "h", 1, 1, 5, 5), SoBox("crown", "", "h", 1, 1, 5, 5),
          SoBox("widget", "", "h", 1, 1, 5, 5), R"({"level": "h"})",
          R"({"category": "anatomy", "condition": "conditions.anatomy.biowidth"})"},
         R"([{"id": "a", "polygon": [{"x": 0.1, "y": 0.1}]}, {"id": "b"}])");
    ASSERT_EQ(Display.Items().size(), 2u);
    EXPECT_EQ(Item(0).Category, TSoCategory::socCrown);
    EXPECT_TRUE(Item(1).IsMeasurement());
    ASSERT_EQ(Display.ToothPartItems().size(), 1u) << "only the tooth part with a polygon";
    EXPECT_EQ(Display.ToothPartItems()[0]->StrokeWidth, 1) << "no colour object: width 1";
    EXPECT_FALSE(Display.ToothPartItems()[0]->HasPolygon) << "one point is not drawable";
    EXPECT_TRUE(Display.Loaded());
    Display.ClearItems();
    EXPECT_FALSE(Display.Loaded());
    EXPECT_TRUE(Display.Items().empty());
}

TEST_F(SoDisplay, VisibilityAndCountersByDetectionLevel) {
    Load({SoBox("caries", "", "m", 10, 10, 10, 10, "#00ff00"), SoBox("caries", "", "", 30, 10, 10, 10, "#0000ff"),
          SoBox("crown", "", "l", 50, 10, 10, 10),
          R"({"category": "anatomy", "condition": "conditions.anatomy.biowidth", "level": "l",)"
          R"( "line_segment": {"x1": 100, "y1": 50, "x2": 150, "y2": 50}, "stroke_color": "#ffff00", "stroke_width": 1})",
          SoBox("crown", "", "h", 70, 10, 10, 10, "#ff0000", R"(, "is_deleted": true)")});
    TSoAnnotationsDisplayCounters C;
    Display.Recount(C);
    EXPECT_FALSE(Item(0).Visible) << "level m is below the default level 3";
    EXPECT_TRUE(Item(1).Visible) << "no level";
    EXPECT_FALSE(Item(2).Visible);
    EXPECT_TRUE(Item(3).Visible) << "a measurement at any level";
    EXPECT_FALSE(Item(4).Visible) << "deleted";
    const int32_t Levels[5] = {0, 1, 1, 0, 1};
    for (int L = 0; L < 5; ++L) EXPECT_EQ(C.LevelCount[L], Levels[L]) << L;
    EXPECT_EQ(C.CategoryCount[4], 1);
    EXPECT_EQ(C.CategoryColor[4], MakeSoColor(0, 0, 255, 255));
    EXPECT_EQ(C.CategoryCount[8], 0);
    EXPECT_EQ(C.CategoryCount[2], 1);
    EXPECT_EQ(C.GroupCount[2], 1);
    EXPECT_EQ(C.GroupCount[3], 0);
    EXPECT_EQ(C.GroupCount[4], 1);

    GetSoAnnotationDisplayProperties().SetDetectionLevel(1);
    TSoAnnotationsDisplayCounters Low;
    Display.Recount(Low);
    for (int L = 0; L < 5; ++L) EXPECT_EQ(Low.LevelCount[L], Levels[L]) << L;
    EXPECT_EQ(Low.CategoryCount[4], 2);
    EXPECT_EQ(Low.CategoryColor[4], MakeSoColor(0, 255, 0, 255)) << "the first counted finding's colour";
    EXPECT_EQ(Low.CategoryCount[8], 1);
    EXPECT_EQ(Low.GroupCount[2], 2);
    EXPECT_EQ(Low.GroupCount[3], 1);

    // Filters of categories and groups.
    GetSoAnnotationDisplayProperties().SetVisibleCategories(0x0FFE & ~(1 << 4));
    GetSoAnnotationDisplayProperties().SetVisibleGroups(1 << 3);
    Display.Recount(Low);
    EXPECT_EQ(Low.CategoryCount[4], 0);
    EXPECT_EQ(Low.CategoryCount[2], 0);
    EXPECT_EQ(Low.CategoryCount[8], 1);
}

TEST_F(SoDisplay, PaintDrawsTheShapesAndTellsCounterChanges) {
    Load({SoBox("crown", "", "h", 10, 10, 30, 20, "#ff0000"),
          R"({"category": "caries", "level": "h", "stroke_color": "#00ff00", "fill_color": "#0000ff", "stroke_width": 1,)"
          R"( "polygon": [{"x": 0.5, "y": 0.1}, {"x": 0.7, "y": 0.1}, {"x": 0.7, "y": 0.5}, {"x": 0.5, "y": 0.5}]})",
          R"({"category": "anatomy", "condition": "conditions.anatomy.biowidth", "stroke_color": "#ffff00",)"
          R"( "stroke_width": 1, "line_segment": {"x1": 20, "y1": 80, "x2": 60, "y2": 80}})"},
         R"([{"id": "t", "polygon": [{"x": 0.8, "y": 0.6}, {"x": 0.95, "y": 0.6}, {"x": 0.95, "y": 0.9}],)"
         R"( "color": {"fill_color": "#ff00ff", "stroke_color": "#ff00ff"}}])");
    int Changes = 0;
    Display.OnChanged = [&] { ++Changes; };
    const QImage Image = Painted();
    EXPECT_EQ(Image.pixelColor(25, 10), QColor(Qt::red)) << "the box's top edge";
    EXPECT_EQ(Image.pixelColor(25, 20), QColor(Qt::black)) << "a box is not filled";
    EXPECT_EQ(Image.pixelColor(120, 30), QColor(Qt::blue)) << "the caries polygon is filled";
    EXPECT_EQ(Image.pixelColor(40, 80), QColor(Qt::yellow)) << "the measurement's segment";
    EXPECT_EQ(Image.pixelColor(185, 80), QColor(Qt::black)) << "tooth parts are off by default";
    EXPECT_EQ(Changes, 0) << "the counts did not change";

    GetSoAnnotationDisplayProperties().SetShowToothParts(true);
    const QImage WithParts = Painted(&Item(1));
    EXPECT_EQ(WithParts.pixelColor(185, 80), QColor(Qt::magenta));
    EXPECT_EQ(WithParts.pixelColor(120, 30), QColor(Qt::black)) << "the hot polygon is not filled";
    EXPECT_EQ(WithParts.pixelColor(140, 30), QColor(Qt::green)) << "its outline is";

    GetSoAnnotationDisplayProperties().SetVisibleCategories(1 << 4);
    Painted();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Display.Counters().CategoryCount[8], 0);
}

TEST_F(SoDisplay, HitTestTakesTheSmallestBoxAndCariesByTheDrawnOutline) {
    Load({SoBox("crown", "", "h", 10, 10, 60, 60), SoBox("filling", "", "h", 20, 20, 10, 10),
          SoBox("implant", "", "h", 22, 22, 10, 10),
          R"({"category": "caries", "level": "h", "contour_box": {"x": 100, "y": 10, "width": 40, "height": 40},)"
          R"( "polygon": [{"x": 0.5, "y": 0.1}, {"x": 0.7, "y": 0.1}, {"x": 0.7, "y": 0.5}]})",
          SoBox("crown", "", "m", 150, 10, 20, 20)});
    EXPECT_EQ(Display.HitTest(15, 15), &Item(0));
    EXPECT_EQ(Display.HitTest(25, 25), &Item(1)) << "inside the crown too: the smaller box";
    EXPECT_EQ(Display.HitTest(25, 25), &Item(1));
    EXPECT_EQ(Display.HitTest(31, 31), &Item(2));
    EXPECT_EQ(Display.HitTest(29, 29), &Item(1)) << "equal areas: the earlier finding";
    EXPECT_EQ(Display.HitTest(70, 15), nullptr) << "right and bottom edges are outside";
    EXPECT_EQ(Display.HitTest(160, 20), nullptr) << "a hidden finding";
    EXPECT_EQ(Display.HitTest(130, 20), nullptr) << "no outline drawn yet";
    Painted();
    EXPECT_EQ(Display.HitTest(130, 20), &Item(3));
    EXPECT_EQ(Display.HitTest(102, 40), nullptr) << "inside the caries box, outside its outline";
}

// ---- the popup -----------------------------------------------------------------------------------

TEST_F(SoDisplay, PopupLinesAndTitles) {
    Load({SoBox("caries", "", "h", 50, 40, 20, 10, "#ff0000",
                R"(, "relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": 0.3},)"
                R"( {"prop_value": "conditions.anatomy.bone", "metric_value": 0.5},)"
                R"( {"prop_value": "conditions.anatomy.dentin", "metric_value": 0.1}])"),
          SoBox("filling", "conditions.restoration_e.fnm", "h", 1, 1, 5, 5),
          SoBox("crown", "conditions.restoration_e.cm", "h", 1, 1, 5, 5),
          SoBox("caries", "", "h", 1, 1, 5, 5, "#ff0000",
                R"(, "relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": 0}])"),
          R"({"category": "crown", "level": "h"})"});
    TSoAnnotationsPopupInfo Caries;
    Caries.Prepare(&Display, &Item(0));
    ASSERT_TRUE(Caries.Prepared());
    EXPECT_EQ(Caries.Title, "Caries");
    ASSERT_EQ(Caries.Lines.size(), 2u);
    EXPECT_EQ(Caries.Lines[0].Label, "Enamel:");
    EXPECT_EQ(Caries.Lines[0].Value, "75%");
    EXPECT_EQ(Caries.Lines[1].Label, "Dentin:");
    EXPECT_EQ(Caries.Lines[1].Value, "25%");
    EXPECT_EQ(Caries.FillColor, MakeSoColor(255, 0, 0, 255));
    EXPECT_EQ(Caries.TextColor, MakeSoColor(255, 255, 255, 255));

    const char* Titles[3] = {"Filling - non-metal", "Crown", "Caries"};
    for (size_t I = 1; I <= 3; ++I) {
        TSoAnnotationsPopupInfo Popup;
        Popup.Prepare(&Display, &Item(I));
        EXPECT_EQ(Popup.Title, Titles[I - 1]);
    }
    TSoAnnotationsPopupInfo ZeroMetrics;
    ZeroMetrics.Prepare(&Display, &Item(3));
    EXPECT_TRUE(ZeroMetrics.Lines.empty());
    TSoAnnotationsPopupInfo NoBox;
    NoBox.Prepare(&Display, &Item(4));
    EXPECT_FALSE(NoBox.Prepared());
}

TEST_F(SoDisplay, PopupPlaceBesideTheBoxAndOffTheCursor) {
    // Title "Crown": 35 wide, so the card is 2*2 + 2*12 + 35 + 4*5 = 83 wide and 2*5 + 2*12 = 34 high.
    const struct {
        const char* Name;
        int X, Y, H;
        std::optional<QRect> Cursor;
        TRect Expected;
    } Cases[] = {
        {"near the top: below the box", 20, 5, 10, {}, {20, 15, 103, 49}},
        {"near the bottom: above", 20, 80, 10, {}, {20, 46, 103, 80}},
        {"near the right edge: ends at the box's right", 170, 60, 10, {}, {107, 26, 190, 60}},
        {"more room to the right: starts at the box's left", 60, 60, 10, {}, {60, 26, 143, 60}},
        {"no room above a tall box: down to the view's top", 20, 20, 75, {}, {20, 0, 103, 34}},
        {"no room below a tall box: up to the view's bottom", 20, 5, 75, {}, {20, 66, 103, 100}},
        {"the cursor over the card's top: moved down", 20, 5, 10, QRect(30, 10, 32, 10), {20, 20, 103, 54}},
        {"the cursor over its bottom: moved up", 20, 5, 10, QRect(30, 45, 32, 32), {20, 11, 103, 45}},
        {"the cursor elsewhere", 20, 5, 10, QRect(150, 50, 32, 32), {20, 15, 103, 49}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Load({SoBox("crown", "", "h", C.X, C.Y, 20, C.H)});
        TSoAnnotationsPopupInfo Popup;
        Popup.Prepare(&Display, &Item(0));
        Popup.Layout(C.Cursor);
        EXPECT_EQ(Popup.PopupRect, C.Expected);
        EXPECT_EQ(Popup.LabelX, C.Expected.Left + 5);
        EXPECT_EQ(Popup.ValueRight, C.Expected.Right - 5);
    }
    // A caries card with two lines: labels "Enamel:" (49) and values "75%" (21) give 49 + 21 + 15 = 85,
    // less than the title's 2*2 + 2*12 + 42 + 20 = 90; 14 per line, the margins, the badge and 8.
    Load({SoBox("caries", "", "h", 20, 5, 20, 10, "#ff0000",
                R"(, "relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": 3},)"
                R"( {"prop_value": "conditions.anatomy.dentin", "metric_value": 1}])")});
    TSoAnnotationsPopupInfo Caries;
    Caries.Prepare(&Display, &Item(0));
    Caries.Layout({});
    EXPECT_EQ(Caries.PopupRect, (TRect{20, 15, 110, 15 + 28 + 10 + 24 + 8}));
}

TEST_F(SoDisplay, PopupDrawsTheCardWithTheLevelDots) {
    // A white card: black text, badge and dots.
    const struct {
        const char* Level;
        bool Filled[3];
    } Cases[] = {{"h", {true, true, true}}, {"", {true, true, true}}, {"m", {false, true, true}}, {"l", {false, false, true}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Level);
        GetSoAnnotationDisplayProperties().SetDetectionLevel(1);
        Load({SoBox("crown", "", C.Level, 20, 5, 20, 10, "#ffffff")});
            const QImage Image = Painted(&Item(0), true);
        // The card spans 20..103 x 15..49; the badge's square starts at 25, 20; the dots at x 54.
        EXPECT_EQ(Image.pixelColor(60, 45), QColor(Qt::white)) << "the card is filled";
        EXPECT_LT(Image.pixelColor(25, 32).lightness(), 160) << "the badge's left edge";
        const int DotTops[3] = {22, 30, 38};
        for (int I = 0; I < 3; ++I)
            EXPECT_EQ(Image.pixelColor(56, DotTops[I] + 2) == QColor(Qt::black), C.Filled[I]) << "dot " << I;
    }
}

}  // namespace
}  // namespace orbenta
