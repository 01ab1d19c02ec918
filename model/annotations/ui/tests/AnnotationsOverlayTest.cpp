// The annotations overlay of the still-image pipeline: drawing on the rendered bitmap, hit tests
// through the view port and mouse editing.
#include <gtest/gtest.h>

#include <QImage>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/pipeline/tests/PipelineTestSupport.h"
#include "model/annotations/ui/AnnotationsOverlay.h"
#include "model/annotations/ui/ObImagePipeLine.h"
#include "model/records/ObImageData.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing::MakeBuffer;

// A mid-gray 100 x 50 image data object in a 200 x 200 view: fit 2, the image at client rows
// 50 .. 150.
struct TAnnotated {
    TAnnotated() : pipeline(nullptr)
    {
        testing::TestApp();
        image->GetCore().InitIpp();
        image->GetCore().SetBuffer(MakeBuffer(IppFormat8uC1, 100, 50, [](int, int, int) { return 128; }).get());
        // The width sets the fit: 200 / 100 = 2 against 200 / 50 = 4. The image then covers 100 of
        // the 200 client rows, which leaves 50 above and 50 below.
        pipeline.SetViewRect({0, 0, 200, 200});
        pipeline.SetImage(*image);
    }
    pv::TAnnotations& Annotations() { return image->GetAnnotations(); }
    QImage Picture() { return pipeline.RenderSource().Picture(); }

    testing::TProgramVersionScope version;
    // Declared before the pipeline, so it is destroyed after it; the pipeline is handed a
    // reference to this object.
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    TObImagePipeLine pipeline;
};

// Sets the second point twice, in Points and in handle 1, because the handle holds its own copy of
// the point and hit tests go through the handles. A kind that did not create a rectangle would
// make the reference cast throw std::bad_cast.
pv::TAoRectangle& AddRectangle(pv::TAnnotations& annotations, TPoint from, TPoint to)
{
    auto& rectangle = dynamic_cast<pv::TAoRectangle&>(annotations.AddAnnotation(pv::AoKindRectangle, from));
    rectangle.Points[1] = to;
    rectangle.Handles.GetHandle(1)->Point = to;
    return rectangle;
}

TEST(AnnotationsOverlay, DrawsTheAnnotationsOnTheBitmapWhereTheImagePointsAre)
{
    TAnnotated a;
    ASSERT_EQ(a.pipeline.ViewPort().DestRect, (TRect{0, 50, 200, 150}));
    ASSERT_EQ(&a.pipeline.Overlay(), a.pipeline.ActiveOverlay);
    AddRectangle(a.Annotations(), {40, 10}, {60, 30});
    // The rectangle went straight into the annotations and not through the overlay's mouse
    // handling, so the test itself invalidates the pipeline before it takes the picture.
    a.pipeline.Invalidate(3);
    const QImage picture = a.Picture();
    // Image (50, 20) is client (100, 90), bitmap (100, 40): the green fill.
    const QRgb inside = picture.pixel(100, 40);
    EXPECT_GT(qGreen(inside), 200);
    EXPECT_LT(qRed(inside), 60);
    // Bitmap (20, 40) is image (10, 20), left of the rectangle's first column 40, so the gray of
    // the image must be untouched.
    EXPECT_EQ(qGray(picture.pixel(20, 40)), 128);
}

TEST(AnnotationsOverlay, AHitAtACommonPointFindsTheOneAddedLast)
{
    TAnnotated a;
    AddRectangle(a.Annotations(), {10, 10}, {50, 40});
    pv::TAoRectangle& last = AddRectangle(a.Annotations(), {30, 20}, {80, 45});
    pv::TAoBase* item = nullptr;
    // Image (40, 30) lies inside both rectangles, 10 .. 50 by 10 .. 40 and 30 .. 80 by 20 .. 45.
    // On the client it is (80, 110).
    const TPoint common = a.pipeline.ViewPort().ImageToScreen({40, 30});
    EXPECT_TRUE(AnnotationsHitTest(a.Annotations(), a.pipeline, common, 1, item));
    EXPECT_EQ(item, &last);
    EXPECT_EQ(a.Annotations().Selected, &last);
    // Image (95, 5) is right of and above both rectangles, so nothing may be found there.
    EXPECT_FALSE(AnnotationsHitTest(a.Annotations(), a.pipeline, a.pipeline.ViewPort().ImageToScreen({95, 5}), 0, item));
}

TEST(AnnotationsOverlay, CreatesMovesAndDeletesWithTheMouse)
{
    TAnnotated a;
    TAnnotationsOverlay& overlay = a.pipeline.Overlay();
    int changes = 0;
    overlay.OnChanged = [&] { ++changes; };

    overlay.SetTool(TAnnotationsOverlay::ToolCreate);
    overlay.NewKind = pv::AoKindIndicator;
    overlay.MouseDown(Qt::LeftButton, {}, 60, 80);  // image (30, 15)
    overlay.MouseUp(Qt::LeftButton, {}, 60, 80);
    ASSERT_EQ(a.Annotations().Count(), 1);
    EXPECT_EQ(a.Annotations().GetObject(0).Points[0], (TPoint{30, 15}));
    EXPECT_EQ(changes, 1);
    // Creating is a one-shot action: the tool falls back to select and the kind to 0. The next
    // press at the same place therefore drags the new object and does not add a second one.
    EXPECT_EQ(overlay.Tool, TAnnotationsOverlay::ToolSelect);
    EXPECT_EQ(overlay.NewKind, 0);

    // Dragged by its point to image (70, 40); the record follows.
    overlay.MouseDown(Qt::LeftButton, {}, 60, 80);
    EXPECT_TRUE(overlay.Dragging);
    // Client (140, 130) is image (140 / 2, (130 - 50) / 2) = (70, 40).
    overlay.MouseMove({}, 140, 130);
    overlay.MouseUp(Qt::LeftButton, {}, 140, 130);
    EXPECT_EQ(a.Annotations().GetObject(0).Points[0], (TPoint{70, 40}));
    // The object and its persistent record hold the point separately, so a drag has to reach both;
    // an object moved alone would be stored at its old place.
    IntfPtr<IPersistentValues> record = Supports<IPersistentValues>(a.Annotations().Values()->GetItem(0));
    EXPECT_EQ(record->GetPoint(pv::AO_BASE_PT1), (TPoint{70, 40}));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(overlay.HotResult);

    // A click beside it drops the selection.
    overlay.MouseDown(Qt::LeftButton, {}, 10, 60);
    overlay.MouseUp(Qt::LeftButton, {}, 10, 60);
    EXPECT_EQ(a.Annotations().Selected, nullptr);

    overlay.SetTool(TAnnotationsOverlay::ToolDelete);
    overlay.MouseDown(Qt::LeftButton, {}, 140, 130);
    // The object goes on the press, before the button is released. HotItem has to be cleared with
    // it, or it would point to a destroyed object.
    EXPECT_EQ(a.Annotations().Count(), 0);
    EXPECT_EQ(a.Annotations().RecordCount(), 0);
    EXPECT_EQ(overlay.HotItem, nullptr);
    overlay.MouseUp(Qt::LeftButton, {}, 140, 130);
    // One change each for creating, moving and deleting; the click that only dropped the selection
    // did not count.
    EXPECT_EQ(changes, 3);
}

TEST(AnnotationsOverlay, AnUnknownKindIsReportedAndAddsNothing)
{
    TCoreTestDouble core;
    TAnnotated a;
    TAnnotationsOverlay& overlay = a.pipeline.Overlay();
    overlay.SetTool(TAnnotationsOverlay::ToolCreate);
    overlay.NewKind = 3;
    overlay.MouseDown(Qt::LeftButton, {}, 60, 80);
    EXPECT_EQ(a.Annotations().Count(), 0);
    // An assertion rather than an expectation, because the next line indexes the list of log
    // entries.
    ASSERT_EQ(core.LogsAt(3).size(), 1u);
    EXPECT_EQ(core.LogsAt(3)[0], "Invalid annotation object kind");
}

TEST(AnnotationsOverlay, ReadOnlyOrWithoutAnnotationsTheMouseDoesNothing)
{
    TAnnotated a;
    TAnnotationsOverlay& overlay = a.pipeline.Overlay();
    overlay.SetTool(TAnnotationsOverlay::ToolCreate);
    overlay.NewKind = pv::AoKindIndicator;
    overlay.ReadOnly = true;
    overlay.MouseDown(Qt::LeftButton, {}, 60, 80);
    overlay.ReadOnly = false;
    overlay.ClearAnnotations();
    overlay.MouseDown(Qt::LeftButton, {}, 60, 80);
    // The count comes from the image, as the overlay was detached from its annotations before the
    // second press. A single check covers both presses.
    EXPECT_EQ(a.Annotations().Count(), 0);
}

}  // namespace
}  // namespace orbenta
