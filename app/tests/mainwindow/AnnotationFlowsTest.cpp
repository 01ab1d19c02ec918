// What the user measured and marked on an image, on the real main window over a real embedded
// database: the line, angle and text follow every turn and mirror of the image (a JPEG and a
// 12-bit DICOM image, calibrated to non-square pixels) and keep their lengths, also as stored;
// and the annotations the user chose to see are drawn again after the program was started anew.
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "imaging/ui/DibDrawing.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"

namespace orbenta {
namespace {

using window_flow_test::PatientFlowsTest;
using orbenta::testing::ProcessEventsUntil;

// The gray levels of the four pixels that meet at an annotation point (a pixel corner, y counted
// from the bottom), sorted: a turn or a mirror of the image keeps them together at the point the
// annotation should have moved to.
using TCorner = std::array<int, 4>;

TCorner CornerAt(const QImage& Image, const TPoint& P)
{
    const int column = P.X, row = Image.height() - P.Y;
    if (column < 1 || row < 1 || column >= Image.width() || row >= Image.height()) return {-1, -1, -1, -1};
    TCorner levels = {qGray(Image.pixel(column - 1, row - 1)), qGray(Image.pixel(column, row - 1)),
                      qGray(Image.pixel(column - 1, row)), qGray(Image.pixel(column, row))};
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The four levels for a message.
std::string Text(const TCorner& Levels)
{
    return std::to_string(Levels[0]) + " " + std::to_string(Levels[1]) + " " + std::to_string(Levels[2]) + " " +
           std::to_string(Levels[3]);
}

// Equal but for the rounding of a decoder (a lossless JPEG turn decodes within a level or two).
bool SameCorner(const TCorner& A, const TCorner& B)
{
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i] < 0 || B[i] < 0 || std::abs(A[i] - B[i]) > 3) return false;
    return true;
}

class AnnotationFlowsTest : public PatientFlowsTest {
protected:
    // A 160 x 120 JPEG of flat 8 x 8 blocks, each of a gray of its own: every block corner is
    // told apart from the others by its four grays.
    std::string BlockJpeg()
    {
        QImage image(160, 120, QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int block = (y / 8) * 20 + x / 8;
                image.scanLine(y)[x] = uchar((block * 97 + 13) % 251);
            }
        const std::string path = temp.PathOf("blocks.jpg");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
        return path;
    }
    // A 12-bit MONOCHROME2 picture of 64 x 48 pixels written by pydicom, with the texture of the
    // image loader's fixtures. Its sides are whole JPEG blocks, which the lossless turns of the
    // JPEG it is stored as need.
    std::string TwelveBitDicom()
    {
        const std::string path = temp.PathOf("mono12.dcm");
        const char* const write =
            "import importlib.util, sys\n"
            "spec = importlib.util.spec_from_file_location('fixtures', sys.argv[1])\n"
            "fixtures = importlib.util.module_from_spec(spec)\n"
            "spec.loader.exec_module(fixtures)\n"
            "fixtures.WIDTH, fixtures.HEIGHT = 64, 48\n"
            "fixtures.gray(sys.argv[2], 'MONOCHROME2', 16, 12)\n";
        const auto made = testing_support::RunToolCapture({OB_PYTHON3, "-c", write, OB_DICOM_FIXTURES_SCRIPT, path});
        EXPECT_EQ(0, made.ExitCode) << made.Output;
        const auto dumped = testing_support::RunToolCapture({"dcmdump", "+P", "BitsStored", "+P", "Columns", path});
        EXPECT_NE(std::string::npos, dumped.Output.find("(0028,0101) US 12")) << dumped.Output;
        return path;
    }
    // The image shown in the current window, top row first.
    QImage Shown() const { return DibHandleToBitmap(window->GetActiveImageWindow()->GetOrgDibHandle()); }

    // The annotation points the test follows: the line's ends, the angle's three points and the
    // text's anchor.
    static std::vector<TPoint> Points(TAnnotations& List)
    {
        std::vector<TPoint> points;
        for (int32_t i = 0; i < List.GetCount(); ++i) {
            TAnnotItem& item = List.Item(i);
            if (auto* line = dynamic_cast<TAiLine*>(&item)) points.insert(points.end(), {line->P1, line->P2});
            if (auto* angle = dynamic_cast<TAiAngle*>(&item))
                points.insert(points.end(), angle->Points.begin(), angle->Points.end());
            if (auto* text = dynamic_cast<TAiText*>(&item)) points.push_back({text->Bounds.Left, text->Bounds.Bottom});
        }
        return points;
    }
    static TAiLine* LineOf(TAnnotations& List)
    {
        for (int32_t i = 0; i < List.GetCount(); ++i)
            if (auto* line = dynamic_cast<TAiLine*>(&List.Item(i))) return line;
        return nullptr;
    }
    static TAiAngle* AngleOf(TAnnotations& List)
    {
        for (int32_t i = 0; i < List.GetCount(); ++i)
            if (auto* angle = dynamic_cast<TAiAngle*>(&List.Item(i))) return angle;
        return nullptr;
    }

    // Draws a line across the shown image with the mouse, as the measuring tool does.
    void DrawLine(TO3BitmapWindow& Shown)
    {
        Shown.SetCursorMode(TCursorMode::inMeasure, true);
        Shown.SetDrawItem(DrawItemLine);
        const TRect r = Shown.GetDestRect();
        const QRect image(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
        const QPoint from = image.topLeft() + QPoint(image.width() / 6, image.height() / 5);
        const QPoint to = image.center() + QPoint(image.width() / 5, image.height() / 6);
        QTest::mousePress(&Shown, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step) {
            const QPoint at = from + (to - from) * step / 5;
            QMouseEvent move(QEvent::MouseMove, at, Shown.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Shown, &move);
        }
        QTest::mouseRelease(&Shown, Qt::LeftButton, {}, to);
        Shown.SetCursorMode(TCursorMode::InArrow, true);
    }

    // A patient with the image of Path shown in the current window, a line drawn on it with the
    // mouse and an angle and a text added near its lower left, all stored and opened again.
    TO3BitmapWindow& ImageWithMarks(const std::string& Path)
    {
        StartWindow();
        auto anna = NewPatient("K12", "Anna", "Berg");
        EXPECT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        window->resize(1000, 700);
        Import(Path);
        EXPECT_TRUE(window->OpenPhoto(0, true, false, false));
        TO3BitmapWindow& shown = *window->GetActiveImageWindow();
        WaitUntilShown(shown);
        // Calibrated to pixels of 0.1 mm by 0.2 mm, as the calibration dialog leaves an image: a
        // quarter turn that left the pixel sizes as they were would change every length.
        TPhotoData& photo = *shown.PhotoData();
        photo.Display.XMuPerD = 100;
        photo.Display.YMuPerD = 200;
        TAnnotations& list = *photo.Annotations;
        list.Calibration = {100, 200};
        DrawLine(shown);
        auto angle = std::make_unique<TAiAngle>(&list, 9, 8);
        const TPoint arms[3] = {{9, 30}, {9, 8}, {40, 19}};
        angle->SetAnglePoints(arms);
        list.AddItem(std::move(angle));
        list.AddItem(std::make_unique<TAiText>(&list, 47, 29, "Caries 16"));
        window->ViewerHost().SaveImageChanges(shown);
        // Shown again as stored: what an import shows first is the picture before it was coded.
        const std::string id = window->CurrentPatient().PatientID;
        EXPECT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
        EXPECT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        EXPECT_TRUE(window->OpenPhoto(0, true, false, false));
        return *window->GetActiveImageWindow();
    }

    void TurnsAndMirrorsKeepTheMarksOnTheImage(const std::string& Path)
    {
        TO3BitmapWindow& shown = ImageWithMarks(Path);
        TPhotoData& photo = *shown.PhotoData();
        TAnnotations& list = *photo.Annotations;
        ASSERT_NE(nullptr, LineOf(list));
        ASSERT_NE(nullptr, AngleOf(list));
        const int32_t number = photo.VNumber;
        const double length = LineOf(list)->GetCalibratedLength();
        const double degrees = AngleOf(list)->GetAngle();
        ASSERT_GT(length, 1.0);
        std::vector<TCorner> corners;
        for (const TPoint& p : Points(list)) corners.push_back(CornerAt(Shown(), p));
        ASSERT_EQ(6u, corners.size());
        for (size_t i = 0; i < corners.size(); ++i) ASSERT_GE(corners[i][0], 0) << "point " << i << " on the image";

        QImage image = Shown();
        for (const char* item : {"Rotate90Item", "MirrorXItem", "Rotate180Item", "MirrorYItem", "Rotate270Item"}) {
            SCOPED_TRACE(item);
            const QImage previous = image;
            Item(item)->trigger();
            ASSERT_EQ(&photo, window->GetActiveImageWindow()->PhotoData());
            image = Shown();
            // The image did turn.
            const bool quarter = std::string(item) == "Rotate90Item" || std::string(item) == "Rotate270Item";
            ASSERT_EQ(quarter ? previous.size().transposed() : previous.size(), image.size()) << FirstBox();
            ASSERT_NE(previous, image);
            const std::vector<TPoint> points = Points(*photo.Annotations);
            ASSERT_EQ(corners.size(), points.size());
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_TRUE(SameCorner(corners[i], CornerAt(image, points[i])))
                    << "point " << i << " at " << points[i].X << ", " << points[i].Y << " of " << image.width() << " x "
                    << image.height() << ": " << Text(corners[i]) << " became " << Text(CornerAt(image, points[i]));
            EXPECT_NEAR(length, LineOf(*photo.Annotations)->GetCalibratedLength(), 1e-9);
            EXPECT_NEAR(degrees, AngleOf(*photo.Annotations)->GetAngle(), 1e-9);
        }

        // Stored so: opened again, the marks lie where they were shown and measure the same.
        const std::vector<TPoint> shownPoints = Points(*photo.Annotations);
        const double pixelX = photo.Display.XMuPerD, pixelY = photo.Display.YMuPerD;
        const std::string id = window->CurrentPatient().PatientID;
        ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
        ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        TPhotoData* stored = Photo(0);
        ASSERT_EQ(number, stored->VNumber);
        EXPECT_DOUBLE_EQ(pixelX, stored->Display.XMuPerD);
        EXPECT_DOUBLE_EQ(pixelY, stored->Display.YMuPerD);
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        TAnnotations& reopened = *window->GetActiveImageWindow()->PhotoData()->Annotations;
        const std::vector<TPoint> storedPoints = Points(reopened);
        ASSERT_EQ(shownPoints.size(), storedPoints.size());
        for (size_t i = 0; i < shownPoints.size(); ++i) EXPECT_EQ(shownPoints[i], storedPoints[i]) << "point " << i;
        EXPECT_NEAR(length, LineOf(reopened)->GetCalibratedLength(), 1e-9);
    }
};

TEST_F(AnnotationFlowsTest, TheMarksOfAJpegFollowEveryTurnAndMirrorAndKeepTheirLengths)
{
    TurnsAndMirrorsKeepTheMarksOnTheImage(BlockJpeg());
}

TEST_F(AnnotationFlowsTest, TheMarksOfATwelveBitDicomImageFollowEveryTurnAndMirrorAndKeepTheirLengths)
{
    TurnsAndMirrorsKeepTheMarksOnTheImage(TwelveBitDicom());
}

// "Show annotations" is off until the user ticks it; ticked, it is the user's setting: after the
// program was started anew the image opens with its measurement drawn. Left off, only an open
// tool box shows them.
TEST_F(AnnotationFlowsTest, TheAnnotationsTheUserChoseToSeeAreDrawnAgainAfterARestart)
{
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "left off");
        if (window) RestartProgram(); else StartWindow();
        ASSERT_FALSE(Item("ViewMeasurementsItem")->isChecked()) << "off by default";
        auto anna = NewPatient(ticked ? "K13" : "K12", "Anna", "Berg");
        ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        window->resize(1000, 700);
        Import(BlockJpeg());
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        WaitUntilShown(*shown);
        if (ticked) Item("ViewMeasurementsItem")->trigger();
        DrawLine(*shown);
        const std::string id = window->CurrentPatient().PatientID;

        RestartProgram();
        EXPECT_EQ(ticked, Item("ViewMeasurementsItem")->isChecked());
        window->resize(1000, 700);
        ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        shown = window->GetActiveImageWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return shown->width() > 100; }, std::chrono::seconds(5)));
        ASSERT_EQ(1, shown->PhotoData()->Annotations->GetCount());
        // The image is gray: a green pixel is the line, in the colour of an unselected item.
        const QImage painted = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int green = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb p = painted.pixel(x, y);
                if (qGreen(p) > qRed(p) + 50 && qGreen(p) > qBlue(p) + 50) ++green;
            }
        EXPECT_EQ(ticked, green > 20) << green << " green pixels";
        if (ticked) Item("ViewMeasurementsItem")->trigger();  // as the next user finds it
    }
}

}  // namespace
}  // namespace orbenta
