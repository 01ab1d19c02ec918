// An image's cloud analysis on the real main window over a real embedded database: the tool box's
// cache button builds the cache from the stored reply, the image window draws the findings, the
// finding under the mouse gets its card, a turn of the image turns the findings with it, and the
// analysis is stored with the image: opened again, the overlay follows the user's switch.
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/SecondOpinionData.h"
#include "viewer/window/ImageViewCalculator.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {
namespace {

using window_flow_test::PatientFlowsTest;
using orbenta::testing::ProcessEventsUntil;

// The service's reply for a 400 x 300 image: a crown's box outlined in red and a caries outline
// filled in blue.
const char* const AnalysisReply =
    R"({"result": {"request_id": "r-7", "is_completed": true, "width": 400, "height": 300, "annotations": [)"
    R"({"category": "crown", "condition": "conditions.restoration_e.cm", "level": "h", "stroke_color": "#ff0000",)"
    R"( "stroke_width": 2, "contour_box": {"x": 40, "y": 30, "width": 80, "height": 60}},)"
    R"({"category": "caries", "level": "h", "stroke_color": "#00ff00", "fill_color": "#0000ff", "stroke_width": 1,)"
    R"( "contour_box": {"x": 240, "y": 150, "width": 80, "height": 90},)"
    R"( "polygon": [{"x": 0.6, "y": 0.5}, {"x": 0.8, "y": 0.5}, {"x": 0.8, "y": 0.8}, {"x": 0.6, "y": 0.8}]}]}})";

class AnalysisOverlayFlowTest : public PatientFlowsTest {
protected:
    // Grey 100 with the crown's box dark (30): the mark follows the image's turns.
    std::string MarkedJpeg()
    {
        QImage image(400, 300, QImage::Format_Grayscale8);
        image.fill(100);
        for (int y = 30; y < 90; ++y)
            for (int x = 40; x < 120; ++x) image.scanLine(y)[x] = 30;
        const std::string path = temp.PathOf("flat.jpg");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
        return path;
    }
    // The window point of an image point.
    static QPoint At(TO3BitmapWindow& Shown, int X, int Y)
    {
        const TPoint p = Shown.GetCalculator().ImageToScreen({X, Y});
        return {p.X, p.Y};
    }
    static QColor Pixel(TO3BitmapWindow& Shown, QPoint P) { return Shown.grab().toImage().pixelColor(P); }
    // The image pixels darker than 65 of the shown image: the mark's bounds.
    static QRect Mark(TO3BitmapWindow& Shown)
    {
        const QImage image = DibHandleToBitmap(Shown.GetOrgDibHandle());
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 65) bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
    static bool Grey(QColor C) { return C.red() == C.green() && C.green() == C.blue(); }
    // Waits until the window shows the colour at the point.
    static bool Shows(TO3BitmapWindow& Shown, QPoint P, QColor Colour)
    {
        return ProcessEventsUntil([&] { return Pixel(Shown, P) == Colour; }, std::chrono::seconds(5));
    }
};

TEST_F(AnalysisOverlayFlowTest, AStoredAnalysisIsDrawnWithTheCardOfTheFindingUnderTheMouse)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    window->resize(1000, 700);
    Import(MarkedJpeg());
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    TO3BitmapWindow* shown = window->GetActiveImageWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5)));
    // The link left the query's reply with the image, analysed but not yet cached.
    TSecondOpinionData& analysis = *shown->PhotoData()->SecondOpinion;
    analysis.GetImgResponseCode = 200;
    analysis.GetImgResponse = AnalysisReply;
    analysis.SetState(TSecondOpinionDataState::sodastImageAnalyzed);
    const QPoint boxTop = At(*shown, 80, 30), insideCaries = At(*shown, 280, 195);
    EXPECT_TRUE(Grey(Pixel(*shown, boxTop))) << "nothing drawn before the cache is built";

    // The AI tool box's cache button builds the cache; an open tool box shows the findings.
    QAction* toolBoxButton = Item("OpenSecondOpinionBtn");
    ASSERT_NE(toolBoxButton, nullptr);
    ASSERT_TRUE(toolBoxButton->isEnabled());
    toolBoxButton->trigger();
    TSecondOpinionToolBoxForm* box = SecondOpinionToolBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->BoundWindow(), shown);
    ASSERT_TRUE(box->UpdateCacheBtn->isEnabled());
    box->UpdateCacheBtn->click();
    EXPECT_EQ(analysis.State, TSecondOpinionDataState::sodastImageAnalysisCached) << analysis.ErrorMessage;
    EXPECT_TRUE(Shows(*shown, boxTop, Qt::red)) << "the crown's box";
    EXPECT_TRUE(Grey(Pixel(*shown, At(*shown, 80, 60)))) << "inside the box the image";
    EXPECT_EQ(Pixel(*shown, insideCaries), QColor(Qt::blue)) << "the caries outline is filled";
    EXPECT_EQ(box->KindTxt[5]->text(), "1") << "the tool box counts the crown";

    // The crown under the mouse: the hand cursor and its red card below the box, from its left.
    QTest::mouseMove(shown, At(*shown, 50, 35));
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->SecondOpinionHitAnnotation != nullptr; }));
    EXPECT_EQ(shown->cursor().shape(), Qt::PointingHandCursor);
    const QPoint boxBottomLeft = At(*shown, 40, 90);
    const QPoint onCard = boxBottomLeft + QPoint(40, 17);
    EXPECT_TRUE(Shows(*shown, onCard, Qt::red)) << "the card is filled with the finding's colour";
    QTest::mouseMove(shown, At(*shown, 200, 280));
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->SecondOpinionHitAnnotation == nullptr; }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Grey(Pixel(*shown, onCard)); })) << "no card off the finding";

    // Turned by the user: the cache is turned with the image, the box stays on the mark.
    const int32_t orientation = analysis.NewOrientation;
    Item("Rotate90Item")->trigger();
    shown = window->GetActiveImageWindow();
    TSecondOpinionData& turned = *shown->PhotoData()->SecondOpinion;
    EXPECT_NE(turned.NewOrientation, orientation);
    EXPECT_EQ(turned.State, TSecondOpinionDataState::sodastImageAnalysisCached) << turned.ErrorMessage;
    const QRect mark = Mark(*shown);
    ASSERT_EQ(mark.size(), QSize(60, 80)) << "the image turned";
    const QPoint markTop = At(*shown, mark.center().x(), mark.top());
    EXPECT_TRUE(ProcessEventsUntil([&] {
        for (int dy = -1; dy <= 1; ++dy)
            if (Pixel(*shown, markTop + QPoint(0, dy)) == QColor(Qt::red)) return true;
        return false;
    })) << "the box's top edge on the turned mark's";
    EXPECT_TRUE(Grey(Pixel(*shown, At(*shown, 80, 30)))) << "no box where it was before the turn";

    // Stored with the image: opened again with the tool box closed, the overlay follows the user's
    // switch.
    toolBoxButton->trigger();
    ASSERT_TRUE(ProcessEventsUntil([] { return SecondOpinionToolBox() == nullptr; }));
    const std::string id = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    shown = window->GetActiveImageWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5)));
    EXPECT_EQ(shown->PhotoData()->SecondOpinion->State, TSecondOpinionDataState::sodastImageAnalysisCached);
    EXPECT_EQ(shown->PhotoData()->SecondOpinion->GetImgResponse, AnalysisReply);
    const QPoint reopenedBoxTop = At(*shown, Mark(*shown).center().x(), Mark(*shown).top());
    EXPECT_TRUE(ProcessEventsUntil([&] {
        for (int dy = -1; dy <= 1; ++dy)
            if (Pixel(*shown, reopenedBoxTop + QPoint(0, dy)) == QColor(Qt::red)) return true;
        return false;
    })) << "drawn from the stored, turned cache: the overlay is on by default";
    Item("ViewSoAnnotationsItem")->trigger();
    EXPECT_TRUE(ProcessEventsUntil([&] {
        for (int dy = -1; dy <= 1; ++dy)
            if (!Grey(Pixel(*shown, reopenedBoxTop + QPoint(0, dy)))) return false;
        return true;
    })) << "switched off";
}

}  // namespace
}  // namespace orbenta
