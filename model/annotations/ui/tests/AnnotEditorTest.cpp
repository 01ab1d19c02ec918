// Annotations made, selected, moved and deleted with the mouse through the editor, as the image
// window drives it, and what the stored form keeps of them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/tests/AnnotTestSupport.h"

namespace orbenta::annot_test {
namespace {

// Press and release points shared by most tests. They differ by 60 and 40 pixels, the numbers
// behind the expected lengths and thirds below, and A is the smaller in both coordinates, so a
// shape drawn from A to B needs no swapping of its corners.
constexpr TPoint A{100, 100};
constexpr TPoint B{160, 140};

// Returns the single item of the list as a T. EXPECT is used because gtest's ASSERT macros need a
// function returning void. The list must hold at least one item, since Item(0) is read even after
// the count check has failed.
template <class T>
T& Only(TAnnotations& List)
{
    EXPECT_EQ(1, List.GetCount());
    auto* item = dynamic_cast<T*>(&List.Item(0));
    EXPECT_NE(nullptr, item);
    return *item;
}

// One tool and what it should make. Check runs twice, on the edited list and on the reloaded one,
// so it may test only values that the stored form keeps. Name becomes part of the test name and
// has to be unique, made of letters, digits and underscores.
struct TCreationCase {
    const char* Name;
    uint8_t DrawItem;
    std::function<void(TAnnotations&)> Check;
};

class CreationTest : public AnnotFixture, public ::testing::WithParamInterface<TCreationCase> {};

// Press at A, drag to B, release: the item the stored form expects, and the tool back to select.
TEST_P(CreationTest, APressAndDragMakesTheItemAndTheStoredFormKeepsIt)
{
    const TCreationCase& c = GetParam();
    editor.SetDrawItem(c.DrawItem);
    // The stop at (130, 120) puts a move between press and final position, so an item that
    // followed only the first move would end in the wrong place.
    Drag({A, {130, 120}, B});
    c.Check(list);
    EXPECT_EQ(DrawItemSelect, editor.DrawItem()) << "one item per click";
    EXPECT_GE(saves, 1) << "the record is written back";
    // ASSERT stops the test here when the list is empty, as the lines below read Item(0).
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ(2, list.Item(0).State) << "the new item is the active one";
    EXPECT_EQ(&list.Item(0), editor.Selected());

    TAnnotations reloaded;
    // The scale is copied over before loading so that both lists measure alike; the length check
    // of the line case runs on the reloaded item too.
    reloaded.Calibration = list.Calibration;
    StoreAndReload(list, reloaded);
    ASSERT_EQ(1, reloaded.GetCount());
    // Both items are prepared with the same context, and the file's length is updated on both, so
    // that derived values are worked out the same way before they are compared.
    for (TAnnotations* l : {&list, &reloaded}) {
        AnnotPrepare(l->Item(0), Context());
        if (auto* file = dynamic_cast<TAiEndoFile*>(&l->Item(0))) file->UpdateLength();
    }
    // Compares the items' values as a whole; the check after it then confirms the reloaded item
    // against the fixed numbers, so two equally wrong items would not pass.
    EXPECT_EQ(ValuesOf(list.Item(0)), ValuesOf(reloaded.Item(0)));
    c.Check(reloaded);
}

const TCreationCase creationCases[] = {
    {"Line", DrawItemLine,
     [](TAnnotations& l) {
         // Both ends start at the press; the first one follows the mouse.
         auto& line = Only<TAiLine>(l);
         EXPECT_EQ(B, line.P1);
         EXPECT_EQ(A, line.P2);
         // At 0.05 mm per pixel the sides are 3 mm and 2 mm, which makes the length about 3.606
         // mm.
         EXPECT_NEAR(std::hypot(60 * 0.05, 40 * 0.05), line.GetCalibratedLength(), 1e-9);
     }},
    {"Arrow", DrawItemArrow,
     [](TAnnotations& l) {
         auto& arrow = Only<TAiArrow>(l);
         EXPECT_EQ(B, arrow.P1);
         EXPECT_EQ(A, arrow.P2);
         EXPECT_EQ(0, arrow.LineWidth) << "the tool box's default width";
         // A plain colour fills 24 bits, so a value above 0xFFFFFF has its top byte set.
         // TheToolBoxStyleColoursNewShapes pins the exact value.
         EXPECT_GT(arrow.Color, 0xFFFFFFu) << "no colour of its own";
     }},
    {"DensityLine", DrawItemLineDens,
     [](TAnnotations& l) {
         // Its second end follows the mouse.
         auto& line = Only<TAiLineDens>(l);
         EXPECT_EQ(A, line.P1);
         EXPECT_EQ(B, line.P2);
     }},
    {"TomographyLine", DrawItemTomoLine,
     [](TAnnotations& l) {
         auto& line = Only<TAiPctTomoLine>(l);
         EXPECT_EQ(B, line.P1);
         EXPECT_EQ(A, line.P2);
     }},
    {"Rectangle", DrawItemRectangle,
     [](TAnnotations& l) {
         auto& shape = Only<TAiRectangle>(l);
         EXPECT_EQ(A, shape.P1);
         EXPECT_EQ(B, shape.P2);
         EXPECT_EQ((TRect{A.X, A.Y, B.X, B.Y}), shape.Bounds);
     }},
    {"Ellipse", DrawItemEllipse,
     [](TAnnotations& l) {
         auto& shape = Only<TAiEllipse>(l);
         EXPECT_EQ(A, shape.P1);
         EXPECT_EQ(B, shape.P2);
     }},
    {"Dot", DrawItemDot,
     [](TAnnotations& l) {
         auto& dot = Only<TAiDot>(l);
         // Bounds.Left and Bounds.Top stand for the dot's position, and they follow the mouse to
         // the release point.
         EXPECT_EQ(B.X, dot.Bounds.Left);
         EXPECT_EQ(B.Y, dot.Bounds.Top);
     }},
    {"ColouredDot", DrawItemCDot,
     [](TAnnotations& l) {
         auto& dot = Only<TAiCDot>(l);
         EXPECT_EQ(B, dot.Centre);
         EXPECT_EQ("?", dot.DotText);
         EXPECT_EQ(0, dot.DotType);
     }},
    {"Text", DrawItemText,
     [](TAnnotations& l) {
         // Named in the tool box, not dragged: it stays one pixel left of and below the press.
         auto& text = Only<TAiText>(l);
         EXPECT_EQ("?", text.Text);
         EXPECT_EQ(A.X - 1, text.Bounds.Left);
         EXPECT_EQ(A.Y + 1, text.Bounds.Bottom);
         // The height depends on the font of the machine, so just the order of the edges is
         // checked.
         EXPECT_LT(text.Bounds.Top, text.Bounds.Bottom);
     }},
    {"Angle", DrawItemAngle,
     [](TAnnotations& l) {
         // The vertex lies at the press and follows the mouse; the arms stay.
         auto& angle = Only<TAiAngle>(l);
         EXPECT_EQ((TPoint{A.X, A.Y + 50}), angle.Points[0]);
         EXPECT_EQ(B, angle.Points[1]);
         EXPECT_EQ((TPoint{A.X + 50, A.Y}), angle.Points[2]);
     }},
    {"ImplantAngle", DrawItemImplantAngle,
     [](TAnnotations& l) {
         auto& angle = Only<TAiImplantAngle>(l);
         EXPECT_EQ((TPoint{A.X + 50, A.Y + 50}), angle.A);
         EXPECT_EQ((TPoint{A.X + 50, A.Y}), angle.B);
         EXPECT_EQ((TPoint{A.X, A.Y + 50}), angle.C);
         EXPECT_EQ(B, angle.D);
         // Three points keep the corners of a 50-pixel square laid out from the press. With D on
         // the fourth corner (100, 100) opposite sides would be parallel; at (160, 140) they are
         // not, so the angle cannot be 0.
         EXPECT_NE(0, angle.Angle) << "the lines are no longer parallel";
     }},
    {"Implant", DrawItemImplant,
     [](TAnnotations& l) {
         auto& implant = Only<TAiImplant>(l);
         EXPECT_EQ((TDPoint{double(B.X), double(B.Y)}), implant.Centre);
         EXPECT_EQ(0, implant.Angle);
         ASSERT_NE(nullptr, implant.ImplantItem);
         EXPECT_EQ(1, implant.ImplantItem->Mode);
     }},
    {"EndodonticFile", DrawItemEndoFile,
     [](TAnnotations& l) {
         // Drawn out as a straight line from the press to the mouse.
         auto& file = Only<TAiEndoFile>(l);
         const auto& c = file.Curve->ControlPoints;
         EXPECT_EQ(A.X, c[0].X);
         EXPECT_EQ(A.Y, c[0].Y);
         EXPECT_EQ(B.X, c[3].X);
         EXPECT_EQ(B.Y, c[3].Y);
         // The inner control points lie at one and two thirds of the way: 100 + 60/3 = 120 and 100
         // + 120/3 = 140 in X, 100 + 40/3 = 113.33 in Y. Thirds have no exact double, hence the
         // tolerance.
         EXPECT_NEAR(120, c[1].X, 1e-9);
         EXPECT_NEAR(100 + 40.0 / 3, c[1].Y, 1e-9);
         EXPECT_NEAR(140, c[2].X, 1e-9);
     }},
};

INSTANTIATE_TEST_SUITE_P(DrawItems, CreationTest, ::testing::ValuesIn(creationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using EditorTest = AnnotFixture;

TEST_F(EditorTest, ALineSequenceTakesAPointPerClickUntilTheRightClick)
{
    // The first drag gives two vertices, its press and its release. A later one adds a single
    // vertex where the button is let go, so (200, 120) does not appear in the result, and a click
    // without movement adds its own point.
    editor.SetDrawItem(DrawItemLineSeq);
    Drag({A, B});
    EXPECT_EQ(DrawItemLineSeqPoint, editor.DrawItem()) << "the sequence continues with the next click";
    Drag({{200, 120}, {220, 80}});
    Drag({{250, 60}});
    // Stands for the right click; until it comes the tool stays on DrawItemLineSeqPoint.
    editor.FinishLineSequence();
    EXPECT_EQ(DrawItemSelect, editor.DrawItem());
    auto& sequence = Only<TAiLineSeq>(list);
    EXPECT_EQ((std::vector<TPoint>{A, B, {220, 80}, {250, 60}}), sequence.Vertices);

    TAnnotations reloaded;
    StoreAndReload(list, reloaded);
    EXPECT_EQ(sequence.Vertices, Only<TAiLineSeq>(reloaded).Vertices);
}

TEST_F(EditorTest, APointWithoutALineSequenceAddsNothing)
{
    // The continuing tool is set directly, with no sequence in the list that could take the point.
    editor.SetDrawItem(DrawItemLineSeqPoint);
    Drag({A, B});
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(EditorTest, CtrlKeepsTheToolForTheNextClick)
{
    editor.SetDrawItem(DrawItemRectangle);
    // The second argument of Drag is the Ctrl key. Without it the tool falls back to select after
    // one item, as the creation tests check.
    Drag({A, B}, true);
    EXPECT_EQ(DrawItemRectangle, editor.DrawItem());
    Drag({{10, 10}, {50, 50}}, true);
    EXPECT_EQ(2, list.GetCount());
}

TEST_F(EditorTest, TheToolBoxStyleColoursNewShapes)
{
    editor.SetDrawItem(DrawItemArrow);
    Drag({A, B});
    EXPECT_EQ(0, list.Item(0).LineWidth);
    // The top byte 0xFF is the mark and 0x008000 the colour below it. A colour chosen in ToolStyle
    // arrives without the mark, as the second half shows with 0x0000FF.
    EXPECT_EQ(0xFF008000u, list.Item(0).Color) << "the default colour marked as the state colour";
    list.ClearItems();
    editor.ToolStyle = {false, 3, false, 0x0000FF};
    editor.SetDrawItem(DrawItemEllipse);
    Drag({A, B});
    EXPECT_EQ(3, list.Item(0).LineWidth);
    EXPECT_EQ(0x0000FFu, list.Item(0).Color);
}

TEST_F(EditorTest, ASelectionIsMadeLikeARectangle)
{
    // Press and release become P1 and P2 as for a rectangle; the narrower grab tolerances of a
    // selection are covered by the Selection rows of toleranceCases.
    editor.SetDrawItem(DrawItemSelection);
    Drag({A, B});
    auto& selection = Only<TAiSelection>(list);
    EXPECT_EQ(A, selection.P1);
    EXPECT_EQ(B, selection.P2);
}

TEST_F(EditorTest, DrawItemPickHandsThePointToTheToolBox)
{
    std::vector<TPoint> picked;
    editor.OnPick = [&](const TPoint& p) { picked.push_back(p); };
    editor.SetDrawItem(DrawItemPick);
    // A press alone triggers the callback. The point goes in as a window point and comes out in
    // image coordinates, so A is expected back.
    editor.MousePress(W(A));
    EXPECT_EQ(std::vector<TPoint>{A}, picked);
    EXPECT_EQ(0, list.GetCount());
}

// ---- hit priority and tolerances ----

TEST_F(EditorTest, OfTwoOverlappingItemsAClickSelectsTheOneAddedFirst)
{
    // Both rectangles contain (100, 100), and the second lies wholly within the first. The first
    // still wins, so neither the smaller size nor the later position in the list decides. State 2
    // marks the selected item, 0 an idle one.
    list.AddItem(std::make_unique<TAiRectangle>(&list, 50, 50, 150, 150));
    list.AddItem(std::make_unique<TAiRectangle>(&list, 60, 60, 140, 140));
    editor.MousePress(W({100, 100}));
    EXPECT_EQ(&list.Item(0), editor.Selected());
    EXPECT_EQ(2, list.Item(0).State);
    EXPECT_EQ(0, list.Item(1).State);
    editor.MouseRelease();
}

TEST_F(EditorTest, SelectingFromOutsideMarksOnlyThatItemAndForeignItemsAreNotTaken)
{
    // The rectangles lie 50 pixels apart, so the click can hit just the first.
    list.AddItem(std::make_unique<TAiRectangle>(&list, 50, 50, 150, 150));
    list.AddItem(std::make_unique<TAiRectangle>(&list, 200, 50, 250, 150));
    editor.MousePress(W({100, 100}));
    editor.MouseRelease();
    ASSERT_EQ(&list.Item(0), editor.Selected());
    // The tool box picks the second item: the first loses its mark, a drag moves the second.
    editor.Select(&list.Item(1));
    EXPECT_EQ(&list.Item(1), editor.Selected());
    EXPECT_EQ(0, list.Item(0).State);
    EXPECT_EQ(2, list.Item(1).State);
    // An item of another list is never taken as the selection.
    TAnnotations other;
    other.AddItem(std::make_unique<TAiRectangle>(&other, 0, 0, 10, 10));
    // The refused item also clears the old selection: the second rectangle goes back to state 0
    // instead of staying marked.
    editor.Select(&other.Item(0));
    EXPECT_EQ(nullptr, editor.Selected());
    EXPECT_EQ(0, list.Item(1).State);
    editor.Select(&list.Item(0));
    editor.Select(nullptr);
    EXPECT_EQ(nullptr, editor.Selected());
    EXPECT_EQ(0, list.Item(0).State);
}

// An item, a point to probe it with and the expected outcome. Make receives the list that is to
// own the item. Part counts just when Hit is true.
struct TToleranceCase {
    const char* Name;
    std::function<std::unique_ptr<TAnnotItem>(TAnnotations*)> Make;
    TPoint Probe;
    bool Hit;
    int Part;  // the part a drag then moves; -1 when not checked
};

// The item types keep the grabbed part in their own fields, called Corner in shapes and DragPart
// elsewhere, so the type is found by trying casts in turn. Types outside the chain, such as the
// dots, give -1, the value that also means unchecked in the table.
int DragPartOf(TAnnotItem& Item)
{
    if (auto* i = dynamic_cast<TAiShapeItem*>(&Item)) return i->Corner;
    if (auto* i = dynamic_cast<TAiTwoPointItem*>(&Item)) return i->DragPart;
    if (auto* i = dynamic_cast<TAiLineSeq*>(&Item)) return i->DragPart;
    if (auto* i = dynamic_cast<TAiAngle*>(&Item)) return i->DragPart;
    if (auto* i = dynamic_cast<TAiImplantAngle*>(&Item)) return i->DragPart;
    if (auto* i = dynamic_cast<TAiEndoFile*>(&Item)) return i->DragPart;
    if (auto* i = dynamic_cast<TAiImplant*>(&Item)) return i->DragPart;
    return -1;
}

class ToleranceTest : public AnnotFixture, public ::testing::WithParamInterface<TToleranceCase> {};

// linemindist 7, endomindist 10, slidermindist 20 (the defaults).
TEST_P(ToleranceTest, AProbeGrabsTheItemWithinItsTolerance)
{
    const TToleranceCase& c = GetParam();
    auto item = c.Make(&list);
    // The reference is taken before the move empties the unique_ptr; the item itself stays at the
    // same address when the list takes it over.
    TAnnotItem& ref = *item;
    list.AddItem(std::move(item));
    // Preparing comes first because it works out what the hit test relies on, such as a coloured
    // dot's Bounds, which depend on the zoom.
    AnnotPrepare(ref, Context());
    EXPECT_EQ(c.Hit, AnnotHitTest(ref, c.Probe, Context()));
    if (c.Hit && c.Part >= 0) {
        EXPECT_EQ(c.Part, DragPartOf(ref));
    }
}

// The probe items are horizontal or axis-parallel, so the distance of a probe can be read straight
// from one coordinate. The density line has both ends on one point to test which of them wins.
auto MakeLine = [](TAnnotations* o) { return std::make_unique<TAiLine>(o, 100, 100, 200, 100); };
auto MakeArrow = [](TAnnotations* o) { return std::make_unique<TAiArrow>(o, 100, 100, 200, 100); };
auto MakeDens = [](TAnnotations* o) { return std::make_unique<TAiLineDens>(o, 100, 100, 100, 100); };
auto MakeRect = [](TAnnotations* o) { return std::make_unique<TAiRectangle>(o, 100, 100, 200, 150); };
auto MakeSelection = [](TAnnotations* o) { return std::make_unique<TAiSelection>(o, 100, 100, 200, 150); };
auto MakeSeq = [](TAnnotations* o) {
    auto s = std::make_unique<TAiLineSeq>(o, 100, 100);
    s->AddPoint({200, 100});
    return s;
};
auto MakeAngle = [](TAnnotations* o) { return std::make_unique<TAiAngle>(o, 100, 100); };
auto MakeCDot = [](TAnnotations* o) { return std::make_unique<TAiCDot>(o, "?", 0, TPoint{100, 100}); };

// Pairs of rows sit on either side of a limit. A line end at 100 is hit from 93 (distance 7) and
// missed from 92 (8); arrow ends and rectangle corners reach 14, so 86 hits and 85 misses; a
// sequence segment reaches 10, so 110 hits and 111 misses. For shapes, parts 1 to 4 are the
// corners and 0 is the whole shape. In the sequence part 1 is the second vertex and part 2 its
// segment.
const TToleranceCase toleranceCases[] = {
    {"LineEndAtL", MakeLine, {93, 100}, true, 0},
    {"LineEndBeyondL", MakeLine, {92, 100}, false, -1},
    {"LineSecondEnd", MakeLine, {205, 104}, true, 2},
    {"LineBodyAtL", MakeLine, {150, 107}, true, 1},
    {"LineBodyBeyondL", MakeLine, {150, 108}, false, -1},
    {"ArrowEndAt2L", MakeArrow, {86, 100}, true, 0},
    {"ArrowEndBeyond2L", MakeArrow, {85, 100}, false, -1},
    {"DensityLineEqualEndsSecondWins", MakeDens, {100, 100}, true, 2},
    {"RectangleCornerAt2L", MakeRect, {214, 150}, true, 3},
    {"RectangleCorner1", MakeRect, {100, 100}, true, 1},
    {"RectangleCorner2", MakeRect, {100, 150}, true, 2},
    {"RectangleCorner4", MakeRect, {200, 100}, true, 4},
    {"RectangleInside", MakeRect, {150, 120}, true, 0},
    {"RectangleWithinLOutside", MakeRect, {150, 93}, true, 0},
    {"RectangleBeyondLOutside", MakeRect, {150, 92}, false, -1},
    {"SelectionCornerAtL", MakeSelection, {207, 150}, true, 3},
    {"SelectionCornerBeyondL", MakeSelection, {208, 160}, false, -1},
    {"SelectionNotEnlarged", MakeSelection, {150, 99}, false, -1},
    {"SequenceVertexAt2E", MakeSeq, {200, 120}, true, 1},
    {"SequenceSegmentAtE", MakeSeq, {150, 110}, true, 2},
    {"SequenceBeyondE", MakeSeq, {150, 111}, false, -1},
    {"AngleVertex", MakeAngle, {100, 100}, true, 1},
    {"AngleArm", MakeAngle, {100, 125}, true, 2},
    {"AngleOffTheArms", MakeAngle, {130, 130}, false, -1},
    // Twice the radius (10 window pixels) to each side at 1:1.
    {"ColouredDotAtTheEdge", MakeCDot, {109, 109}, true, -1},
    {"ColouredDotOutside", MakeCDot, {110, 100}, false, -1},
};

INSTANTIATE_TEST_SUITE_P(Items, ToleranceTest, ::testing::ValuesIn(toleranceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, AColouredDotsHitSquareShrinksWithTheZoom)
{
    // The context stores a pointer to the viewport, so the viewport has to outlive it. At zoom 2
    // the reach of 10 window pixels becomes 10 / 2 = 5 image pixels, which puts the edges at 95
    // and 105.
    const TAnnotScaleViewport zoomed(400, 300, 2);
    TAiCDot dot(&list, "?", 0, {100, 100});
    TAnnotEditContext context;
    context.View = &zoomed;
    AnnotPrepare(dot, context);
    EXPECT_EQ((TRect{95, 95, 105, 105}), dot.Bounds) << "10 window pixels are 5 image pixels";
}

TEST_F(EditorTest, ATextsFrameFollowsItsCaptionAndAnEmptyOneKeepsABlanksFrame)
{
    // The widths depend on the installed font, so they are compared with each other and not with
    // fixed numbers. Left and Bottom are exact, because the frame grows away from that corner when
    // the caption changes.
    TAiText text(&list, 100, 100, "?");
    AnnotSetCaption(text, "A much longer caption", Context());
    const int32_t longWidth = text.Bounds.Right - text.Bounds.Left;
    AnnotSetCaption(text, "", Context());
    const int32_t emptyWidth = text.Bounds.Right - text.Bounds.Left;
    EXPECT_GT(longWidth, 3 * emptyWidth);
    EXPECT_GT(emptyWidth, 3) << "one blank and the frame";
    EXPECT_EQ(100, text.Bounds.Left);
    EXPECT_EQ(102, text.Bounds.Bottom) << "the anchor stays";
    EXPECT_LT(text.Bounds.Top, text.Bounds.Bottom);
}

TEST_F(EditorTest, HiddenTomographyLinesCannotBeGrabbed)
{
    TAiPctTomoLine line(&list, 100, 100, 200, 100);
    // A local copy of the context is changed, and the same line is probed at the same point before
    // and after, so the flag alone accounts for the different result.
    TAnnotEditContext context = Context();
    EXPECT_TRUE(AnnotHitTest(line, {150, 100}, context));
    context.HideTomoRulers = true;
    EXPECT_FALSE(AnnotHitTest(line, {150, 100}, context));
}

// ---- dragging ----

TEST_F(EditorTest, DraggingTheMiddleOfALineKeepsItsLengthAndDirection)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 150));
    // The press at (150, 125) is the line's midpoint and the release at (155, 145) lies (5, 20)
    // from it, so both ends shift by that amount: (100, 100) to (105, 120) and (200, 150) to (205,
    // 170). The detour over (160, 130) must leave no trace, and several moves still give one save.
    Drag({{150, 125}, {160, 130}, {155, 145}});
    auto& line = Only<TAiLine>(list);
    EXPECT_EQ((TPoint{105, 120}), line.P1);
    EXPECT_EQ((TPoint{205, 170}), line.P2);
    EXPECT_EQ(1, saves) << "the record is written back when the drag ends";
}

TEST_F(EditorTest, ALockedItemIsSelectedButNotMoved)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    list.Item(0).Locked = true;
    // The press lies on the line's body, and an unlocked line would follow the 100 pixels of this
    // drag. The lock stops the movement but not the selection.
    Drag({{150, 100}, {150, 200}});
    EXPECT_EQ((TPoint{100, 100}), Only<TAiLine>(list).P1);
    EXPECT_EQ(&list.Item(0), editor.Selected());
}

// From decides what is grabbed, a corner or the whole shape, and Expected is the rectangle after
// the release.
struct TClampCase {
    const char* Name;
    TPoint From, To;
    TRect Expected;
};

class ClampTest : public AnnotFixture, public ::testing::WithParamInterface<TClampCase> {};

// The image is 400 x 300; the rectangle spans (100, 100) - (200, 150).
TEST_P(ClampTest, ARectangleStaysInsideTheImagePerAxis)
{
    const TClampCase& c = GetParam();
    list.AddItem(std::make_unique<TAiRectangle>(&list, 100, 100, 200, 150));
    Drag({c.From, c.To});
    EXPECT_EQ(c.Expected, list.Item(0).Bounds);
}

// An axis whose new position would leave the image keeps its old value and is not cut off at the
// edge, while the other axis still moves. Dragging a corner to (420, 170) leaves X at 200 and sets
// Y to 170. Moving the whole shape by (-130, 20) would put its left side at -30, so X stays at 100
// to 200 and Y becomes 120 to 170. The edges 400 and 300 themselves are allowed.
const TClampCase clampCases[] = {
    {"CornerBeyondTheRightEdge", {200, 150}, {420, 170}, {100, 100, 200, 170}},
    {"CornerBeyondTheTop", {200, 150}, {250, 320}, {100, 100, 250, 150}},
    {"CornerBeyondBoth", {200, 150}, {420, 320}, {100, 100, 200, 150}},
    {"CornerToTheEdge", {200, 150}, {400, 300}, {100, 100, 400, 300}},
    {"WholeShapePartlyOutLeft", {150, 120}, {20, 140}, {100, 120, 200, 170}},
    {"WholeShapePartlyOutBelow", {150, 120}, {180, 10}, {130, 100, 230, 150}},
    {"WholeShapeInside", {150, 120}, {160, 130}, {110, 110, 210, 160}},
    {"FirstCornerOutsideOnX", {100, 100}, {-5, 50}, {100, 50, 200, 150}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ClampTest, ::testing::ValuesIn(clampCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, DraggingAColouredDotMovesItsCentreWithTheGrabOffset)
{
    list.AddItem(std::make_unique<TAiCDot>(&list, "?", 0, TPoint{100, 100}));
    AnnotPrepare(list.Item(0), Context());
    // The press is (3, -2) off the centre. That offset is kept, so the release at (153, 128) puts
    // the centre at (150, 130) and the dot does not jump to the mouse.
    Drag({{103, 98}, {153, 128}});
    EXPECT_EQ((TPoint{150, 130}), Only<TAiCDot>(list).Centre);
}

TEST_F(EditorTest, AnEndodonticFileSliderDraggedBeyondTheEndMeasuresANegativeRemainder)
{
    list.AddItem(std::make_unique<TAiEndoFile>(
        &list, std::make_unique<TBezCurve>(TBezCurve::CreateInRect(3, {100, 100, 350, 100}))));
    auto& file = Only<TAiEndoFile>(list);
    // The file is built in memory and not loaded, so AfterLoad is called by hand before the
    // slider's ends are read.
    file.AfterLoad();
    const TPoint slider{(file.SliderA.X + file.SliderB.X) / 2, (file.SliderA.Y + file.SliderB.Y) / 2};
    // The curve runs from X 100 to 350, so the last point at 390 lies past its end but still
    // inside the 400-pixel image. A position above 1 means beyond the end, and the remaining
    // length then turns negative.
    Drag({slider, {slider.X + 30, slider.Y}, {390, 100}});
    EXPECT_GT(file.SliderPos, 1);
    file.UpdateLength();
    EXPECT_LT(file.Remaining, 0);
    EXPECT_EQ(0, file.DragPart) << "the slider drag has ended";
}

TEST_F(EditorTest, AltMovesTheWholeFile)
{
    list.AddItem(std::make_unique<TAiEndoFile>(
        &list, std::make_unique<TBezCurve>(TBezCurve::CreateInRect(3, {100, 100, 300, 100}))));
    auto& file = Only<TAiEndoFile>(list);
    file.AfterLoad();
    // The last argument of Drag is the Alt key. The press is on the last control point, yet the
    // first one moves by the same 50 pixels in Y, which shows that the whole curve is shifted and
    // not just its end.
    Drag({{300, 100}, {300, 150}}, false, true);
    EXPECT_EQ(100, file.Curve->ControlPoints[0].X);
    EXPECT_EQ(150, file.Curve->ControlPoints[0].Y);
    EXPECT_EQ(150, file.Curve->ControlPoints[3].Y);
}

TEST_F(EditorTest, RotatingAnImplantKeepsItsCentreAndReportsTheAngle)
{
    std::vector<double> angles;
    editor.OnImplantAngle = [&](double a) { angles.push_back(a); };
    list.AddItem(std::make_unique<TAiImplant>(&list, 200, 150, std::make_unique<TImplantItem>(1), 0));
    auto& implant = Only<TAiImplant>(list);
    // The axis ends are worked out here, and the drag below has to start exactly on AxisA.
    AnnotPrepare(implant, Context());
    // 8 mm at 50 micrometres per pixel: the axis ends lie 80 pixels either side of the centre.
    EXPECT_NEAR(120, implant.AxisA.X, 1e-9);
    EXPECT_NEAR(280, implant.AxisB.X, 1e-9);
    // Seen from the centre (200, 150) the grabbed end goes from (-80, 0) to (0, -80), a quarter
    // turn at an unchanged distance of 80 pixels. The callback reports the new angle once for the
    // drag.
    Drag({{120, 150}, {200, 70}});
    EXPECT_EQ((TDPoint{200, 150}), implant.Centre);
    EXPECT_NEAR(90, implant.Angle, 1e-9);
    EXPECT_NEAR(200, implant.AxisA.X, 1e-9);
    EXPECT_NEAR(70, implant.AxisA.Y, 1e-9);
    ASSERT_EQ(1u, angles.size());
    EXPECT_NEAR(90, angles[0], 1e-9);
}

TEST_F(EditorTest, TheImplantAngleStaysInsideTheImage)
{
    list.AddItem(std::make_unique<TAiImplantAngle>(&list, 300, 200));
    auto& angle = Only<TAiImplantAngle>(list);
    // Point A starts 50 pixels from the origin of the item in both directions, at (350, 250), and
    // is moved by (45, 49). That brings it within 5 and 1 pixels of the edges of the 400 x 300
    // image, where the bounds must still fit.
    Drag({{350, 250}, {395, 299}}, false, true);
    EXPECT_LE(angle.Bounds.Right, 400);
    EXPECT_LE(angle.Bounds.Bottom, 300);
    EXPECT_EQ((TPoint{395, 299}), angle.A);
}

// ---- hovering ----

TEST_F(EditorTest, TheItemUnderTheMouseIsHighlightedUntilTheMouseLeaves)
{
    // The first move is 2 pixels off the line, inside its tolerance of 7, and the second is 60
    // pixels off. State 1 marks the item under the mouse, and MouseMove returns whether there is
    // one when no button is held.
    int repaints = 0;
    editor.OnRepaint = [&] { ++repaints; };
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    EXPECT_TRUE(editor.MouseMove(W({150, 102}), false));
    EXPECT_EQ(1, list.Item(0).State);
    EXPECT_EQ(&list.Item(0), editor.Hot());
    EXPECT_EQ(1, repaints);
    EXPECT_FALSE(editor.MouseMove(W({150, 160}), false));
    EXPECT_EQ(0, list.Item(0).State);
    EXPECT_EQ(nullptr, editor.Hot());
}

TEST_F(EditorTest, ASelectedItemStaysActiveWhenTheMouseLeaves)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    // Leaving an item takes away the hover state 1 but must not reset the selected state 2.
    editor.MousePress(W({150, 100}));
    editor.MouseRelease();
    editor.MouseMove(W({150, 160}), false);
    EXPECT_EQ(2, list.Item(0).State);
}

// ---- deleting and the label letters ----

TEST_F(EditorTest, DeletingTheFirstMeasuringItemRenamesTheLaterOnes)
{
    // Letters follow the order of the measuring items in the list. The dot at index 1 takes none,
    // so the angle at index 2 is B and the last density line C.
    list.AddItem(std::make_unique<TAiLineDens>(&list, 10, 10, 60, 10));
    list.AddItem(std::make_unique<TAiDot>(&list, 200, 200));
    list.AddItem(std::make_unique<TAiAngle>(&list, 100, 100));
    list.AddItem(std::make_unique<TAiLineDens>(&list, 10, 250, 60, 250));
    EXPECT_EQ('B', list.Item(2).NextLabelChar());
    EXPECT_EQ('C', list.Item(3).NextLabelChar());

    editor.SetDrawItem(DrawItemDelete);
    // The press lies on the first density line. Once it is gone the other items move down one
    // index and their letters are counted anew, so the angle, now at index 1, becomes A.
    editor.MousePress(W({30, 10}));
    editor.MouseRelease();
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ('A', list.Item(1).NextLabelChar()) << "the angle";
    EXPECT_EQ('B', list.Item(2).NextLabelChar()) << "the second density line";
    EXPECT_EQ(nullptr, editor.Selected());
    EXPECT_EQ(1, saves);
}

TEST_F(EditorTest, DeletingSparesLockedItemsAndEmptySpotsUnlessCtrlIsHeld)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 200, 200, 200));
    list.Item(0).Locked = true;
    editor.SetDrawItem(DrawItemDelete);
    // This press is on the locked line; the spot (300, 20) used afterwards is far outside the
    // tolerance of both lines. The tool stays on delete between the presses.
    editor.MousePress(W({150, 100}));
    editor.MouseRelease();
    EXPECT_EQ(2, list.GetCount()) << "a locked item stays";
    editor.MousePress(W({300, 20}));
    editor.MouseRelease();
    EXPECT_EQ(2, list.GetCount()) << "nothing under the mouse";
    editor.MousePress(W({300, 20}), true);
    editor.MouseRelease();
    EXPECT_EQ(0, list.GetCount()) << "Ctrl deletes all, locked or not";
}

// ---- the ruler ----

TEST_F(EditorTest, TheRulerFollowsTheMouseAndCtrlOrShiftChangeIt)
{
    // Centre, length in millimetres and angle in degrees. The ends may lie outside the image: 150
    // - 200 gives -50, and the ruler is not clipped.
    editor.CreateRuler(W({200, 150}), 20, 0);
    EXPECT_EQ(DrawItemRuler, editor.DrawItem());
    TAiRuler* ruler = editor.Ruler();
    ASSERT_NE(nullptr, ruler);
    EXPECT_EQ(0, list.GetCount()) << "kept apart from the list";
    // 20 mm at 50 micrometres per pixel: 400 pixels, pointing up.
    EXPECT_EQ((TPoint{200, 350}), ruler->EndA);
    EXPECT_EQ((TPoint{200, -50}), ruler->EndB);

    // Ctrl is held: Y goes from 150 to 180, and 30 / 3 = 10 mm are added to the 20.
    editor.MouseMove(W({200, 180}), true, true);
    EXPECT_DOUBLE_EQ(30, ruler->LengthMm) << "1 mm per 3 pixels up";
    editor.MouseMove(W({200, 120}), true, true);
    EXPECT_DOUBLE_EQ(10, ruler->LengthMm) << "never below 10 mm";
    // Shift is held here: X goes from 200 to 220, and 20 / 2 gives 10 degrees. The length stays as
    // it was and the centre still follows the mouse.
    editor.MouseMove(W({220, 120}), true, false, false, true);
    EXPECT_DOUBLE_EQ(10, ruler->AngleDeg) << "1 degree per 2 pixels to the right";
    EXPECT_EQ((TPoint{220, 120}), ruler->Centre);
    editor.MouseRelease();
    EXPECT_EQ(0, saves) << "the ruler is not part of the record";
    editor.RemoveRuler();
    EXPECT_EQ(nullptr, editor.Ruler());
}

TEST_F(EditorTest, ItemsTakenOutOfTheListMeanwhileAreForgotten)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    editor.MousePress(W({150, 100}));
    // Clearing destroys the item that the editor has selected and is dragging, so the editor must
    // find out that it is gone before using its pointer. The next move then ends the drag, and the
    // release has nothing to save.
    list.ClearItems();  // the record was reloaded while the button was held
    EXPECT_FALSE(editor.MouseMove(W({150, 120}), true));
    EXPECT_EQ(nullptr, editor.Selected());
    EXPECT_FALSE(editor.Dragging());
    editor.MouseRelease();
    EXPECT_EQ(0, saves);
}

TEST_F(EditorTest, BlinkingLightsOnlyTheDots)
{
    list.AddItem(std::make_unique<TAiDot>(&list, 10, 10));
    list.AddItem(std::make_unique<TAiCDot>(&list, "?", 0, TPoint{50, 50}));
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    // Blinking uses state 1, the same as hovering; switching it off sets the dots back to 0, and
    // the line is left alone throughout.
    editor.BlinkAnnotations(true);
    EXPECT_EQ(1, list.Item(0).State);
    EXPECT_EQ(1, list.Item(1).State);
    EXPECT_EQ(0, list.Item(2).State);
    editor.BlinkAnnotations(false);
    EXPECT_EQ(0, list.Item(1).State);
}

TEST_F(EditorTest, ADoubleClickSelectsTheItemAtThePressWithoutMovingIt)
{
    list.AddItem(std::make_unique<TAiLine>(&list, 100, 100, 200, 100));
    editor.MousePress(W({150, 100}));
    editor.MouseRelease();
    // DoubleClick takes no point and works with the position of the last press. The move that
    // follows reports the button as held, yet the line stays put because no drag is under way.
    editor.DoubleClick();
    EXPECT_FALSE(editor.Dragging());
    EXPECT_EQ(&list.Item(0), editor.Selected());
    editor.MouseMove(W({150, 200}), true);
    EXPECT_EQ((TPoint{100, 100}), Only<TAiLine>(list).P1);
}

}  // namespace
}  // namespace orbenta::annot_test
