// Annotations drawn with the mouse on an image record, stored with the record in a real embedded
// Firebird database and read back.
#include <gtest/gtest.h>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/tests/AnnotTestSupport.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

using annot_test::ValuesOf;

// Draws annotations through a TAnnotEditor as mouse strokes, inserts the image record through the
// Firebird connection, selects it into a second record and compares the two lists item by item.
// SetUp adds the clinic and patient rows first, then opens the connection that the test uses for
// both insert and select.
class AnnotDatabaseTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        orbenta::testing::TestApp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        fb = &Open();
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
};

TEST_F(AnnotDatabaseTest, EveryDrawnItemComesBackFromTheDatabaseAsDrawn)
{
    // Patient "5" and clinic 1 are the rows inserted in SetUp; the select further down asks for
    // the same pair.
    TDbImage2D image(GlobalLangManager.get());
    image.PhotoData().SetPatientId("5");
    image.PhotoData().SetClinicId(1);
    TAnnotations& list = image.GetAnnotations();
    list.Calibration = {50, 50};
    const TAnnotScaleViewport view(400, 300);
    TAnnotEditor editor(list, view);
    // Paths are in annotation coordinates and pass through the view that the editor also holds.
    // The first point is the press and the others are moves, so a path of one point, as for the
    // text, is a press and release without a move.
    const auto drag = [&](uint8_t item, std::vector<TPoint> path) {
        editor.SetDrawItem(item);
        editor.MousePress(view.AnnotToScreen(path.front()));
        for (size_t i = 1; i < path.size(); ++i) editor.MouseMove(view.AnnotToScreen(path[i]), true);
        editor.MouseRelease();
    };
    drag(DrawItemLine, {{10, 10}, {110, 10}});
    drag(DrawItemArrow, {{20, 200}, {60, 250}});
    drag(DrawItemLineDens, {{30, 30}, {90, 70}});
    drag(DrawItemTomoLine, {{50, 150}, {300, 160}});
    drag(DrawItemRectangle, {{100, 100}, {180, 160}});
    drag(DrawItemEllipse, {{200, 100}, {260, 130}});
    drag(DrawItemDot, {{300, 250}, {310, 260}});
    drag(DrawItemCDot, {{320, 20}, {330, 40}});
    drag(DrawItemText, {{340, 280}});
    drag(DrawItemAngle, {{150, 200}, {140, 210}});
    drag(DrawItemImplantAngle, {{250, 180}, {240, 170}});
    drag(DrawItemImplant, {{200, 150}, {210, 140}});
    drag(DrawItemEndoFile, {{40, 120}, {90, 160}});
    // The sequence stays open after this stroke: the next one adds {390, 150} to it instead of
    // making a new item. So 15 strokes give 14 items, and the sequence is the last, at index 13.
    drag(DrawItemLineSeq, {{350, 100}, {370, 130}});
    drag(DrawItemLineSeqPoint, {{390, 150}});
    editor.FinishLineSequence();
    ASSERT_EQ(14, list.GetCount());

    std::string id, guid;
    int32_t number = 0;
    fb->InsertImage2D(image, false, 0, id, guid, number);
    TDbImage2D read(GlobalLangManager.get());
    fb->SelectImage2D(1, "5", id, read, rmFullRecord);
    TAnnotations& stored = read.GetAnnotations();
    // Both lists get the same calibration, so a difference found below comes from the items
    // themselves.
    stored.Calibration = list.Calibration;
    // Fatal on a mismatch, because the loop indexes both lists by the count of the drawn one.
    ASSERT_EQ(list.GetCount(), stored.GetCount());
    TAnnotEditContext context;
    context.View = &view;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(::testing::Message() << "item " << i << " of kind " << list.Item(i).GetKind());
        for (TAnnotations* l : {&list, &stored}) {
            // Drawn and stored items go through the same preparation with one context before their
            // values are compared; endo files also have their length updated on both sides.
            AnnotPrepare(l->Item(i), context);
            if (auto* file = dynamic_cast<TAiEndoFile*>(&l->Item(i))) file->UpdateLength();
        }
        EXPECT_EQ(ValuesOf(list.Item(i)), ValuesOf(stored.Item(i)));
    }
    EXPECT_EQ((std::vector<TPoint>{{350, 100}, {370, 130}, {390, 150}}),
              dynamic_cast<TAiLineSeq&>(stored.Item(13)).Vertices);
}

}  // namespace
}  // namespace orbenta::fbtest
