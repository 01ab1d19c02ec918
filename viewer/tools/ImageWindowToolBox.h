// The image window as the annotation tool box sees it: the window's record, shown image, draw
// item and annotation editor behind IToolBoxWindow. One per window; the window must outlive it.
// GUI thread only.
#pragma once

#include "viewer/tools/ToolBoxHost.h"

namespace orbenta {

class TO3BitmapWindow;

class TImageWindowToolBox : public IToolBoxWindow {
public:
    explicit TImageWindowToolBox(TO3BitmapWindow& Window) : window_(Window) {}

    TPhotoData* PhotoData() override;
    HGLOBAL DisplayedDib() override;
    uint8_t DrawItem() override;
    void SetDrawItem(uint8_t Item) override;
    TAnnotItem* SelectedItem() override;
    void SelectItem(TAnnotItem* Item) override;
    void RebuildAnnotations() override;
    void InvalidateImage() override;
    void EnterMeasureMode() override;
    TO3BitmapWindow* BitmapWindow() override { return &window_; }
    TPoint AnnotToImage(const TPoint& P) override;

private:
    TO3BitmapWindow& window_;
};

}  // namespace orbenta
