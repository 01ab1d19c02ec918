/*
 * Checks the way between annotation objects and their stored records in both directions. SetValues
 * walks a container's list, picks a class by the kind in each nested record and lets the object
 * load itself; SaveToValues writes an object back as named values in a fixed order. The tests
 * compare names, order and contents, and then what loading must rebuild beyond the stored values,
 * namely points and handles. Unknown kinds are reported through the core test double, which
 * therefore has to exist before the list is loaded.
 */
#include "model/annotations/AnnotationValues.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"

namespace orbenta::pv {
namespace {

// A container list with one object per kind, in this order.
IntfPtr<IPersistentValues> ListOfKinds(std::initializer_list<int32_t> kinds)
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("annotations");
    list->SetInteger("Version", 5);  // a member that is no nested list is passed over
    for (const int32_t kind : kinds) {
        // The nested list is already part of the container when it is returned, so it is filled in
        // place.
        IntfPtr<IPersistentValues> object = list->AddValuesItem();
        object->SetInteger(AO_BASE_KIND, kind);
        object->SetPoint(AO_BASE_PT1, {kind, 2 * kind});
    }
    return list;
}

TEST(AnnotationValuesTest, RebuildsTheObjectsInOrderAndReportsUnknownKinds)
{
    TCoreTestDouble core;
    auto annotations = TAnnotations::Create();
    // 0x10B: only the low 8 bits select the class.
    annotations->SetValues(ListOfKinds({1, 2, 11, 12, 14, 15, 3, 0x10B}).get(), false);
    // Eight records give seven objects: kind 3 is left out and 0x10B & 0xFF = 0x0B = 11 comes
    // last. Kind keeps the reduced number, not the stored one.
    const std::vector<uint8_t> kinds = {1, 2, 11, 12, 14, 15, 11};
    ASSERT_EQ(static_cast<int32_t>(kinds.size()), annotations->Count());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], annotations->GetObject(int32_t(i)).Kind) << i;
    EXPECT_NE(nullptr, dynamic_cast<TAoRectangle*>(&annotations->GetObject(4)));
    EXPECT_NE(nullptr, dynamic_cast<TAoEllipse*>(&annotations->GetObject(5)));
    // One report in all: neither the Version member nor 0x10B counts as an unknown kind.
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("Invalid Annotation Object type: 3", core.LogsAt(3)[0]);

    annotations->ReleaseValues();
    EXPECT_EQ(0, annotations->Count());
}

TEST(AnnotationValuesTest, ObjectsWriteTheirValuesInTheirOrder)
{
    struct TCase {
        std::unique_ptr<TAoBase> object;
        std::vector<std::string> names;
    };
    auto line = std::make_unique<TAoLine>();
    // InitPoint1 sets the colour and first point, InitPoint2 adds the second point and the kind of
    // its handle.
    line->InitPoint1(0x00FF00, {1, 2});
    line->InitPoint2({30, 40}, AoHandleLineEnd);
    line->SetArrows(true, false);
    auto text = std::make_unique<TAoText>();
    text->InitPoint1(1, {5, 6});
    // The styles 31 must be cut to 15 before they are written. Loading keeps the low four bits, so
    // a stored 31 would come back as 15 and the two saves below would differ.
    text->SetTextProps("hello", 0xFF, 31, 14, "Sans");
    auto rectangle = std::make_unique<TAoRectangle>();
    rectangle->InitPoint1(2, {1, 1});
    rectangle->InitPoint2({9, 9}, AoHandleCorner);
    rectangle->SetFillProps(true, 0xC8C8C8, 1, 10, "Serif", 3, "label", true);
    // Filled by push_back with moved objects, because an initializer list would have to copy the
    // unique_ptr members.
    std::vector<TCase> cases;
    cases.push_back({std::move(line),
                     {AO_BASE_KIND, AO_BASE_PT1, AO_BASE_COLOR, AO_2COORD_PT2, AO_LINE_BEGINARROW, AO_LINE_ENDARROW}});
    cases.push_back({std::move(text),
                     {AO_BASE_KIND, AO_BASE_PT1, AO_BASE_COLOR, AO_TEXT_FONTNAME, AO_TEXT_FONTSIZE, AO_TEXT_FONTSTYLES,
                      AO_TEXT_TEXT, AO_TEXT_COLOR}});
    cases.push_back({std::move(rectangle),
                     {AO_BASE_KIND, AO_BASE_PT1, AO_BASE_COLOR, AO_2COORD_PT2, AO_FILLED_COLOR, AO_FILLED_FILLED,
                      AO_FILLED_SYMMETRIC, AO_TEXT_TEXT, AO_TEXT_COLOR, AO_TEXT_FONTNAME, AO_TEXT_FONTSIZE,
                      AO_TEXT_FONTSTYLES}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.object->Kind));
        IntfPtr<IPersistentValues> values = c.object->SaveToValues();
        // The count is checked first, so the loops below stay inside the list and an extra value
        // is noticed too.
        ASSERT_EQ(static_cast<int32_t>(c.names.size()), values->GetCount());
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(c.names[i], values->GetItem(int32_t(i))->GetName());

        // Read back into a fresh object of the kind: the same values again.
        std::unique_ptr<TAoBase> copy = CreateAnnotationObject(c.object->Kind);
        copy->LoadFromValues(*values);
        EXPECT_EQ(c.object->Points, copy->Points);
        EXPECT_EQ(c.object->Color, copy->Color);
        // Saving the copy and comparing the values as text covers the fields that are not compared
        // one by one, such as arrows, fonts and fill.
        IntfPtr<IPersistentValues> again = copy->SaveToValues();
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(values->GetItem(int32_t(i))->GetAsString(), again->GetItem(int32_t(i))->GetAsString());
    }
}

TEST(AnnotationValuesTest, LoadedObjectsRebuildPointsAndHandles)
{
    TAoText text;
    text.InitPoint1(0, {3, 4});
    text.SetTextProps("t", 0, 0, 12, "");
    IntfPtr<IPersistentValues> values = text.SaveToValues();
    // Puts 31 straight into the record, past SetTextProps, so the limit in loading is tested by
    // itself: 31 & 15 = 15.
    values->SetInteger(AO_TEXT_FONTSTYLES, 31);
    TAoText loaded;
    loaded.LoadFromValues(*values);
    EXPECT_EQ(15, loaded.FontStyles);
    ASSERT_EQ(1, loaded.Handles.Count());
    EXPECT_EQ(AoHandlePoint, loaded.Handles.GetHandle(0)->HandleKind);
    EXPECT_EQ((TPoint{3, 4}), loaded.Handles.GetHandle(0)->Point);

    TAoLineSequence sequence;
    sequence.InitPoint1(0, {1, 1});
    sequence.Points.push_back({5, 5});
    sequence.Points.push_back({9, 1});
    TAoLineSequence sequenceBack;
    // Just the first point is stored for a sequence, so three points come back as one.
    sequenceBack.LoadFromValues(*sequence.SaveToValues());
    EXPECT_EQ((std::vector<TPoint>{TPoint{1, 1}}), sequenceBack.Points);

    TAoLine line;
    line.InitPoint1(0, {0, 0});
    line.InitPoint2({10, 0}, AoHandleLineEnd);
    TAoLine lineBack;
    lineBack.LoadFromValues(*line.SaveToValues());
    ASSERT_EQ(2, lineBack.Handles.Count());
    TAoHandle* end = lineBack.Handles.GetHandle(1);
    EXPECT_EQ(AoHandleLineEnd, end->HandleKind);
    // Link must lead to the first handle of the loaded line, not to one of the line that was
    // saved.
    EXPECT_EQ(lineBack.Handles.GetHandle(0), end->Link);
    EXPECT_EQ(1, end->PointIndex);

    TAoEllipse ellipse;
    IntfPtr<IPersistentValues> bare = PvFactory().CreateValues("");
    // With no stored values the object still gets its two points, both at the origin, and the
    // corner handle that belongs to the second.
    ellipse.LoadFromValues(*bare);
    EXPECT_EQ((std::vector<TPoint>{TPoint{}, TPoint{}}), ellipse.Points);
    EXPECT_EQ(AoHandleCorner, ellipse.Handles.GetHandle(1)->HandleKind);
    EXPECT_FALSE(ellipse.Filled);
    EXPECT_EQ("", ellipse.FontName);
}

}  // namespace
}  // namespace orbenta::pv
