// The still-image view driven with the toolkit's test events, offscreen.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/pipeline/tests/PipelineTestSupport.h"
#include "imaging/ui/ImageView.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing::Asymmetric;
using testing::ImageOver;
using testing::TestApp;

// The application object has to exist before any widget, so TestApp() comes first. The view is
// sized and shown before it gets the image, so the image meets the final client area. With owns
// true the view takes over the pointer, which is why callers pass a released one; with false the
// caller keeps the image. At the default 300x240 the point (150, 120) is the centre.
std::unique_ptr<TImageView> ShownView(TImageData* image, bool owns, QSize size = {300, 240})
{
    TestApp();
    auto view = std::make_unique<TImageView>();
    view->resize(size);
    view->show();
    view->SetImage(image, owns);
    return view;
}

// Sends one wheel event straight to the widget; sendEvent returns after it was handled, so the
// caller can check the zoom at once. The delta is in Qt's eighths of a degree, where 120 is one
// notch of an ordinary wheel.
void Wheel(QWidget& target, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(at, target.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

// The caller gets a plain pointer it must free; in these tests Drop does that.
QMimeData* DragOf(const QByteArray& payload)
{
    auto* data = new QMimeData;
    data->setData(ImageViewDragMimeType, payload);
    return data;
}

// Enters the target, then drops there (the toolkit sends a drop only to the widget entered last);
// whether the view took the drop at its entry.
bool Drop(QWidget& target, QMimeData* data)
{
    // Both events point at the same data, so it is deleted after the second one. The result tells
    // of the entry alone: what the drop itself did has to be read from the views.
    QDragEnterEvent enter(QPoint(50, 50), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent event(QPointF(50, 50), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
    delete data;
    return enter.isAccepted();
}

TEST(ImageView, WheelZoomsAtTheMouseAndTheSummaryShowsIt)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat8uC1, 200, 100)).release(), true);
    EXPECT_EQ(view->SettingsSummary(), "[200x100, 8u C1]");
    Wheel(*view, {150, 120}, 120);
    EXPECT_NEAR(view->Pipeline().GetZoom(), 1.43, 1e-9);
    EXPECT_EQ(view->SettingsSummary(), "[200x100, 8u C1] Zoom 143%");
    // 1.43 / 1.1 = 1.3, so the notch with Alt is a finer step than the plain one, which went from
    // 1.0 to 1.43.
    Wheel(*view, {150, 120}, -120, Qt::AltModifier);
    EXPECT_NEAR(view->Pipeline().GetZoom(), 1.3, 1e-9);
    // Two plain notches more than undo the 1.3 that is left. The zoom is expected to stop at
    // exactly 1 and not fall below it, and the summary then drops its zoom part.
    Wheel(*view, {150, 120}, -120);
    Wheel(*view, {150, 120}, -120);
    EXPECT_DOUBLE_EQ(view->Pipeline().GetZoom(), 1.0);
    EXPECT_EQ(view->SettingsSummary(), "[200x100, 8u C1]");
}

TEST(ImageView, TheSummaryNamesTheActiveSettings)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat16uC1, 2000, 1000)).release(), true);
    view->SetNegative(true);
    EXPECT_EQ(view->SettingsSummary(), "[2000x1000, 16u C1] Neg");
    // The first value appears as C and the second as B, both moved from -1..1 to 0..100: (0.5 + 1)
    // * 50 = 75 and (-0.2 + 1) * 50 = 40.
    view->Pipeline().SetBrightnessContrast(0.5, -0.2);
    view->SetSharpen(true);
    view->SetSuperFilter(true);
    view->SetSuperFilterText("3");
    view->SetSoftTissueMode(2);
    // One decimal is shown. 1.25 is exact in binary, so it is a true tie and comes out as 1.2, the
    // even digit.
    view->Pipeline().SetCurve(1.25, 0.7);
    // The order of the parts is fixed and does not follow the calls: Sharpen was set before the
    // super filter but is listed after it.
    EXPECT_EQ(view->SettingsSummary(), "[2000x1000, 16u C1] Neg Sf3 Sharpen StF C75 B40 G1.2 S0.7");
}

TEST(ImageView, BrightnessContrastDragChangesTheRenderedImage)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat8uC1, 20, 20)).release(), true);
    view->Mode = TImageView::ModeBrightnessContrast;
    int changes = 0;
    view->OnBrightnessContrastChanged = [&] { ++changes; };
    // Kept by value, so the later rendering cannot alter it; QImage compares contents, not
    // identity.
    const QImage before = view->Pipeline().RenderSource().Picture();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(view.get(), QPoint(120, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(120, 100));
    const TRect rect = view->Pipeline().GetViewRect();
    EXPECT_GE(changes, 1);
    // The drag went 30 pixels left and 50 up. Both directions raise their value, by twice the
    // share of the view rectangle covered, so a drag over its full width would add 2. Value3
    // starts at 1 and Value4 at 0.
    EXPECT_NEAR(view->Pipeline().IntensityProps().Value3, 1 + 2 * 30.0 / RectWidth(rect), 1e-9);
    EXPECT_NEAR(view->Pipeline().IntensityProps().Value4, 2 * 50.0 / RectHeight(rect), 1e-9);
    EXPECT_NE(view->Pipeline().RenderSource().Picture(), before);
}

TEST(ImageView, PanDragScrollsAndTheBarsFollow)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat8uC1, 100, 100)).release(), true);
    // The zoom is set on the pipeline and not through the view, so the view is then told to bring
    // its bars in line.
    view->Pipeline().SetZoom(3);
    view->UpdateScrollBars();
    ASSERT_TRUE(view->HasScrollBars());
    EXPECT_TRUE(view->VerticalBar().isVisible());
    view->Mode = TImageView::ModePan;
    // The start positions are read and not assumed to be zero; the checks below are relative to
    // them.
    const int32_t h = view->Pipeline().GetHScrollPos(), v = view->Pipeline().GetVScrollPos();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(view.get(), QPoint(140, 130));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(140, 130));
    // The picture follows the mouse: 10 pixels left and 20 up scroll by +10 and +20. The distance
    // counts in screen pixels and is not multiplied by the zoom of 3.
    EXPECT_EQ(view->Pipeline().GetHScrollPos(), h + 10);
    EXPECT_EQ(view->Pipeline().GetVScrollPos(), v + 20);
    EXPECT_EQ(view->HorizontalBar().value(), h + 10);
    // The bar moves the view.
    view->VerticalBar().setValue(v + 5);
    EXPECT_EQ(view->Pipeline().GetVScrollPos(), v + 5);
}

TEST(ImageView, AFittedImageShowsNoScrollBars)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat8uC1, 40, 30)).release(), true);
    EXPECT_FALSE(view->HasScrollBars());
    EXPECT_FALSE(view->VerticalBar().isVisible());
    EXPECT_FALSE(view->HorizontalBar().isVisible());
}

TEST(ImageView, ModesThatIgnoreTheMouse)
{
    auto view = ShownView(ImageOver(Asymmetric(IppFormat8uC1, 20, 20)).release(), true);
    int changes = 0;
    view->OnBrightnessContrastChanged = [&] { ++changes; };
    view->Mode = TImageView::ModeNone;
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(view.get(), QPoint(100, 100));
    // The mode changes while the button is still down, so the next move arrives in a mode that
    // would react, had the press been taken in it.
    view->Mode = TImageView::ModeBrightnessContrast;
    QTest::mouseMove(view.get(), QPoint(90, 90));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(90, 90));
    // Mode 5 took no mouse-down: the later drag had no start.
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(view->Pipeline().IntensityProps().Value3, 1.0);
}

TEST(ImageView, DropsMoveImagesBetweenViewsOfThisProcessOnly)
{
    // The view owns the image; this pointer serves to recognise the same object after it has
    // moved.
    TImageData* image = ImageOver(Asymmetric(IppFormat8uC1, 20, 20)).release();
    auto source = ShownView(image, true);
    auto target = ShownView(nullptr, false);
    ASSERT_FALSE(target->HasImageData());
    // A payload of another process or of no live view changes nothing.
    EXPECT_FALSE(Drop(*target, DragOf("1:1")));
    // The payload is the process id, a colon and the number of a view. Here the process is right
    // and the view does not exist, while "1:1" names a different process.
    EXPECT_FALSE(Drop(*target, DragOf(QByteArray::number(QCoreApplication::applicationPid()) + ":999999")));
    EXPECT_FALSE(Drop(*target, DragOf("garbage")));
    EXPECT_EQ(source->GetImage(), image);
    EXPECT_FALSE(target->HasImageData());

    // NewDragData hands its result to the caller. The temporary pointer frees it at the end of the
    // statement, and the byte array stays valid by itself.
    const QByteArray payload = std::unique_ptr<QMimeData>(source->NewDragData())->data(ImageViewDragMimeType);
    ASSERT_FALSE(payload.isEmpty());
    // Onto itself: nothing.
    EXPECT_FALSE(Drop(*source, DragOf(payload)));
    EXPECT_EQ(source->GetImage(), image);
    // The move takes the ownership along: the target now owns the very same object and the source
    // is left empty.
    EXPECT_TRUE(Drop(*target, DragOf(payload)));
    EXPECT_EQ(target->GetImage(), image);
    EXPECT_TRUE(target->GetOwnsImage());
    EXPECT_FALSE(source->HasImageData());
    EXPECT_EQ(target->Pipeline().RenderSource().Picture().isNull(), false);
    // A source without an image: nothing.
    EXPECT_FALSE(Drop(*target, DragOf(payload)));
    EXPECT_EQ(target->GetImage(), image);
}

TEST(ImageView, AViewLetsGoOfAnImageThatIsDestroyed)
{
    auto image = ImageOver(Asymmetric(IppFormat8uC1, 20, 20));
    auto view = ShownView(image.get(), false);
    int closed = 0;
    view->OnImageClosed = [&] { ++closed; };
    ASSERT_TRUE(view->IsActive());
    // The view does not own the image, so it is destroyed from outside while on display. The view
    // must notice, report the closing once and drop both its pointer and the rendered picture.
    image.reset();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(view->GetImage(), nullptr);
    EXPECT_FALSE(view->IsActive());
    EXPECT_TRUE(view->Pipeline().RenderSource().Picture().isNull());
}

TEST(ImageView, ExtractGivesTheImageUpWithoutClosingIt)
{
    TImageData* image = ImageOver(Asymmetric(IppFormat8uC1, 20, 20)).release();
    auto view = ShownView(image, true);
    int closed = 0;
    view->OnImageClosed = [&] { ++closed; };
    std::unique_ptr<TImageData> taken(view->ExtractImage());
    EXPECT_EQ(taken.get(), image);
    EXPECT_EQ(closed, 0);
    // The ownership flag stays set after the image has left, so it does not tell whether the view
    // holds an image.
    EXPECT_TRUE(view->GetOwnsImage());
    EXPECT_TRUE(taken->HasData());
}

TEST(ImageView, AnImageThePipelineCannotShowIsRefusedAndTheShownOneStays)
{
    TImageData* image = ImageOver(Asymmetric(IppFormat8uC1, 20, 20)).release();
    auto view = ShownView(image, true);
    std::unique_ptr<TImageData> floats = ImageOver(THvxMemoryIpp::CreateAllocatedWH(IppFormat32fC1, 8, 8));
    // floats stays with the test, as owns is false. The refusal must come before anything is
    // replaced: the flag checked below would otherwise have turned false with this call.
    EXPECT_THROW(view->SetImage(floats.get(), false), Exception);
    EXPECT_EQ(view->GetImage(), image);
    EXPECT_TRUE(view->GetOwnsImage());
    EXPECT_FALSE(view->Pipeline().RenderSource().Picture().isNull());
}

}  // namespace
}  // namespace orbenta
