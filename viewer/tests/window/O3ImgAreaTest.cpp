/*
 * Checks the image area that arranges several bitmap windows: first its layout table as pure
 * arithmetic, then the live interplay of a compare area with the two small areas that mirror it.
 * The fixture installs a window host and an area host in global pointers, builds the three areas
 * in one shown frame and links them with SetMiniAreas. Tests choose a layout, open images through
 * the area host and send mouse, key, drag or timer events. Results are read from window state and
 * from the host's list of calls. A test that installs its own host puts the fixture's back before
 * that local object ends.
 */
#include "viewer/window/O3ImgArea.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <vector>

#include "model/annotations/AnnotItem.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "viewer/tests/window/WindowTestSupport.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using testing::GrayAt;
using testing::GrayImage;

// ---- the layout table ---------------------------------------------------------------------------

TEST(ImageAreaLayout, PlacesTheWindowsOfEveryLayout) {
    struct Case {
        int32_t Layout, Width, Height;
        std::vector<TRect> Rects;
    };
    // The odd sizes show where the remainder goes: the last column or row takes it. A width of 801
    // splits into 400 and 401, and 800 over three columns into 266, 266 and 268.
    const std::vector<Case> Cases = {
        {0, 800, 600, {}},
        {1, 800, 600, {{0, 0, 800, 600}}},
        {2, 801, 600, {{0, 0, 400, 600}, {400, 0, 801, 600}}},
        {3, 800, 601, {{0, 0, 800, 300}, {0, 300, 800, 601}}},
        {4, 801, 601, {{0, 0, 400, 300}, {400, 0, 801, 300}, {0, 300, 801, 601}}},
        {5, 801, 601, {{0, 0, 400, 300}, {0, 300, 400, 601}, {400, 0, 801, 601}}},
        {7, 800, 600,
         {{0, 0, 266, 300}, {266, 0, 532, 300}, {532, 0, 800, 300}, {0, 300, 266, 600}, {266, 300, 532, 600},
          {532, 300, 800, 600}}},
        {9, 800, 601,
         {{0, 0, 400, 200}, {400, 0, 800, 200}, {0, 200, 400, 400}, {400, 200, 800, 400}, {0, 400, 400, 601},
          {400, 400, 800, 601}}},
        {12, 803, 600, {{0, 0, 200, 600}, {200, 0, 400, 600}, {400, 0, 600, 600}, {600, 0, 803, 600}}},
        // One window across the top, 0.65 of the height; four columns below.
        {13, 800, 600,
         {{0, 0, 800, 390}, {0, 390, 200, 600}, {200, 390, 400, 600}, {400, 390, 600, 600}, {600, 390, 800, 600}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Layout);
        // Asserted before the loop, so the rectangles are compared only when the table has as many
        // windows as expected. Layout 0 has none.
        ASSERT_EQ(ImageAreaLayoutCount(C.Layout), static_cast<int32_t>(C.Rects.size()));
        for (size_t I = 0; I < C.Rects.size(); ++I) {
            EXPECT_EQ(ImageAreaLayoutRect(C.Layout, int32_t(I), C.Width, C.Height), C.Rects[I]) << "window " << I;
        }
    }
    // Layout 15: every row H div 3; the last pixel row of 301 stays uncovered.
    for (int32_t I = 0; I < 12; ++I) {
        // Twelve windows in four columns and three rows. I / 4 is an integer division, so window 5
        // is in row 1 and starts at 100; 301 / 3 = 100 gives the row height.
        const TRect R = ImageAreaLayoutRect(15, I, 400, 301);
        EXPECT_EQ(R.Top, I / 4 * 100) << I;
        EXPECT_EQ(R.Bottom - R.Top, 100) << I;
    }
    // The first number beyond the table yields no windows instead of an error.
    EXPECT_EQ(ImageAreaLayoutCount(16), 0);
}

TEST(ImageAreaLayout, TheWindowsTileTheAreaWithoutOverlap) {
    // Odd sizes, so that every "rest" counts.
    const int32_t W = 103, H = 77;
    for (int32_t Layout = 1; Layout < 16; ++Layout) {
        SCOPED_TRACE(Layout);
        // One counter per pixel. A final value of 0 is a gap and 2 an overlap, so comparing with 1
        // checks both at once.
        std::vector<int> Cover(size_t(W * H), 0);
        for (int32_t I = 0; I < ImageAreaLayoutCount(Layout); ++I) {
            // Rectangles are half-open: Right and Bottom belong to the neighbour, which is why
            // both loops stop before them.
            const TRect R = ImageAreaLayoutRect(Layout, I, W, H);
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
                for (int32_t X = R.Left; X < R.Right; ++X) ++Cover[size_t(Y * W + X)];
        }
        for (int32_t Y = 0; Y < H; ++Y) {
            // Layout 15 leaves the rows below 3 x (H div 3) uncovered.
            const int Expected = Layout == 15 && Y >= H / 3 * 3 ? 0 : 1;
            // For the height of 77, layout 15 covers 77 / 3 * 3 = 75 rows, so rows 75 and 76 have
            // to stay at 0.
            for (int32_t X = 0; X < W; ++X) ASSERT_EQ(Cover[size_t(Y * W + X)], Expected) << X << "," << Y;
        }
    }
}

// ---- the areas of a main window -----------------------------------------------------------------

class ImageArea : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::LoadEnglishTexts(); }
    void SetUp() override {
        // Both hosts are in place before the areas are built, and they stay there until the areas
        // are gone.
        ImageWindowHost = &WindowHost;
        ImageAreaHost = &AreaHost;
        Frame.resize(1000, 800);
        Frame.show();
        Compare = std::make_unique<TO3ImageArea>(&Frame, TImageAreaKind::Compare);
        XrMini = std::make_unique<TO3ImageArea>(&Frame, TImageAreaKind::XrMini);
        IoMini = std::make_unique<TO3ImageArea>(&Frame, TImageAreaKind::IoMini);
        // The main window's small areas have no caption strips.
        XrMini->CaptionsOn = false;
        IoMini->CaptionsOn = false;
        // From here on a layout or selection made in the compare area is repeated in the two small
        // ones, so tests set it only once.
        Compare->SetMiniAreas(XrMini.get(), IoMini.get());
        Compare->setGeometry(0, 0, 800, 600);
        XrMini->setGeometry(800, 0, 200, 150);
        IoMini->setGeometry(800, 150, 200, 150);
        // Qt keeps a child hidden that is created after its parent was shown, until it is shown
        // itself.
        for (TO3ImageArea* Area : {Compare.get(), XrMini.get(), IoMini.get()}) Area->show();
    }
    void TearDown() override {
        // The areas go first, while the hosts they may call are still installed, and the compare
        // area goes before the small ones it was linked to.
        Compare.reset();
        XrMini.reset();
        IoMini.reset();
        ImageWindowHost = nullptr;
        ImageAreaHost = nullptr;
    }
    // at() throws on an index beyond the current layout. The reference holds only as long as the
    // layout keeps that window, so tests call W again after SetViewLayout.
    TO3BitmapWindow& W(size_t I) const { return *Compare->Windows().at(I); }
    // Opens the list entry into window I as the main window does.
    TPhotoData& Show(size_t I, const std::string& ImageId, uint8_t Grey = 100) {
        // The lambda supplies the pixels, 40 x 30 in one grey value. Different values let a test
        // tell afterwards whose image a window holds.
        TPhotoData& R = AreaHost.Add(ImageId, [Grey] { return GrayImage(40, 30, [Grey](int, int) { return Grey; }); });
        // OpenPhoto is given only the window and takes the entry from the list selection, so
        // selecting has to come first.
        AreaHost.SelectPhotoInList(&R);
        AreaHost.OpenPhoto(W(I));
        return R;
    }
    // At is in the target's own coordinates. sendEvent delivers at once, so the effects can be
    // checked as soon as this returns.
    void Drop(TO3BitmapWindow& Target, const QMimeData& Data, QPoint At = {50, 50},
              Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        // As a drag does: the target takes the drag on entering, then the drop.
        QDragEnterEvent Enter(At, Qt::MoveAction, &Data, Qt::LeftButton, Modifiers);
        QApplication::sendEvent(&Target, &Enter);
        QDropEvent Dropped(QPointF(At), Qt::MoveAction, &Data, Qt::LeftButton, Modifiers);
        QApplication::sendEvent(&Target, &Dropped);
    }

    // Declared before the areas, hence destroyed after them, and Frame likewise outlives its child
    // areas.
    testing::TWindowTestHost WindowHost;
    testing::TAreaTestHost AreaHost;
    QWidget Frame;
    std::unique_ptr<TO3ImageArea> Compare;
    std::unique_ptr<TO3ImageArea> XrMini;
    std::unique_ptr<TO3ImageArea> IoMini;
};

TEST_F(ImageArea, TheCompareLayoutIsMirroredInTheSmallAreas) {
    Compare->SetViewLayout(13, nullptr);
    ASSERT_EQ(Compare->Windows().size(), 5u);
    EXPECT_EQ(W(0).geometry(), QRect(0, 0, 800, 390));
    // QRect takes width and height, the layout table right and bottom: {600, 390, 800, 600} there
    // is (600, 390, 200, 210) here.
    EXPECT_EQ(W(4).geometry(), QRect(600, 390, 200, 210));
    // Object names count from 1, indices from 0. The small areas put their own prefix in front, so
    // names stay distinct across the three areas.
    EXPECT_EQ(W(2).objectName(), "ImgAreaBw3");
    // The same layout produces different windows by area: captions and annotations in the compare
    // area, neither in the small ones.
    EXPECT_TRUE(W(2).Options & TO3BitmapWindow::OptCaption);
    EXPECT_FALSE(W(2).AnnotationsOff);
    for (TO3ImageArea* Mini : {XrMini.get(), IoMini.get()}) {
        ASSERT_EQ(Mini->ViewLayout(), 13);
        ASSERT_EQ(Mini->Windows().size(), 5u);
        const std::string Prefix = Mini == XrMini.get() ? "XrMini" : "IoMini";
        EXPECT_EQ(Mini->Windows()[2]->objectName().toStdString(), Prefix + "ImgAreaBw3");
        EXPECT_FALSE(Mini->Windows()[2]->Options & TO3BitmapWindow::OptCaption);
        EXPECT_TRUE(Mini->Windows()[2]->AnnotationsOff);
        EXPECT_EQ(Mini->Windows()[0]->geometry(), QRect(0, 0, 200, 98));  // Round(150 x 0.65)
    }
    // The first window became current, in the small areas too.
    EXPECT_EQ(Compare->CurrentWindow(), &W(0));
    EXPECT_EQ(XrMini->CurrentWindow(), XrMini->Windows()[0]);
    // Fewer windows: the last ones go.
    Compare->SetViewLayout(3, nullptr);
    // The small areas have to shrink along with the compare area, which is why one of them is
    // checked too.
    EXPECT_EQ(Compare->Windows().size(), 2u);
    EXPECT_EQ(IoMini->Windows().size(), 2u);
}

TEST_F(ImageArea, AClickInASmallAreaGoesToTheMainWindow) {
    // Overrides a single callback and records its windows; the rest behaves like the fixture's
    // host.
    struct THost : testing::TAreaTestHost {
        std::vector<TO3BitmapWindow*> Clicked;
        void MiniImgAreaClick(TO3BitmapWindow& Window) override { Clicked.push_back(&Window); }
    } Host;
    ImageAreaHost = &Host;
    Compare->SetViewLayout(2, nullptr);
    TO3BitmapWindow* Mini = XrMini->Windows()[1];
    // Of the three clicks only this one may be reported. The others differ in one respect each:
    // the area that is clicked, or the button.
    QTest::mouseClick(Mini, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(&W(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));  // the compare area's own
    QTest::mouseClick(Mini, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(Host.Clicked, std::vector<TO3BitmapWindow*>{Mini});
    // Host is local to this test, while TearDown still destroys the areas with whatever the global
    // points to.
    ImageAreaHost = &AreaHost;
}

TEST_F(ImageArea, TheRightButtonOpensThePopupMenuExceptWhileZoomingIn) {
    struct THost : testing::TAreaTestHost {
        std::vector<TO3BitmapWindow*> Popups;
        void WindowPopup(TO3BitmapWindow& Window, const QPoint&) override { Popups.push_back(&Window); }
    } Host;
    ImageAreaHost = &Host;
    Compare->SetViewLayout(2, nullptr);
    // Both modes get the same event at the same place, and the single entry expected in Popups has
    // to come from the arrow mode.
    for (const TCursorMode Mode : {TCursorMode::InArrow, TCursorMode::InZoomP}) {
        W(1).SetCursorMode(Mode, true);
        QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(10, 10), W(1).mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&W(1), &Event);
    }
    EXPECT_EQ(Host.Popups, std::vector<TO3BitmapWindow*>{&W(1)});
    ImageAreaHost = &AreaHost;
}

TEST_F(ImageArea, TheKeypadScrollsADocument) {
    Compare->SetViewLayout(1, nullptr);
    // Every row has its own shade, except that four neighbours share one: row 999 gives 999 / 4 =
    // 249, which still fits a byte.
    TPhotoData& Letter = AreaHost.Add("L", [] { return GrayImage(100, 1000, [](int, int Y) { return uint8_t(Y / 4); }); });
    // The flag is set before the image is opened, so the window starts out in document mode and
    // the image is taller than the view.
    Letter.Flags |= PhotoFlagIsLetter;
    AreaHost.SelectPhotoInList(&Letter);
    AreaHost.OpenPhoto(W(0));
    Compare->SelectWindow(&W(0), false);
    const TRect Top = W(0).GetVisibleImageRect();
    // The second argument says whether the key came from the keypad. Without it the minus key must
    // not scroll.
    Compare->HandleKey(Qt::Key_Minus, false);
    EXPECT_EQ(W(0).GetVisibleImageRect(), Top) << "only the keypad's minus";
    Compare->HandleKey(Qt::Key_Minus, true);
    const TRect Down = W(0).GetVisibleImageRect();
    EXPECT_LT(Down.Top, Top.Top) << "a page further down (annotation rows count upwards)";
    // One page back has to end exactly where the first began, since the view started at the top.
    Compare->HandleKey(Qt::Key_Plus, true);
    EXPECT_EQ(W(0).GetVisibleImageRect(), Top);
}

TEST_F(ImageArea, GoingFromFourWindowsToOneKeepsTheCurrentImage) {
    Compare->SetViewLayout(6, nullptr);
    Show(0, "A", 10);
    // The current image sits in a window that the smaller layout removes, so it has to move into
    // the first window, replacing image A there. The grey values 10 and 30 show which of the two
    // survived.
    TPhotoData& Third = Show(2, "C", 30);
    Compare->SelectWindow(&W(2), false);
    Compare->SetViewLayout(1, nullptr);
    ASSERT_EQ(Compare->Windows().size(), 1u);
    EXPECT_EQ(W(0).PhotoData(), &Third);
    ASSERT_NE(W(0).GetOrgDibHandle(), nullptr);
    EXPECT_EQ(GrayAt(W(0).GetOrgDibHandle(), 5, 5), 30);
    EXPECT_EQ(Compare->CurrentWindow(), &W(0));
    EXPECT_EQ(W(0).geometry(), QRect(0, 0, 800, 600));
}

TEST_F(ImageArea, SelectingMovesTheToolToTheNewWindow) {
    Compare->SetViewLayout(2, nullptr);
    Show(0, "A");
    Compare->SelectWindow(&W(0), false);
    // The tool is set once on the first window; afterwards selection alone carries it along.
    W(0).SetCursorMode(TCursorMode::InLoupe, true);
    // The current window with an image: nothing changes.
    Compare->SelectWindow(&W(0), false);
    EXPECT_EQ(W(0).CursorMode(), TCursorMode::InLoupe);
    Compare->SelectWindow(&W(1), false);
    EXPECT_EQ(Compare->CurrentWindow(), &W(1));
    // The tool moves instead of being copied: the new window has the loupe and the old one falls
    // back to the arrow, even though the new window holds no image.
    EXPECT_EQ(W(1).CursorMode(), TCursorMode::InLoupe);
    EXPECT_EQ(W(0).CursorMode(), TCursorMode::InArrow);
    EXPECT_EQ(XrMini->CurrentWindow(), XrMini->Windows()[1]);
    EXPECT_TRUE(Compare->TimerRunning());
    // A window of another area is no window of this one.
    Compare->SelectWindow(XrMini->Windows()[0], false);
    // A foreign window does not leave the old selection in place; the area has no current window
    // afterwards.
    EXPECT_EQ(Compare->CurrentWindow(), nullptr);
}

TEST_F(ImageArea, ArrowKeysGoToTheAdjoiningWindow) {
    Compare->SetViewLayout(6, nullptr);
    struct Step {
        int Key;
        size_t Expected;
    };
    Compare->SelectWindow(&W(0), false);
    // Layout 6 is a grid with windows 0 and 1 above 2 and 3, and the steps build on one another.
    // The repeated Right and Up show that selection stops at the edge instead of wrapping, and an
    // unrelated key leaves it alone.
    for (const Step& S : {Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 1}, Step{Qt::Key_Down, 3},
                          Step{Qt::Key_Left, 2}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0}, Step{Qt::Key_A, 0}}) {
        Compare->HandleKey(S.Key, false);
        EXPECT_EQ(Compare->CurrentWindow(), &W(S.Expected)) << "key " << S.Key;
    }
    // Side by side: the right window counts only within 4 pixels of the left one's right edge.
    Compare->SetViewLayout(2, nullptr);
    Compare->SelectWindow(&W(0), false);
    // The left window ends at 400, so the second is moved to 405, 404 and 400. A gap of 5 is
    // refused, 4 is the largest accepted.
    for (const int Gap : {5, 4, 0}) {
        W(1).move(400 + Gap, 0);
        // The turn before may have moved the selection, so each one starts again from the left
        // window.
        Compare->SelectWindow(&W(0), false);
        Compare->HandleKey(Qt::Key_Right, false);
        EXPECT_EQ(Compare->CurrentWindow(), Gap <= 4 ? &W(1) : &W(0)) << "gap " << Gap;
    }
}

TEST_F(ImageArea, DroppingAWindowOnAnotherMovesItsImage) {
    Compare->SetViewLayout(2, nullptr);
    TPhotoData& A = Show(0, "A", 77);
    // CreateDragData hands over ownership, so the test deletes the data itself. The data names the
    // window and not the image, so what moves is what the window shows when the drop arrives.
    std::unique_ptr<QMimeData> Data(W(0).CreateDragData());
    Drop(W(1), *Data);
    EXPECT_EQ(W(0).PhotoData(), nullptr);
    EXPECT_EQ(W(0).GetOrgDibHandle(), nullptr);
    EXPECT_EQ(W(1).PhotoData(), &A);
    EXPECT_EQ(GrayAt(W(1).GetOrgDibHandle(), 1, 1), 77);
    EXPECT_EQ(Compare->CurrentWindow(), &W(1));
    ASSERT_FALSE(AreaHost.Calls.empty());
    // The move is followed by a save, and it is the last call made. That makes the emptied call
    // list below a reliable sign that nothing happened.
    EXPECT_EQ(AreaHost.Calls.back(), "SavePatientRecord list");

    // A window that is gone, or the data of another process, finds no window: nothing moves.
    AreaHost.Calls.clear();
    QMimeData Foreign;
    // Keeps the real window part after the colon and replaces the part before it, so only the
    // process differs. Without that check, a number from another process could be taken for a
    // window of this one.
    Foreign.setData("application/x-orbenta-image-window", "1:" + Data->data("application/x-orbenta-image-window").split(':')[1]);
    std::unique_ptr<QMimeData> Own(W(1).CreateDragData());
    EXPECT_EQ(TO3BitmapWindow::WindowOfDragData(Own.get()), &W(1));
    EXPECT_EQ(TO3BitmapWindow::WindowOfDragData(&Foreign), nullptr);
    Drop(W(0), Foreign);
    EXPECT_TRUE(AreaHost.Calls.empty());
    EXPECT_EQ(W(1).PhotoData(), &A);
    // A drop on the window itself changes nothing either.
    Drop(W(1), *Own);
    // Source and target are the same window here. Treating this as a move would empty the window
    // or save for nothing.
    EXPECT_TRUE(AreaHost.Calls.empty());
}

TEST_F(ImageArea, ThePhotoListsEntryOpensWhereItIsDropped) {
    Compare->SetViewLayout(2, nullptr);
    TPhotoData& A = Show(0, "A", 50);
    // The host decides what a drag stands for, so empty mime data is enough. The entry that opens
    // is A, which Show left selected in the list.
    AreaHost.NextSource = TAreaDragSource::PhotoList;
    QMimeData Data;
    Drop(W(1), Data);
    // Shown once only: the other window is emptied.
    EXPECT_EQ(W(0).PhotoData(), nullptr);
    EXPECT_EQ(W(1).PhotoData(), &A);
    EXPECT_EQ(AreaHost.Calls.back(), "SavePatientRecord list");
}

TEST_F(ImageArea, TheCompareButtonDragsATemporaryRuler) {
    Compare->SetViewLayout(2, nullptr);
    Show(0, "A");
    Compare->SelectWindow(&W(0), false);
    // Length in millimetres and angle in degrees, which the ruler created below has to take over.
    AreaHost.Ruler = {20, 90};
    AreaHost.NextSource = TAreaDragSource::CompareButton;
    QMimeData Data;
    // Over an empty window: refused, and that window is current now.
    QDragEnterEvent Empty(QPoint(50, 50), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    // Entering makes the window current although the drag is refused, as there is no image to lay
    // a ruler on.
    QApplication::sendEvent(&W(1), &Empty);
    EXPECT_FALSE(Empty.isAccepted());
    EXPECT_EQ(Compare->RulerWindow(), nullptr);
    // Over the image: a ruler of the set length at the point, not stored with the image.
    QDragEnterEvent Over(QPoint(50, 50), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(0), &Over);
    EXPECT_TRUE(Over.isAccepted());
    ASSERT_EQ(Compare->RulerWindow(), &W(0));
    EXPECT_EQ(W(0).CursorMode(), TCursorMode::inMoveRuler);
    ASSERT_TRUE(W(0).HasRuler());
    EXPECT_EQ(W(0).AnnotEditor()->Ruler()->LengthMm, 20);
    EXPECT_EQ(W(0).AnnotEditor()->Ruler()->AngleDeg, 90);
    // The ruler lives in the window's editor only. In the record's list it would be stored with
    // the image.
    EXPECT_EQ(W(0).PhotoData()->Annotations->GetCount(), 0);
    // Dropping the button does nothing more.
    QDropEvent Dropped(QPointF(60, 60), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(0), &Dropped);
    // Show has already logged an OpenPhoto call, so the list need not be empty; it is enough that
    // nothing was logged after it. rfind with position 0 tests whether the text starts with the
    // name.
    EXPECT_TRUE(AreaHost.Calls.empty() || AreaHost.Calls.back().rfind("OpenPhoto", 0) == 0);
    // Another view than the compare view refuses the ruler.
    struct THost : testing::TAreaTestHost {
        // The drag source stays the compare button, so the different view mode is the one reason
        // left to refuse.
        int32_t StatusViewMode() override { return 1; }
        TAreaDragSource DragSourceOf(const QMimeData&) override { return TAreaDragSource::CompareButton; }
    } Other;
    ImageAreaHost = &Other;
    QDragEnterEvent Elsewhere(QPoint(50, 50), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(0), &Elsewhere);
    EXPECT_FALSE(Elsewhere.isAccepted());
    ImageAreaHost = &AreaHost;
}

TEST_F(ImageArea, AMaximisedWindowKeepsCoveringTheArea) {
    Compare->SetViewLayout(6, nullptr);
    W(3).SetZooming();
    EXPECT_EQ(Compare->MaximisedWindow(), &W(3));
    Compare->resize(900, 700);
    // The maximised window follows the area's new size, while the windows behind it are laid out
    // for that size as well: half of 900 x 700 is 450 x 350.
    EXPECT_EQ(W(3).geometry(), QRect(0, 0, 900, 700));
    EXPECT_EQ(W(0).geometry(), QRect(0, 0, 450, 350));
    Compare->ResetZooming();
    EXPECT_EQ(Compare->MaximisedWindow(), nullptr);
    Compare->resize(800, 600);
    // After ResetZooming the window is back in its layout cell, so the next resize gives it the
    // lower right quarter.
    EXPECT_EQ(W(3).geometry(), QRect(400, 300, 400, 300));
}

TEST_F(ImageArea, SubtractionPreviewShowsMidGreyWhereTheImagesAgree) {
    Compare->SetViewLayout(2, nullptr);
    // Values run from 20 to 219, so the image itself never contains the 0 that marks uncovered
    // pixels.
    auto Pattern = [](int X, int Y) { return uint8_t((X * 7 + Y * 3) % 200 + 20); };
    TPhotoData& A = AreaHost.Add("A", [&] { return GrayImage(40, 30, Pattern); });
    TPhotoData& B = AreaHost.Add("B", [&] { return GrayImage(40, 30, Pattern); });
    AreaHost.SelectPhotoInList(&A);
    AreaHost.OpenPhoto(W(0));
    AreaHost.SelectPhotoInList(&B);
    AreaHost.OpenPhoto(W(1));
    // The cursor mode is set on the source window before the drag starts. It turns the drag over
    // the other window into a subtraction preview instead of a move.
    W(0).SetCursorMode(TCursorMode::InSubtract, true);
    std::unique_ptr<QMimeData> Data(W(0).CreateDragData());
    // Exactly centred: the image's centre in window coordinates.
    const TPoint Centre = W(1).AnnotToScreen({20, 15});
    QDragEnterEvent Enter(QPoint(Centre.X, Centre.Y), Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(1), &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    ASSERT_EQ(Compare->SubtractionResult(), &W(1));
    HGLOBAL Shown = W(1).GetDisplayedDib();
    // The preview is a DIB of its own; the original handle must neither be shown nor altered,
    // which the check after the loop confirms with one pixel.
    ASSERT_NE(Shown, W(1).GetOrgDibHandle());
    for (int Y = 0; Y < 30; Y += 3)
        for (int X = 0; X < 40; X += 3) ASSERT_EQ(GrayAt(Shown, X, Y), 128) << X << "," << Y;
    EXPECT_EQ(GrayAt(W(1).GetOrgDibHandle(), 3, 4), Pattern(3, 4)) << "the unfiltered image stays";

    // Shifted five pixels right: black where the source does not lie, else source minus image.
    const TPoint Shifted = W(1).AnnotToScreen({25, 15});
    ASSERT_TRUE(W(1).SubtractImage(W(0), Shifted.X, Shifted.Y));
    Shown = W(1).GetDisplayedDib();
    // Shifted by five, the source begins at column 5, so column 2 has nothing to subtract.
    EXPECT_EQ(GrayAt(Shown, 2, 10), 0);
    // Column 20 meets source column 15: 155 - 190 + 128 = 93.
    EXPECT_EQ(GrayAt(Shown, 20, 10), Pattern(15, 10) - Pattern(20, 10) + 128);

    // The drop with Ctrl keeps the result as a new image; the window shows its image again.
    QDropEvent Dropped(QPointF(Centre.X, Centre.Y), Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&W(1), &Dropped);
    // Without Ctrl a window dropped on another moves its image. Here the host is asked for a
    // duplicate instead, the preview ends and the source keeps its image.
    EXPECT_EQ(AreaHost.Calls.back(), "DuplicateItem ImgAreaBw2");
    EXPECT_EQ(Compare->SubtractionResult(), nullptr);
    EXPECT_EQ(W(0).PhotoData(), &A) << "nothing moved";

    // Images of different size are not subtracted.
    TPhotoData& Small = AreaHost.Add("S", [] { return GrayImage(20, 30, [](int, int) { return uint8_t(9); }); });
    AreaHost.SelectPhotoInList(&Small);
    AreaHost.OpenPhoto(W(0));
    // The width is 20 against 40, so the call reports failure instead of subtracting the common
    // part.
    EXPECT_FALSE(W(1).SubtractImage(W(0), Centre.X, Centre.Y));
}

TEST_F(ImageArea, TheTimerBlinksTheMarkersWhenTheyAreShown) {
    Compare->SetViewLayout(1, nullptr);
    TPhotoData& A = Show(0, "A");
    auto Dot = std::make_unique<TAiDot>(A.Annotations.get(), 10, 10);
    // The list takes ownership of the dot in the next line, so the plain pointer is fetched first;
    // it stays valid while the list keeps the item.
    TAiDot* Marker = Dot.get();
    A.Annotations->AddItem(std::move(Dot));
    W(0).SetPhotoData(&A);  // the editor binds the list as it is now
    struct Case {
        bool ViewMarkers, BlinkMarkers;
        int32_t StatusView;
        bool Blinks;
    };
    // Blinking needs three things at once: markers shown, blinking switched on and status view 0.
    // The first three cases each break one condition and the last meets them all.
    for (const Case& C : {Case{false, true, 0, false}, Case{true, false, 0, false}, Case{true, true, 2, false},
                          Case{true, true, 0, true}}) {
        WindowHost.Settings.AnnotPaint.ViewMarkers = C.ViewMarkers;
        WindowHost.Settings.BlinkMarkers = C.BlinkMarkers;
        struct THost : testing::TAreaTestHost {
            int32_t Mode = 0;
            int32_t StatusViewMode() override { return Mode; }
        };
        // The blink state is static, shared by all areas and left over from earlier ticks. The
        // test therefore looks for a change instead of a fixed value.
        const bool Before = TO3ImageArea::BlinkState();
        // Reset in each turn, so a tick that must not blink can be recognised by the marker
        // staying at 0.
        Marker->State = 0;
        if (C.StatusView != 0) {
            THost Other;
            Other.Mode = C.StatusView;
            ImageAreaHost = &Other;
            Compare->TimerTick();
            // Other ends with this block, so the global pointer is put back right after the tick.
            ImageAreaHost = &AreaHost;
        } else {
            Compare->TimerTick();
        }
        EXPECT_EQ(TO3ImageArea::BlinkState() != Before, C.Blinks);
        // When the tick blinks, the marker follows the new state, whichever that is; otherwise it
        // keeps the 0 set above.
        EXPECT_EQ(Marker->State, C.Blinks && TO3ImageArea::BlinkState() ? 1 : 0);
    }
    // The settings of the last case still apply, so this tick reaches the opposite phase. Together
    // with that case, the marker is seen both at 0 and at 1.
    Compare->TimerTick();
    EXPECT_EQ(Marker->State, TO3ImageArea::BlinkState() ? 1 : 0);
}

}  // namespace
}  // namespace orbenta
