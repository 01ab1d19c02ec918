// Shared by the annotation editing tests: a list measuring at 50 micrometres per pixel, shown
// 1:1 in a window of the image's size, and the stored form round trip of the field records.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "model/annotations/AnnotItem.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/annotations/ui/AnnotViewport.h"
#include "model/fields/FldObjects.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::annot_test {

// Every value GetVal gives, in index order.
inline std::vector<TAnnotValue> ValuesOf(TAnnotItem& Item)
{
    std::vector<TAnnotValue> values;
    for (int32_t i = 0; i < 64; ++i) {
        TAnnotValue value;
        try {
            Item.GetVal(i, value);
        } catch (const Exception&) {
            break;
        }
        values.push_back(value);
    }
    return values;
}

// The list written as its "MEASDATA" record and read back into Into.
inline void StoreAndReload(TAnnotations& List, TAnnotations& Into)
{
    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WriteAnnotationsRecord(List);
    const std::vector<uint8_t> bytes = testing_support::BytesOf(memory);
    TObFldObjects reader(testing_support::StreamOf(bytes), nullptr, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    const int64_t end = reader.ReadFieldHeader(header);
    ASSERT_TRUE(reader.ReadAnnotationList(end, Into));
}

class AnnotFixture : public ::testing::Test {
protected:
    AnnotFixture()
    {
        orbenta::testing::TestApp();  // text items are measured with the platform's fonts
        list.Calibration = {50, 50};
        editor.OnSave = [this] { ++saves; };
    }
    // The window point of an annotation point.
    TPoint W(const TPoint& P) const { return view.AnnotToScreen(P); }
    // Press at the first point, move with the button held through the others, release.
    void Drag(const std::vector<TPoint>& Path, bool Ctrl = false, bool Alt = false, bool Shift = false)
    {
        editor.MousePress(W(Path.front()), Ctrl, Alt, Shift);
        for (size_t i = 1; i < Path.size(); ++i) editor.MouseMove(W(Path[i]), true, Ctrl, Alt, Shift);
        editor.MouseRelease();
    }
    // The context the editor hands to the items.
    TAnnotEditContext Context() const
    {
        TAnnotEditContext context;
        context.View = &view;
        return context;
    }

    TAnnotations list;
    TAnnotScaleViewport view{400, 300};
    TAnnotEditor editor{list, view};
    int saves = 0;
};

}  // namespace orbenta::annot_test
