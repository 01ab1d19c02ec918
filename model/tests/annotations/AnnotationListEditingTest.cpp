// Adding, hit testing, reordering and deleting the annotation objects of a container, with their
// records kept in step.
#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "model/annotations/AnnotationValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::pv {
namespace {

using testing_support::MessageOf;

// Binds the container to an empty record list, so objects and records both start at zero and can
// grow in step.
std::unique_ptr<TAnnotations> Empty()
{
    auto annotations = TAnnotations::Create();
    annotations->SetValues(PvFactory().CreateValues("annotations").get(), false);
    return annotations;
}

// The first points of the records in order.
std::vector<TPoint> RecordPoints(const TAnnotations& annotations)
{
    // Reads the stored records rather than the objects, so a test can tell whether a change
    // reached both. An item that is no nested list gives a null pointer and is skipped.
    std::vector<TPoint> points;
    for (int32_t i = 0; i < annotations.Values()->GetCount(); ++i) {
        IntfPtr<IPersistentValues> record = Supports<IPersistentValues>(annotations.Values()->GetItem(i));
        if (record) points.push_back(record->GetPoint(AO_BASE_PT1));
    }
    return points;
}

TEST(AnnotationListEditing, NewAnnotationsHaveTheirKindsDefaultsAndARecordEach)
{
    auto annotations = Empty();
    const TPoint p{12, 34};
    // A cast to a reference throws if the object is of another class, so the cast itself checks
    // which class the kind produced.
    auto& line = dynamic_cast<TAoLine&>(annotations->AddAnnotation(AoKindLine, p));
    EXPECT_EQ(line.Color, 0x008000);
    // Both ends start on the given point, so a new line has no length until its end is moved.
    EXPECT_EQ(line.Points, (std::vector<TPoint>{p, p}));
    EXPECT_FALSE(line.BeginArrow);
    EXPECT_TRUE(line.EndArrow);
    EXPECT_EQ(line.Handles.GetHandle(1)->HandleKind, AoHandleLineEnd);
    EXPECT_EQ(annotations->Count(), 1);
    EXPECT_EQ(annotations->RecordCount(), 1);

    auto& text = dynamic_cast<TAoText&>(annotations->AddAnnotation(AoKindText, p));
    EXPECT_EQ(text.Text, "Text");
    EXPECT_EQ(text.TextColor, 0xFFFFFF);
    auto& rectangle = dynamic_cast<TAoRectangle&>(annotations->AddAnnotation(AoKindRectangle, p));
    EXPECT_TRUE(rectangle.Filled);
    EXPECT_EQ(rectangle.FillColor, 0x00FF00);
    EXPECT_EQ(rectangle.Text, "Rectangle");
    EXPECT_EQ(rectangle.Handles.GetHandle(1)->HandleKind, AoHandleCorner);
    auto& ellipse = dynamic_cast<TAoEllipse&>(annotations->AddAnnotation(AoKindEllipse, p));
    EXPECT_EQ(ellipse.FillColor, 0x0000FF);
    EXPECT_EQ(ellipse.Text, "Ellipse");
    // A sequence starts with one point, where a line starts with two.
    EXPECT_EQ(annotations->AddAnnotation(AoKindLineSequence, p).Points.size(), 1u);
    EXPECT_EQ(annotations->AddAnnotation(AoKindIndicator, p).Kind, AoKindIndicator);

    // The records rebuild the same objects.
    auto reread = TAnnotations::Create();
    reread->SetValues(annotations->Values().get(), false);
    ASSERT_EQ(reread->Count(), 6);
    EXPECT_EQ(dynamic_cast<TAoEllipse&>(reread->GetObject(3)).Text, "Ellipse");
    EXPECT_TRUE(dynamic_cast<TAoLine&>(reread->GetObject(0)).EndArrow);
}

TEST(AnnotationListEditing, AddRefusesUnknownKindsAndListsOutOfStep)
{
    // Declared before the container so that it outlives it; it is in place when SetValues meets
    // the unknown kind.
    TCoreTestDouble core;
    auto annotations = Empty();
    // The refusal must come before anything is added: neither an object nor a record may remain.
    EXPECT_EQ(MessageOf<Exception>([&] { annotations->AddAnnotation(3, {1, 1}); }), "Invalid annotation object kind");
    EXPECT_EQ(annotations->Count(), 0);
    EXPECT_EQ(annotations->RecordCount(), 0);

    // A record of an unknown kind gets no object: nothing may be added until the records agree.
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("annotations");
    // One record and no object: from here on even a valid kind is refused, and the counts stay at
    // 1 and 0.
    list->AddValuesItem()->SetInteger(AO_BASE_KIND, 99);
    annotations->SetValues(list.get(), false);
    EXPECT_EQ(MessageOf<Exception>([&] { annotations->AddAnnotation(AoKindLine, {1, 1}); }),
              "TAnnotations.AddAnnotation: list count mismatch.");
    EXPECT_EQ(annotations->RecordCount(), 1);
    EXPECT_EQ(annotations->Count(), 0);
}

TEST(AnnotationListEditing, HitTestsGoTopmostFirst)
{
    auto annotations = Empty();
    TAoBase& a = annotations->AddAnnotation(AoKindIndicator, {10, 10});
    TAoBase& b = annotations->AddAnnotation(AoKindIndicator, {10, 10});
    // Matches both indicators, so the result depends on the search order alone: b was added later
    // and lies on top.
    const auto at10 = [](TAoBase& o) { return o.Points[0] == TPoint{10, 10}; };
    TAoBase* item = nullptr;
    // With 1 the object hit becomes Selected; with 2, below, it becomes Hot and the selection
    // stays.
    EXPECT_TRUE(annotations->HitTest(1, item, at10));
    EXPECT_EQ(item, &b);
    EXPECT_EQ(annotations->Selected, &b);
    EXPECT_TRUE(annotations->HitTest(2, item, at10));
    EXPECT_EQ(annotations->Hot, &b);
    // A miss clears Hot and keeps the selection.
    EXPECT_FALSE(annotations->HitTest(2, item, [](TAoBase&) { return false; }));
    EXPECT_EQ(annotations->Hot, nullptr);
    EXPECT_EQ(annotations->Selected, &b);
    // The test function accepts only a, so the search has to go on past b. With 0 the object is
    // still returned, but the selection is dropped, which leaves ClearSelection nothing to clear.
    EXPECT_TRUE(annotations->HitTest(0, item, [&](TAoBase& o) { return &o == &a; }));
    EXPECT_EQ(item, &a);
    EXPECT_EQ(annotations->Selected, nullptr);
    EXPECT_FALSE(annotations->ClearSelection());
}

TEST(AnnotationListEditing, TheSelectionComesToTheTopWithItsRecord)
{
    auto annotations = Empty();
    TAoBase& a = annotations->AddAnnotation(AoKindIndicator, {1, 1});
    TAoBase& b = annotations->AddAnnotation(AoKindIndicator, {2, 2});
    TAoBase& c = annotations->AddAnnotation(AoKindIndicator, {3, 3});
    annotations->Selected = &a;
    // The selected object changes places with the last one; the others do not move up. So a, b, c
    // becomes c, b, a, where a shift would give b, c, a. The records must follow the same
    // exchange.
    annotations->BringSelectedToTop();
    EXPECT_EQ(&annotations->GetObject(0), &c);
    EXPECT_EQ(&annotations->GetObject(1), &b);
    EXPECT_EQ(&annotations->GetObject(2), &a);
    EXPECT_EQ(RecordPoints(*annotations), (std::vector<TPoint>{{3, 3}, {2, 2}, {1, 1}}));

    // A moved object is written back: the records keep the move.
    a.Points[0] = {7, 8};
    // Writes to the record at the selection's present place, index 2, and not to the place where
    // the object was added.
    annotations->StoreSelected();
    EXPECT_EQ(RecordPoints(*annotations), (std::vector<TPoint>{{3, 3}, {2, 2}, {7, 8}}));
}

TEST(AnnotationListEditing, DeleteRemovesObjectAndRecordAndForgetsHotToo)
{
    auto annotations = Empty();
    annotations->AddAnnotation(AoKindIndicator, {1, 1});
    TAoBase& b = annotations->AddAnnotation(AoKindIndicator, {2, 2});
    annotations->AddAnnotation(AoKindIndicator, {3, 3});
    annotations->Selected = &b;
    annotations->Hot = &b;
    // The reference b must not be used after this call. Both pointers have to be cleared, as Hot
    // named the same object.
    annotations->DeleteSelected();
    EXPECT_EQ(annotations->Selected, nullptr);
    EXPECT_EQ(annotations->Hot, nullptr);
    EXPECT_EQ(annotations->Count(), 2);
    EXPECT_EQ(RecordPoints(*annotations), (std::vector<TPoint>{{1, 1}, {3, 3}}));
    // Rebuilding from the values forgets the selection.
    annotations->Selected = &annotations->GetObject(0);
    // Holds a reference of its own to the list while the container is handed the list it already
    // has.
    const IntfPtr<IPersistentValues> same = annotations->Values();
    annotations->SetValues(same.get(), false);
    EXPECT_EQ(annotations->Selected, nullptr);
}

}  // namespace
}  // namespace orbenta::pv
