#include "plugins/driver_packages/ObDrvAcqVideo/VideoStillView.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "foundation/base/HvxApp.h"
#include "model/annotations/ui/ImageViewOb.h"
#include "model/records/ObImageData.h"

namespace orbenta::ObDrvAcqVideo {

TVideoStillView::TVideoStillView(QWidget* Parent) : view_(new TImageViewV6(Parent))
{
    view_->setObjectName("ImageView");
    view_->DrawEdges = true;
    // A frame not yet stored has no name, date or notes for a caption.
    view_->DrawCaption = false;
}

QWidget* TVideoStillView::Widget() { return view_; }

void TVideoStillView::ShowDib(HGLOBAL Dib)
{
    if (Dib == nullptr) {
        view_->CloseImage();
        return;
    }
    try {
        std::unique_ptr<TObImageData> image = TObImageData::Create();
        image->LoadFromDibHandle(Dib, -1, true, true);
        GlobalFree(std::exchange(Dib, nullptr));
        // The view owns the image only once it took it; a refused one is freed here.
        view_->SetImage(image.get(), true);
        image.release();
    } catch (const std::exception& error) {
        if (Dib != nullptr) GlobalFree(Dib);
        view_->CloseImage();
        ShowErrorMsg(std::string("The frame cannot be shown: ") + error.what());
    }
}

bool TVideoStillView::HasImage() const { return view_->HasImageData(); }

}  // namespace orbenta::ObDrvAcqVideo
