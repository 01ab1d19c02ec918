#include <gtest/gtest.h>

#include "model/annotations/AnnotLines.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/annotations/ui/AnnotViewport.h"

namespace orbenta {
namespace {

TEST(AnnotEditorTest, LineDrawnByPressAndMove)
{
    TAnnotations list;
    const TAnnotScaleViewport view(200, 100);
    TAnnotEditor editor(list, view);
    editor.SetDrawItem(DrawItemLine);
    editor.MousePress({10, 90});
    editor.MouseMove({110, 90}, true);
    editor.MouseRelease();
    ASSERT_EQ(list.GetCount(), 1);
}

}  // namespace
}  // namespace orbenta
