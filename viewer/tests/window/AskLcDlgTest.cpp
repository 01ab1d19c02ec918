/*
 * Checks the smooth line drawing pixel by pixel and the dialog that asks for a real length. The
 * line tests paint on a white 24 by 24 bitmap; the sloping ones compare chosen pixels and count
 * all that changed, so stray pixels show up too. BlendPixel is tested by itself first, since the
 * values expected of sloping lines rest on its rounding. The dialog tests need an application and
 * the language texts, which their fixture sets up. Ask queues the answer before it opens the modal
 * dialog, because that call blocks until the dialog closes.
 */
#include "viewer/window/AskLcDlg.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPushButton>
#include <QTimer>

#include <vector>

#include "foundation/lang/HvxLang.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

constexpr QRgb White = 0xFFFFFFFF;

QImage WhiteBitmap(QImage::Format Format = QImage::Format_RGB32) {
    QImage Bitmap(24, 24, Format);
    Bitmap.fill(Qt::white);
    return Bitmap;
}

struct TPixel {
    int X, Y;
    QRgb Colour;
};

// Looks at the listed pixels only. The alpha byte is forced to full on both sides, so 24-bit and
// 32-bit bitmaps compare alike.
void ExpectPixels(const QImage& Bitmap, const std::vector<TPixel>& Pixels) {
    for (const TPixel& P : Pixels) {
        SCOPED_TRACE(::testing::Message() << "pixel " << P.X << "," << P.Y);
        EXPECT_EQ(qRgb(qRed(P.Colour), qGreen(P.Colour), qBlue(P.Colour)), Bitmap.pixel(P.X, P.Y) | 0xFF000000);
    }
}

// Adds 1 for each pixel whose colour differs from White. A pixel blended at weight 0 stays white
// and is not counted.
int CountNotWhite(const QImage& Bitmap) {
    int Count = 0;
    for (int Y = 0; Y < Bitmap.height(); ++Y)
        for (int X = 0; X < Bitmap.width(); ++X) Count += (Bitmap.pixel(X, Y) | 0xFF000000) != White;
    return Count;
}

QRgb Gray(int Level) { return qRgb(Level, Level, Level); }

TEST(BlendPixel, MixesEachComponentRoundingHalvesToEven) {
    // The result is Weight * Colour + (1 - Weight) * Old, rounded: 0.25 * 255 is 63.75 and becomes
    // 64. The halves show the rounding rule, as 0.5 goes down to 0 but 1.5 goes up to 2.
    struct TCase {
        double Weight;
        int Colour, Old, Expected;
    } Cases[] = {
        {1.0, 10, 200, 10}, {0.0, 10, 200, 200}, {0.25, 255, 0, 64},  // 63.75
        {0.5, 255, 0, 128},                                            // 127.5 to even
        {0.5, 1, 0, 0},                                                // 0.5 to even
        {0.5, 3, 0, 2},                                                // 1.5 to even
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Weight);
        for (QImage::Format Format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
            QImage Bitmap(2, 1, Format);
            Bitmap.fill(QColor(C.Old, C.Old, C.Old));
            // The colour arguments run blue, green, red. Only blue differs from the old value
            // here, so the other two must come out unchanged.
            BlendPixel(Bitmap, 1, 0, C.Weight, static_cast<uint8_t>(C.Colour), static_cast<uint8_t>(C.Old),
                       static_cast<uint8_t>(C.Old));
            EXPECT_EQ(qRgb(C.Old, C.Old, C.Expected), Bitmap.pixel(1, 0) | 0xFF000000);
            // The neighbour on the left must keep its colour, which would fail if the byte offset
            // were wrong for the layout.
            EXPECT_EQ(Gray(C.Old), Bitmap.pixel(0, 0) | 0xFF000000);
        }
    }
    // Blue, green and red each go to their own byte, in both layouts.
    for (QImage::Format Format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        QImage Bitmap(1, 1, Format);
        Bitmap.fill(Qt::black);
        BlendPixel(Bitmap, 0, 0, 1.0, 30, 20, 10);
        EXPECT_EQ(qRgb(10, 20, 30), Bitmap.pixel(0, 0) | 0xFF000000);
        // One step outside on each of the four sides. Such a pixel is skipped, and the single
        // pixel inside must stay as it was.
        for (auto [X, Y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{1, 0}, std::pair{0, 1}}) {
            BlendPixel(Bitmap, X, Y, 1.0, 255, 255, 255);
        }
        EXPECT_EQ(qRgb(10, 20, 30), Bitmap.pixel(0, 0) | 0xFF000000);
    }
}

TEST(DrawSmoothLine, BlendsTwoPixelsPerStepAlongTheMajorAxis) {
    const QPen Black(Qt::black);
    const QBrush Brush(Qt::blue);
    struct TCase {
        const char* Name;
        QPoint From, To;
        std::vector<TPixel> Pixels;
        // The number of pixels that are no longer white. A line from 0,0 to 10,5 takes 11 steps: 6
        // hit one whole pixel and 5 share two, which makes 16.
        int Touched;
    } Cases[] = {
        // Gradient 0.5: whole pixels at even steps, halves (127.5 -> 128) at odd ones; the first
        // pair is (0, 0) at full weight and (0, 1) at weight 0.
        {"x-major",
         {0, 0},
         {10, 5},
         {{0, 0, Gray(0)}, {0, 1, White}, {1, 0, Gray(128)}, {1, 1, Gray(128)}, {2, 1, Gray(0)}, {2, 2, White},
          {9, 4, Gray(128)}, {9, 5, Gray(128)}, {10, 5, Gray(0)}, {10, 6, White}, {11, 5, White}},
         6 + 5 * 2},
        {"x-major drawn backwards",
         {10, 5},
         {0, 0},
         {{0, 0, Gray(0)}, {1, 0, Gray(128)}, {1, 1, Gray(128)}, {10, 5, Gray(0)}},
         6 + 5 * 2},
        {"y-major",
         {0, 0},
         {5, 10},
         {{0, 0, Gray(0)}, {1, 0, White}, {0, 1, Gray(128)}, {1, 1, Gray(128)}, {1, 2, Gray(0)}, {5, 10, Gray(0)}},
         6 + 5 * 2},
        {"falling x-major",
         {0, 5},
         {10, 0},
         {{0, 5, Gray(0)}, {1, 4, Gray(128)}, {1, 5, Gray(128)}, {2, 4, Gray(0)}, {10, 0, Gray(0)}},
         6 + 5 * 2},
        // |dy| = |dx|: the y axis is the major one; every step hits one whole pixel.
        {"diagonal",
         {2, 2},
         {7, 7},
         {{2, 2, Gray(0)}, {3, 3, Gray(0)}, {7, 7, Gray(0)}, {3, 2, White}, {8, 7, White}},
         6},
        {"anti-diagonal",
         {7, 2},
         {2, 7},
         {{7, 2, Gray(0)}, {6, 3, Gray(0)}, {2, 7, Gray(0)}},
         6},
        // Starts above the bitmap: steps outside are skipped, the pixel inside keeps its share.
        {"partly above the bitmap",
         {0, -1},
         {4, 1},
         {{0, 0, White}, {1, 0, Gray(128)}, {2, 0, Gray(0)}, {3, 0, Gray(128)}, {3, 1, Gray(128)}, {4, 1, Gray(0)}},
         5},
        {"partly left of the bitmap", {-3, -3}, {3, 3}, {{0, 0, Gray(0)}, {3, 3, Gray(0)}}, 4},
        {"entirely outside", {-10, -10}, {-2, -5}, {}, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new bitmap for each case, as the count covers the whole bitmap.
        QImage Bitmap = WhiteBitmap();
        DrawSmoothLine(Bitmap, C.From, C.To, Brush, Black);
        ExpectPixels(Bitmap, C.Pixels);
        EXPECT_EQ(C.Touched, CountNotWhite(Bitmap));
    }
}

TEST(DrawSmoothLine, DashedPenAlternatesBrushAndPenInGroupsOfFour) {
    // A slope of 1 puts one whole pixel on each step, so the dash pattern can be read without any
    // blending.
    QImage Bitmap = WhiteBitmap(QImage::Format_RGB888);
    DrawSmoothLine(Bitmap, {0, 0}, {15, 15}, QBrush(Qt::blue), QPen(Qt::red, 1, Qt::DashLine));
    for (int Step = 0; Step <= 15; ++Step) {
        SCOPED_TRACE(Step);
        // Steps 0 to 3 and 8 to 11 take the brush's blue, steps 4 to 7 and 12 to 15 the pen's red.
        const QRgb Expected = (Step / 4) % 2 == 0 ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
        EXPECT_EQ(Expected, Bitmap.pixel(Step, Step) | 0xFF000000);
    }
    EXPECT_EQ(16, CountNotWhite(Bitmap));
}

TEST(DrawSmoothLine, AxisParallelLinesUseThePenWithoutBlending) {
    // One line runs to the right and the other upwards, so drawing towards smaller coordinates is
    // covered as well.
    for (auto [From, To] : {std::pair{QPoint(10, 10), QPoint(20, 10)}, std::pair{QPoint(4, 20), QPoint(4, 3)}}) {
        SCOPED_TRACE(From.x());
        QImage Bitmap = WhiteBitmap();
        DrawSmoothLine(Bitmap, From, To, QBrush(Qt::blue), QPen(Qt::green, 1));
        // A horizontal line is walked to the right only. A case added here needs From to the left
        // of To, or the loop below would never reach its end.
        const QPoint Step = From.x() == To.x() ? QPoint(0, To.y() > From.y() ? 1 : -1) : QPoint(1, 0);
        // Stops before To, so the test does not ask for the end pixel to be drawn.
        for (QPoint P = From; P != To; P += Step) {
            EXPECT_EQ(qRgb(0, 255, 0), Bitmap.pixel(P) | 0xFF000000) << P.x() << "," << P.y();
        }
        // Nothing but the pen's colour and the background: no blended pixels.
        for (int Y = 0; Y < Bitmap.height(); ++Y)
            for (int X = 0; X < Bitmap.width(); ++X) {
                const QRgb Pixel = Bitmap.pixel(X, Y) | 0xFF000000;
                EXPECT_TRUE(Pixel == White || Pixel == qRgb(0, 255, 0)) << X << "," << Y;
            }
    }
}

// Only the dialog tests use this fixture; the drawing tests above work on a QImage and need no
// application.
class RealLengthDlg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orbenta::testing::TestApp();
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
};

TEST_F(RealLengthDlg, ShowsTheLanguageTexts) {
    Tasklinecorrdlg Dlg;
    EXPECT_EQ("asklinecorrdlg", Dlg.objectName());
    EXPECT_EQ("Enter the real length", Dlg.windowTitle().toStdString());
    EXPECT_EQ("Real length:", Dlg.prevtotlenlabel->text().toStdString());
    EXPECT_EQ("0", Dlg.prevtotlengthedit->text().toStdString());
    // The button texts are compared with the language entries they must come from, not with fixed
    // words.
    EXPECT_EQ(GetLangStr(118), Dlg.OKBtn->text().toStdString());
    EXPECT_EQ(GetLangStr(119), Dlg.CancelBtn->text().toStdString());
    EXPECT_EQ(GetLangStr(29), Dlg.HelpBtn->text().toStdString());
}

// Runs AskRealLength with Length, answering the dialog with Answer on the edit and OK or Cancel.
bool Ask(double& Length, const QString& Answer, bool Ok, QString* Shown = nullptr) {
    // The timer fires inside the dialog's own event loop, because AskRealLength does not return
    // before the dialog closes. For the same reason the captured references are still valid when
    // it runs.
    QTimer::singleShot(0, [&] {
        // The test has no pointer to the dialog, so it finds it as the active modal widget and
        // finds the fields by their object names.
        auto* Dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, Dlg);
        auto* Edit = Dlg->findChild<QLineEdit*>("prevtotlengthedit");
        // Has to be read before the answer overwrites it.
        if (Shown) *Shown = Edit->text();
        Edit->setText(Answer);
        Dlg->findChild<QPushButton*>(Ok ? "OKBtn" : "CancelBtn")->click();
    });
    return AskRealLength(nullptr, Length);
}

TEST_F(RealLengthDlg, ReadsTheLengthWithCommaOrPoint) {
    struct TCase {
        // The start value appears with at most one decimal, 12.34 as 12.3 and 12.0 as 12. The
        // comma in 15,5 reads as a decimal point, and Cancel leaves 7.0 as it was whatever has
        // been typed.
        double Start;
        const char* Answer;
        bool Ok;
        const char* Shown;
        double Result;
        bool Accepted;
    } Cases[] = {
        {12.34, "15,5", true, "12.3", 15.5, true},
        {12.0, "20.25", true, "12", 20.25, true},
        {7.0, "99", false, "7", 7.0, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Answer);
        double Length = C.Start;
        QString Shown;
        EXPECT_EQ(C.Accepted, Ask(Length, C.Answer, C.Ok, &Shown));
        EXPECT_EQ(C.Shown, Shown.toStdString());
        EXPECT_DOUBLE_EQ(C.Result, Length);
    }
}

}  // namespace
}  // namespace orbenta
