// The still-image view control: an image shown through the image pipeline, with a caption bar of
// the image's date and a summary of the display settings, scroll bars, wheel zoom, mouse modes for
// panning, brightness/contrast, curve and annotation editing, and images dragged in from another
// view of this process. It watches its image and lets it go when the image is destroyed.
//
// GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "foundation/util/Geometry.h"
#include "imaging/core/ImageData.h"
#include "imaging/pipeline/ImagePipeline.h"

class QMimeData;
class QScrollBar;

namespace orbenta {

// The drag of an image out of a view: the process and the view it comes from.
inline constexpr const char* ImageViewDragMimeType = "application/x-orbenta-image-view";

class TImageView : public QWidget, public TUncounted<IImageDataObserver> {
public:
    enum : uint8_t { ModeDragOut = 0, ModePan = 1, ModeBrightnessContrast = 2, ModeCurve = 3, ModeAnnotations = 4, ModeNone = 5 };

    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    // With owns the view deletes the image when it lets it go. An image without pixels is let go
    // at once. Raises what the pipeline raises for an image it cannot show (nothing changes then).
    virtual void SetImage(TImageData* image, bool owns);
    void CloseImage();
    // The image, forgotten without being closed; the caller owns it when GetOwnsImage was true.
    virtual TImageData* ExtractImage();
    TImageData* GetImage() const { return image_; }
    bool GetOwnsImage() const { return ownsImage_; }
    bool HasImageData() const;

    virtual void SetMedian(bool flag);
    virtual void SetMirrorX(bool flag);
    virtual void SetMirrorY(bool flag);
    // Writes the negative property only; the image follows at the next run of the intensity stage.
    virtual void SetNegative(bool flag);
    virtual void SetRotation(int32_t degrees);
    virtual void SetSharpen(bool flag);
    virtual void SetSmoothen(bool flag);
    virtual void SetIntensityFlag(bool flag);
    virtual void SetWiener(bool flag);
    virtual void SetWienerNoise(double value);
    virtual void SetHomomorphic(bool flag, TImageBuffer spectrum);
    virtual void SetSoftTissueMode(int32_t mode);
    virtual void SetClaheClip(double value);
    virtual void SetSuperFilter(bool flag);
    virtual void SetSuperFilterText(const std::string& text);

    bool GetEmboss() const { return pipeline_->GetEmboss(); }
    bool GetHomomorphic() const { return pipeline_->GetHomomorphic(); }
    bool GetMedian() const { return pipeline_->GetMedian(); }
    bool GetSharpen() const { return pipeline_->GetSharpen(); }
    bool GetSmoothen() const { return pipeline_->GetSmoothen(); }
    bool GetWiener() const { return pipeline_->GetWiener(); }
    bool GetNegative() const;
    int32_t GetSoftTissueMode() const { return pipeline_->GetSoftTissueMode(); }
    bool GetSuperFilter() const { return pipeline_->GetSuperFilter(); }
    std::string GetSuperFilterText() const { return pipeline_->GetSuperFilterText(); }
    bool HasScrollBars() const;
    void SetActive(bool flag);
    bool IsActive() const { return active_; }

    TImagePipeline& Pipeline() const { return *pipeline_; }
    int32_t CaptionHeight() const { return captionHeight_; }
    // "[w x h, format]" and the markers of the active settings, as the caption shows them.
    std::string SettingsSummary() const;
    QScrollBar& HorizontalBar() const { return *hBar_; }
    QScrollBar& VerticalBar() const { return *vBar_; }
    void UpdateScrollBars();
    // The data a drag of this view's image carries (the caller owns it).
    QMimeData* NewDragData() const;

    uint8_t Mode = ModeDragOut;
    bool DrawEdges = true;
    bool DrawCaption = true;
    std::function<void()> OnImageClosed;
    std::function<void()> OnBrightnessContrastChanged;
    std::function<void()> OnCurveChanged;

protected:
    virtual std::unique_ptr<TImagePipeline> CreatePipeline();
    // Replaces the pipeline by CreatePipeline's (a subclass calls it in its constructor).
    void InstallPipeline();
    virtual void PaintCaptionText(QPainter& canvas, const QRect& rect);
    // The summary right-aligned in the caption.
    void PaintSettingsSummary(QPainter& canvas, const QRect& rect);
    // The base line of the caption's text.
    int32_t CaptionTextY(const QPainter& canvas) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    void ImageDataDestroying(TImageData& image) override;

private:
    void Layout();
    void HandleMove(TPoint point, Qt::KeyboardModifiers modifiers);
    void ScrollBarMoved(bool horizontal, int value);
    void StartDrag();
    // The view of this process that a drag comes from, none for another source.
    TImageView* DragSource(const QMimeData* data) const;
    void ReleaseImage(bool free);

    TPoint downScroll_;
    TPoint downPoint_;
    TPoint lastPoint_;
    TImageData* image_ = nullptr;
    bool ownsImage_ = true;
    std::unique_ptr<TImagePipeline> pipeline_;
    Qt::MouseButton downButton_ = Qt::NoButton;
    bool mouseIsDown_ = false;
    bool updatingScrollBars_ = false;
    bool active_ = false;
    int32_t captionHeight_ = 0;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    uint64_t dragId_;
};

}  // namespace orbenta
