// The video window's still view inside the package: a frozen or grabbed frame shown as image data
// in the image view, whose wheel zoom, panning and display settings the user then has.
#pragma once

#include "capture/video/VideoForm.h"

namespace orbenta {
class TImageViewV6;
}

namespace orbenta::ObDrvAcqVideo {

class TVideoStillView : public IVideoStillView {
public:
    explicit TVideoStillView(QWidget* Parent);

    QWidget* Widget() override;
    // A frame the view cannot show leaves it empty and is told to the user.
    void ShowDib(HGLOBAL Dib) override;
    bool HasImage() const override;

    TImageViewV6& View() const { return *view_; }

private:
    TImageViewV6* view_;
};

}  // namespace orbenta::ObDrvAcqVideo
