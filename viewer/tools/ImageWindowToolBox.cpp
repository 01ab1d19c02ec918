/*
 * Forwards the tool box's requests to one image window and holds no state besides the reference to
 * it. Selection goes through the window's annotation editor where there is one, so a null
 * selection can mean either no editor or nothing selected.
 */
#include "viewer/tools/ImageWindowToolBox.h"

#include "model/annotations/ui/AnnotEditor.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

TPhotoData* TImageWindowToolBox::PhotoData() { return window_.PhotoData(); }

HGLOBAL TImageWindowToolBox::DisplayedDib() { return window_.GetDisplayedDib(); }

uint8_t TImageWindowToolBox::DrawItem() { return window_.DrawItem(); }

void TImageWindowToolBox::SetDrawItem(uint8_t Item) { window_.SetDrawItem(Item); }

TAnnotItem* TImageWindowToolBox::SelectedItem()
{
    return window_.AnnotEditor() != nullptr ? window_.AnnotEditor()->Selected() : nullptr;
}

void TImageWindowToolBox::SelectItem(TAnnotItem* Item)
{
    if (TAnnotEditor* editor = window_.AnnotEditor()) {
        editor->Select(Item);
    } else if (TPhotoData* photo = window_.PhotoData(); photo != nullptr && photo->Annotations) {
        photo->Annotations->ResetItemStates();
    }
}

void TImageWindowToolBox::RebuildAnnotations() { window_.RebuildPaintBuffer(TO3BitmapWindow::RebuildAnnotations); }

TPoint TImageWindowToolBox::AnnotToImage(const TPoint& P) { return window_.AnnotToImage(P); }

void TImageWindowToolBox::InvalidateImage() { window_.InvalidateImage(false); }

void TImageWindowToolBox::EnterMeasureMode()
{
    window_.SetCursorMode(TCursorMode::inMeasure, true);
    window_.UpdateInfoCaption(true);
}

}  // namespace orbenta
