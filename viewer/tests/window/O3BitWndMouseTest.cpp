/*
 * Drives an image window with mouse events and checks what they do to the display levels, zoom,
 * annotations, hint, ruler and drag-out file. Show builds a fresh window and photo record for a
 * case, and the tests then read the results from that shared record, from the window or from a
 * grabbed picture. The test host in the global ImageWindowHost supplies settings and rights and
 * counts the saves. Most coordinates are window pixels, and at the fitted scale of 2 two of them
 * make one image pixel.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "imaging/tests/DibTestSupport.h"
#include "imaging/tiff/TiffImage.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "platform/rtl/Exceptions.h"
#include "viewer/tests/window/WindowTestSupport.h"
#include "viewer/window/DragOutFile.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using testing::GrayImage;

class WindowMouse : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::LoadEnglishTexts();
        // The TIFF writer, as the program installs it at start-up.
        InstallTiffImageDataLoaders();
    }
    void SetUp() override {
        Host.Settings.UseResampling = false;
        ImageWindowHost = &Host;
        Parent.resize(400, 300);
        Parent.show();
    }
    void TearDown() override {
        // The window goes first, while the record it was given and its parent still exist.
        Window.reset();
        ImageWindowHost = nullptr;
    }
    // A window of 200 x 160 without caption and border (the client is the whole window) showing a
    // 100 x 80 image, fitted at scale 2.
    TO3BitmapWindow& Show(HGLOBAL Dib, uint32_t Flags = TPhotoData::DefaultFlags, uint8_t Options = 0) {
        Window = std::make_unique<TO3BitmapWindow>(&Parent);
        Window->setObjectName("TestWindow");
        Window->Options = Options;
        Window->setGeometry(0, 0, 200, 160);
        Window->show();
        Record = TPhotoData::CreateFor("P1", "I1", 0, GlobalLangManager.get());
        // Set before the record reaches the window, so the image is first shown with these flags.
        Record->Flags = Flags;
        Window->SetDibHandle(Dib, Record.get(), false, true);
        return *Window;
    }
    HGLOBAL Flat(uint8_t Grey = 100) { return GrayImage(100, 80, [Grey](int, int) { return Grey; }); }
    // The keys go with the press and the release; QTest::mouseMove takes no modifiers, so the drag
    // has to remember what the press began.
    void Drag(Qt::KeyboardModifiers Keys, QPoint From, QPoint To) {
        QTest::mousePress(Window.get(), Qt::LeftButton, Keys, From);
        QTest::mouseMove(Window.get(), To);
        QTest::mouseRelease(Window.get(), Qt::LeftButton, Keys, To);
    }

    testing::TWindowTestHost Host;
    QWidget Parent;
    std::unique_ptr<TO3BitmapWindow> Window;
    std::unique_ptr<TPhotoData> Record;
};

TEST_F(WindowMouse, ContrastAndGammaFollowTheDrag) {
    struct Case {
        const char* Name;
        Qt::KeyboardModifiers Keys;
        bool Inverted;
        QPoint Move;  // from the press at (100, 80)
        double Shadow, Highlight, Gamma;
    };
    // The levels start at centre 0.5 and width 1. The centre moves by twice the vertical share of
    // the height: 40 of 160 up gives 0.5 - 0.5 = 0, so the levels are -0.5 and 0.5; inversion
    // turns the direction round. 60 down would give 1.25 and stops at 1. The width changes by five
    // times the horizontal share: 40 of 200 right gives 1 - 1 = 0. Gamma is eight times the upward
    // share, so 80 up gives 4 and 2 down gives -0.1.
    const std::vector<Case> Cases = {
        {"a click sets the neutral window", Qt::ShiftModifier, false, {0, 0}, 0, 1, 0},
        {"up a quarter: centre 0", Qt::ShiftModifier, false, {0, -40}, -0.5, 0.5, 0},
        {"inverted: centre 1", Qt::ShiftModifier, true, {0, -40}, 0.5, 1.5, 0},
        {"down a quarter clamps the centre", Qt::ShiftModifier, false, {0, 60}, 0.5, 1.5, 0},
        {"right a fifth: width 0", Qt::ShiftModifier, false, {40, 0}, 0.5, 0.5, 0},
        {"left a fifth: width 2", Qt::ShiftModifier, false, {-40, 0}, -0.5, 1.5, 0},
        {"gamma: up half the height", Qt::ControlModifier, false, {0, -80}, 0, 1, 4},
        {"gamma: down a little", Qt::ControlModifier, false, {0, 2}, 0, 1, -0.1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Show(Flat(), TPhotoData::DefaultFlags | (C.Inverted ? PhotoFlagInvert : 0));
        // Taken after Show, so that the check below counts the saves of this drag alone; a click
        // without movement must save once too.
        const int SavesBefore = Host.Saves;
        const QPoint From(100, 80);
        QTest::mousePress(Window.get(), Qt::LeftButton, C.Keys, From);
        EXPECT_EQ(Window->CursorMode(), TCursorMode::InContrast) << "for this drag only";
        QTest::mouseMove(Window.get(), From + C.Move);
        QTest::mouseRelease(Window.get(), Qt::LeftButton, C.Keys, From + C.Move);
        EXPECT_EQ(Window->CursorMode(), TCursorMode::InArrow);
        EXPECT_NEAR(Record->Display.Shadow, C.Shadow, 1e-9);
        EXPECT_NEAR(Record->Display.Highlight, C.Highlight, 1e-9);
        EXPECT_NEAR(Record->Display.Gamma, C.Gamma, 1e-9);
        EXPECT_EQ(Record->Display.EnhanceType, 1);
        EXPECT_EQ(Host.Saves, SavesBefore + 1) << "the stored image keeps the change";
    }
    // Gamma stays within 8 beyond the window.
    Show(Flat());
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::ControlModifier, {100, 150});
    // 148 of 160 pixels up make 148 / 160 * 8 = 7.4, still below the limit.
    QTest::mouseMove(Window.get(), {100, 2});
    EXPECT_NEAR(Record->Display.Gamma, 7.4, 1e-9);
    // Following the mouse to y 0 would give 150 / 160 * 8 = 7.5, so an unchanged 7.4 shows that
    // the move was ignored.
    Window->HandleMouseMove(0, 0);  // without the button: no change
    EXPECT_NEAR(Record->Display.Gamma, 7.4, 1e-9);
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::ControlModifier, {100, 2});
    Window->SetCursorMode(TCursorMode::InContrast, true);
    Window->setGeometry(0, 0, 200, 20);
    Window->DoResize();
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::ControlModifier, {100, 19});
    // The low window makes the limit easy to pass: 319 pixels over a height of 20 would give 127.6
    // without it.
    QTest::mouseMove(Window.get(), {100, -300});
    EXPECT_EQ(Record->Display.Gamma, 8);
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::ControlModifier, {100, -300});
}

TEST_F(WindowMouse, ARefusedRightLeavesTheLevelsAlone) {
    Show(Flat());
    // Refused after Show, so the window and its image are set up with the right still granted.
    Host.RoleAllowed = false;
    // (No move: the press begins a window drag instead.)
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::ShiftModifier, {100, 40});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::ShiftModifier, {100, 40});
    EXPECT_EQ(Record->Display.Shadow, 0);
    EXPECT_EQ(Record->Display.Highlight, 1);
    EXPECT_EQ(Window->CursorMode(), TCursorMode::InArrow);
    EXPECT_EQ(Host.RolesAsked.front(), 3001);
}

TEST_F(WindowMouse, EnhanceCentresTheWindowOnTheCommonestLevelNearThePoint) {
    // Left half level 60, right half level 180; a stripe of 250 in each that is never the commonest.
    Show(GrayImage(100, 80, [](int X, int) { return uint8_t(X % 10 == 0 ? 250 : X < 50 ? 60 : 180); }));
    Window->SetCursorMode(TCursorMode::InEnhance, true);
    // A gamma other than 0 makes the preview's reset visible. Before is copied afterwards, so the
    // comparison on release also proves that gamma comes back.
    Record->Display.Gamma = 2;
    const TPhotoDisplayRecord Before = Record->Display;
    // Press on the left half (image x 20): the preview follows the mouse while held.
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, {40, 80});
    EXPECT_NEAR(Record->Display.Shadow, 60 / 256.0 - 0.2, 1e-9);
    EXPECT_NEAR(Record->Display.Highlight, 60 / 256.0 + 0.2, 1e-9);
    EXPECT_EQ(Record->Display.Gamma, 0);
    QTest::mouseMove(Window.get(), {160, 80});
    EXPECT_NEAR(Record->Display.Shadow, 180 / 256.0 - 0.2, 1e-9);
    // The square is outlined in fuchsia on the window (14 pixels around the point).
    const QImage Shot = Window->grab().toImage();
    // The left side of the square lies at 160 - 14 = 146. The mask sets the alpha byte, so the
    // comparison depends on the colour alone.
    EXPECT_EQ(Shot.pixel(146, 80) | 0xFF000000, qRgb(255, 0, 255));
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {160, 80});
    EXPECT_EQ(Record->Display, Before) << "the preview ends on release";

    // The setting widens or narrows the window; a double click keeps it.
    Host.Settings.DefAutoContrast = 60;
    // A double click as the toolkit delivers it: press, release, double click, release.
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, {160, 80});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {160, 80});
    QTest::mouseDClick(Window.get(), Qt::LeftButton, Qt::NoModifier, {160, 80});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {160, 80});
    EXPECT_NEAR(Record->Display.Shadow, 180 / 256.0 - 0.4, 1e-9);
    // 180 / 256 + 0.4 is about 1.1: the upper level may lie above 1 and is not cut off.
    EXPECT_NEAR(Record->Display.Highlight, 180 / 256.0 + 0.4, 1e-9);
    EXPECT_GE(Host.Saves, 1);
}

TEST_F(WindowMouse, EnhanceReadsTrueColourLevels) {
    // 24-bit gray (120, 120, 120) everywhere: level 120.
    auto Colour = testing::MakeDib(100, 80, 24, [](int, int) { return 0x787878u; });
    Show(Colour.release());
    // The window point (100, 80) is the middle of the image, pixel (50, 40). The call works
    // without a mouse press or the enhance mode.
    Window->AutoContrastAt(100, 80, false);
    EXPECT_NEAR(Record->Display.Shadow, 120 / 256.0 - 0.2, 1e-9);
    // A tiny image is left alone.
    Show(GrayImage(4, 4, [](int, int) { return uint8_t(9); }));
    Window->AutoContrastAt(100, 80, false);
    EXPECT_EQ(Record->Display.Shadow, 0);
}

TEST_F(WindowMouse, ZoomModesZoomWhileHeld) {
    Show(Flat());
    Window->SetCursorMode(TCursorMode::InZoomP, true);
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, {100, 80});
    // Read before the release, because the press alone must already zoom.
    const double In = Window->GetZoom();
    EXPECT_GT(In, 1.0);
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {100, 80});
    // The right button zooms out in the same mode.
    QTest::mousePress(Window.get(), Qt::RightButton, Qt::NoModifier, {100, 80});
    EXPECT_LT(Window->GetZoom(), In);
    QTest::mouseRelease(Window.get(), Qt::RightButton, Qt::NoModifier, {100, 80});
}

TEST_F(WindowMouse, AnnotationsAreDrawnCreatedAndDeletedWithTheMouse) {
    Host.Settings.AnnotPaint.ViewMeasurements = true;
    Show(Flat(40));
    Window->SetCursorMode(TCursorMode::inMeasure, true);
    Window->SetDrawItem(DrawItemLine);
    Drag(Qt::NoModifier, {20, 20}, {120, 20});
    TAnnotations& List = *Record->Annotations;
    ASSERT_EQ(List.GetCount(), 1);
    // Points into the list, so it must not be used once the line is deleted below.
    auto* Line = dynamic_cast<TAiLine*>(&List.Item(0));
    ASSERT_NE(Line, nullptr);
    // The new line's first end point is the one dragged: it ends where the mouse was released.
    EXPECT_EQ(Line->P1, Window->ScreenToAnnot({120, 20}));
    EXPECT_EQ(Line->P2, Window->ScreenToAnnot({20, 20}));
    EXPECT_EQ(Window->DrawItem(), DrawItemSelect) << "one item per press without Ctrl";
    EXPECT_GE(Host.Saves, 1);
    // The line shows: its middle is not the image's grey any more.
    const QImage Shot = Window->grab().toImage();
    // (70, 20) is the middle of the line; (70, 120) is a control point far from it that must keep
    // the image's grey.
    EXPECT_NE(Shot.pixel(70, 20) | 0xFF000000, qRgb(40, 40, 40));
    EXPECT_EQ(Shot.pixel(70, 120) | 0xFF000000, qRgb(40, 40, 40));

    // With Ctrl the rectangle tool stays for the next press.
    Window->SetDrawItem(DrawItemRectangle);
    Drag(Qt::ControlModifier, {30, 60}, {90, 120});
    ASSERT_EQ(List.GetCount(), 2);
    EXPECT_NE(dynamic_cast<TAiRectangle*>(&List.Item(1)), nullptr);
    EXPECT_EQ(Window->DrawItem(), DrawItemRectangle);

    // Deleting: the item under the cursor goes; with Ctrl all of them.
    Window->SetDrawItem(DrawItemDelete);
    // This point is on the line but above the rectangle, which starts at y 60, so the rectangle
    // must survive.
    QTest::mouseMove(Window.get(), {70, 20});
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, {70, 20});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {70, 20});
    ASSERT_EQ(List.GetCount(), 1);
    EXPECT_NE(dynamic_cast<TAiRectangle*>(&List.Item(0)), nullptr);
    // (5, 150) lies outside the rectangle: with Ctrl the press needs no item under it.
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::ControlModifier, {5, 150});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::ControlModifier, {5, 150});
    EXPECT_EQ(List.GetCount(), 0);
}

TEST_F(WindowMouse, LinesMeasureWithTheImagesPixelSize) {
    Show(Flat());
    Record->SetPixelSizeX(100);
    Record->SetPixelSizeY(100);
    // Hands the new pixel size to the window before the line is drawn, so the first length is
    // already calibrated.
    Window->SetPhotoData(Record.get());
    Window->SetCursorMode(TCursorMode::inMeasure, true);
    Window->SetDrawItem(DrawItemLine);
    // 100 window pixels at scale 2: 50 image pixels of 100 micrometres.
    Drag(Qt::NoModifier, {20, 20}, {120, 20});
    ASSERT_EQ(Record->Annotations->GetCount(), 1);
    auto* Line = dynamic_cast<TAiLine*>(&Record->Annotations->Item(0));
    ASSERT_NE(Line, nullptr);
    // 50 pixels of 100 micrometres are 5000 micrometres, reported as 5 millimetres.
    EXPECT_NEAR(Line->GetCalibratedLength(), 5.0, 1e-9);
    // A new calibration of the image reaches the list with the next paint.
    Record->SetPixelSizeX(50);
    Record->SetPixelSizeY(50);
    Window->grab();
    EXPECT_NEAR(Line->GetCalibratedLength(), 2.5, 1e-9);
}

TEST_F(WindowMouse, EachDrawItemMakesItsKindOfAnnotation) {
    struct Case {
        uint8_t DrawItem;
        int32_t Kind;
    };
    for (const Case& C : {Case{DrawItemLine, AnnotKindLine}, Case{DrawItemEndoFile, AnnotKindEndoFile},
                          Case{DrawItemAngle, AnnotKindAngle}, Case{DrawItemText, AnnotKindText},
                          Case{DrawItemDot, AnnotKindDot}, Case{DrawItemCDot, AnnotKindCDot},
                          Case{DrawItemLineDens, AnnotKindLineDens}, Case{DrawItemTomoLine, AnnotKindTomoLine},
                          Case{DrawItemRectangle, AnnotKindRectangle}, Case{DrawItemEllipse, AnnotKindEllipse},
                          Case{DrawItemArrow, AnnotKindArrow}}) {
        // The cast prints a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(C.DrawItem));
        Show(Flat());
        Window->SetCursorMode(TCursorMode::inMeasure, true);
        Window->SetDrawItem(C.DrawItem);
        Drag(Qt::NoModifier, {60, 60}, {140, 100});
        ASSERT_EQ(Record->Annotations->GetCount(), 1);
        EXPECT_EQ(Record->Annotations->Item(0).GetKind(), C.Kind);
    }
    // Outside the measuring mode a press makes nothing.
    Show(Flat());
    // The line tool is chosen all the same, so it is the mode that keeps the press from making an
    // item.
    Window->SetDrawItem(DrawItemLine);
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, {60, 60});
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, {60, 60});
    EXPECT_EQ(Record->Annotations->GetCount(), 0);
}

TEST_F(WindowMouse, CommentDotsShowTheirTextsAsAHint) {
    Show(Flat());
    auto Dot = std::make_unique<TAiCDot>(Record->Annotations.get(), "<b>caries</b>", 0, TPoint{50, 40});
    Dot->Text = "Tooth 36";
    Record->Annotations->AddItem(std::move(Dot));
    Window->SetPhotoData(Record.get());
    struct Case {
        TPoint Annot;
        std::string Hint;
    };
    // The dot at (50, 40) reacts within a square, not a circle: (56, 34) is 6 away on both axes
    // and hits, although its distance of about 8.5 is greater than that of (57, 40), which is 7
    // away on one axis and misses. The misses between the hits also show that the hint is cleared
    // and comes back.
    for (const Case& C : {Case{{56, 34}, "Tooth 36\n\n<b>caries</b>"}, Case{{57, 40}, ""}, Case{{50, 47}, ""},
                          Case{{44, 46}, "Tooth 36\n\n<b>caries</b>"}}) {
        const TPoint At = Window->AnnotToScreen(C.Annot);
        QMouseEvent Move(QEvent::MouseMove, QPointF(At.X, At.Y), Window->mapToGlobal(QPointF(At.X, At.Y)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent returns after the window has handled the move, so the hint can be read at
        // once.
        QApplication::sendEvent(Window.get(), &Move);
        EXPECT_EQ(Window->HintText(), C.Hint) << C.Annot.X << "," << C.Annot.Y;
    }
}

TEST_F(WindowMouse, TheRulerFollowsTheMouseUntilRemoved) {
    Host.Settings.AnnotPaint.ViewMeasurements = true;
    Show(Flat());
    // The ruler's movement counts from this point: going from (50, 50) to (90, 70) is 40 right and
    // 20 down, with no button held.
    Window->CreateRuler(50, 50, 15, 0);
    ASSERT_TRUE(Window->HasRuler());
    EXPECT_EQ(Window->CursorMode(), TCursorMode::inMoveRuler);
    EXPECT_EQ(Window->DrawItem(), DrawItemRuler);
    EXPECT_EQ(Record->Annotations->GetCount(), 0) << "the ruler is not stored";
    const TRect Before = Window->AnnotEditor()->Ruler()->Bounds;
    Window->HandleMouseMove(90, 70);
    const TRect After = Window->AnnotEditor()->Ruler()->Bounds;
    EXPECT_EQ(After.Left - Before.Left, 20);   // 40 window pixels at scale 2
    EXPECT_EQ(After.Top - Before.Top, -10);    // y counts upwards
    Window->RemoveRuler();
    EXPECT_FALSE(Window->HasRuler());
}

TEST_F(WindowMouse, DraggingOutWritesAPrivateFileNamedByTheIds) {
    ASSERT_TRUE(testing::ToolExists("identify"));
    Show(Flat(90));
    Record->ClinicId = 3;
    Record->PatientId = "A/B ";
    Record->ImageId = "../I9";
    Host.Settings.OleDragDropExt = "bmp";
    const std::string First = Window->WriteDragOutFile();
    // Slashes become underscores, the trailing space of the patient id is dropped, and the first
    // dot of the image id is replaced as well. The ids thus form one file name and add no folders
    // to the path.
    EXPECT_EQ(First, DragOutFolder() + "/3-A_B-_._I9.bmp");
    struct stat Folder {};
    ASSERT_EQ(::stat(DragOutFolder().c_str(), &Folder), 0);
    // The mask leaves the permission bits without the file type; 0700 gives access to the owner
    // alone.
    EXPECT_EQ(Folder.st_mode & 0777, 0700u);
    // The file has the size of the image, not the 200 x 160 of the window.
    EXPECT_EQ(testing::ToolOutput({"identify", "-format", "%w %h", First}), "100 80");

    // The next drag-out removes the file of the previous one.
    Host.Settings.OleDragDropExt = "tif";
    const std::string Second = Window->WriteDragOutFile();
    EXPECT_FALSE(std::filesystem::exists(First));
    EXPECT_EQ(testing::ToolOutput({"identify", "-format", "%w %h %m", Second}), "100 80 TIFF");

    // An extension that cannot be written raises an exception, but the previous file is removed
    // all the same and the remembered name is left empty, so no stale path remains.
    Host.Settings.OleDragDropExt = "png";
    try {
        Window->WriteDragOutFile();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Cannot handle OLE drop file extension 'png'");
    }
    EXPECT_FALSE(std::filesystem::exists(Second));
    EXPECT_EQ(Window->LastDragOutFile(), "");
}

}  // namespace
}  // namespace orbenta
