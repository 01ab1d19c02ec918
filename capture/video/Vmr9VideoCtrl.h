// The windowed video control of the HDV source: it shows a part of the native video, the source
// rectangle, in its client area (letter-boxed in the border colour while keeping the aspect), and
// cuts the source to a wanted aspect ratio. TObVideoVmr is the video form's control for a Sony
// HDV camera (AV/C over FireWire), which has no capture path on this system: building its graph
// raises EVideoError with that message.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

#include "foundation/util/Geometry.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EVideoError, Exception);

class TVmr9VideoCtrl : public QWidget {
public:
    explicit TVmr9VideoCtrl(QWidget* Owner);

    // Builds the control's capture; raises EVideoError when it cannot.
    virtual void BuildGraph();

    // The picture of the running video (top row first); its size is the native video size.
    void ShowFrame(const QImage& Frame);
    QSize GetNativeVideoSize() const { return nativeSize_; }
    TRect GetSourceRect() const { return source_; }
    // Source: the part of the native video to show; an empty one (left not below right and top
    // not below bottom) is the whole video.
    void SetVideoRect(const TRect& Source);
    // Cuts the source to the aspect A : B, centred (a strip of the width or of the height).
    void SetAspectRatio(int32_t A, int32_t B);
    // The whole native video.
    void ResetAspect();
    void SetKeepAspect(bool On);
    void SetBorderColor(const QColor& Color) { border_ = Color; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage frame_;
    QSize nativeSize_{0, 0};
    TRect source_;
    bool keepAspect_ = true;
    QColor border_ = Qt::black;
};

// The source rectangle (right and bottom exclusive) that TVmr9VideoCtrl::SetAspectRatio shows for
// a native video of Width x Height; none when the aspect needs no cut (or A or B is not positive).
std::optional<TRect> AspectSourceRect(int32_t Width, int32_t Height, int32_t A, int32_t B);

class TObVideoVmr : public TVmr9VideoCtrl {
public:
    // Fills the whole panel.
    explicit TObVideoVmr(QWidget* Panel);
    void BuildGraph() override;
};

}  // namespace orbenta
