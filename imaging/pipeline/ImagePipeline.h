// The still-image pipeline: one uncompressed image pushed through a fixed chain of stages, each
// holding its own output, ending in a bitmap that the overlays (annotations) draw on and the
// view paints. A changed parameter re-runs the chain from its stage on; the geometry (fit, zoom,
// scroll, which part of the image goes where) is the pipeline's view-port manager.
//
// Stages never write into their input: a stage with nothing to do passes its input through.
// Buffers hold their rows bottom-up, as image cores do; the bitmap is upright.
//
// Owned by its view; GUI thread only.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/pipeline/ViewPortMgr.h"
#include "imaging/ui/BitmapDcImage.h"
#include "platform/rtl/Interface.h"

class QPainter;
class QWidget;

namespace orbenta {

class TImageData;
class TImagePipeline;
class TImageSuperFilter;
class TImageSoftTissueFilter;
class TImageMessFilter;

using TImageBuffer = IntfPtr<IHvxMemoryIpp>;

// A new zero-filled buffer.
TImageBuffer NewImageBuffer(int32_t format, int32_t width, int32_t height);
// Width and height of a buffer ((0, 0) for none).
TPoint BufferSize(IHvxMemoryIpp* buffer);

class TImageFilter {
public:
    explicit TImageFilter(TImagePipeline& pipeline);
    virtual ~TImageFilter() = default;
    TImageFilter(const TImageFilter&) = delete;
    TImageFilter& operator=(const TImageFilter&) = delete;

    // Must leave a valid Output; with sizeChanged (or while Output is still the input) a new one.
    virtual void Apply(bool isNew, bool sizeChanged) = 0;
    // The input went away.
    virtual void Clear() {}

    // Runs of Apply so far.
    int64_t ApplyCount() const { return applyCount_; }

    int32_t LastWidth = 0;
    int32_t LastHeight = 0;
    TImageBuffer Input;
    TImageBuffer Output;
    TImagePipeline& Pipeline;
    TImageFilter* Next = nullptr;
    TViewPortMgr& ViewPort;
    bool Changed = false;

protected:
    // Output becomes a new buffer of the format and size unless it is one already that is not
    // the input (and sizeChanged is false).
    void OwnOutput(bool sizeChanged, int32_t format, TPoint size);
    // Output like the input.
    void OwnOutput(bool sizeChanged);
    // Output := a copy of the input, in a buffer of its own.
    void CopyInputToOutput(bool sizeChanged);
    // Marks the stage changed and runs the chain from it.
    void Rerun();

private:
    friend class TImagePipeline;
    int64_t applyCount_ = 0;
};

// A layer drawn on the rendered bitmap; the first one gets the view's mouse in annotation mode.
class TInteractiveOverlay {
public:
    virtual ~TInteractiveOverlay() = default;
    virtual void Clear() {}
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
    virtual void Paint(QPainter& canvas) = 0;

    TImagePipeline* Pipeline = nullptr;
};

// Radiometric corrections would go here; the still view uses none, so the input passes through
// and only feeds the histogram.
class TImagePreIntensityFilter : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
};

// Mirror and quarter turns; tells the view port the size of the image it produces.
class TImageMirRotFilter : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void SetMirrorX(bool flag);
    void SetMirrorY(bool flag);
    void SetRotation(int32_t degrees);

    bool MirrorX = false;
    bool MirrorY = false;
    int32_t Rotation = 0;
};

// The visible part of the image resampled to the destination rectangle's size.
class TImageResampler : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;

    bool Fast = false;
    // Interpolation code of the last resampling (1 nearest, 4 cubic, 8 super-sampling), 0 when
    // the last run passed the input through.
    int32_t LastInterpolation() const { return lastInterpolation_; }

private:
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    int32_t lastInterpolation_ = 0;
};

// Window, curve and negative through a lookup table into 24-bit colour.
class TImageIntensityFilter : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void SetBrightnessContrast(double contrast, double brightness);
    void SetCurve(double g, double s);
    void SetIntensityFlag(bool flag);
    bool IntensityFlag() const { return intensityFlag_; }

private:
    bool intensityFlag_ = false;
};

// Draws the result upright into a bitmap, lets the overlays paint on it and repaints the view.
class TImageRenderSource : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void Clear() override;
    // The view's rectangle gray except DestRect, which gets the bitmap.
    void PaintTo(QPainter& canvas);
    // The rendered picture (null before the first run).
    QImage Picture();

    std::function<void()> OnDone;

private:
    TBitmapDcImage bitmap_;
};

class TImagePipeline {
public:
    // view: the control to repaint (may be none); its style gives the scroll-bar thickness.
    explicit TImagePipeline(QWidget* view);
    virtual ~TImagePipeline();
    TImagePipeline(const TImagePipeline&) = delete;
    TImagePipeline& operator=(const TImagePipeline&) = delete;

    // Raises "ImagePipeline requires uncomressed images" for a compressed core and an error for a
    // pixel format other than 8-bit gray, 24-bit colour and 16-bit gray (nothing changes then).
    void SetImage(TImageData& image);
    // The checks of SetImage alone.
    static void RequireShowable(TImageData& image);
    // Resets the view, then forgets the image.
    virtual void Close();
    // Called by SetImage after the overlays are cleared, before the image enters the chain.
    virtual void ImageChanged() {}
    void ResetView();
    void ClearImage();

    void AddOverlay(std::unique_ptr<TInteractiveOverlay> overlay);
    void AddFilter(std::unique_ptr<TImageFilter> filter);

    void SetViewRect(const TRect& rect);
    TRect GetViewRect() const { return viewPort_.ClientViewRect(); }
    // 0 from the head, 1 from the resampler, 2 from the intensity stage, 3 the render source only.
    void Invalidate(int32_t stage);
    void Paint(QPainter& canvas);
    void RepaintView();

    void Process(TImageFilter& filter, TImageBuffer newInput);
    void Refresh(TImageFilter& filter) { Process(filter, filter.Input); }

    void SetHScrollPos(int32_t n);
    void SetVScrollPos(int32_t n);
    int32_t GetHScrollPos() const { return viewPort_.HScrollPos(); }
    int32_t GetVScrollPos() const { return viewPort_.VScrollPos(); }
    void SetZoom(double factor);
    double GetZoom() const { return viewPort_.GetZoom(); }
    TPoint ScreenToImage(TPoint point) const { return viewPort_.ScreenToImage(point); }

    void SetBrightnessContrast(double contrast, double brightness);
    void SetCurve(double g, double s);
    void SetIntensityFlag(bool flag);
    void SetMirrorX(bool flag);
    void SetMirrorY(bool flag);
    void SetRotation(int32_t degrees);

    void SetSuperFilter(bool on);
    bool GetSuperFilter() const;
    void SetSuperFilterText(const std::string& text);
    std::string GetSuperFilterText() const;
    void SetSoftTissueMode(int32_t mode);
    int32_t GetSoftTissueMode() const;
    void SetClaheClip(double value);
    void SetSoftTissueParams(int32_t threshold, int32_t area, int32_t effect);
    void SetMedian(bool flag);
    void SetSharpen(bool flag);
    void SetSmoothen(bool flag);
    void SetWiener(bool flag);
    void SetWienerNoise(double value);
    void SetHomomorphic(bool flag, TImageBuffer spectrum);
    bool GetEmboss() const;
    bool GetMedian() const;
    bool GetSharpen() const;
    bool GetSmoothen() const;
    bool GetWiener() const;
    bool GetHomomorphic() const;

    TImagePreIntensityFilter& PreIntensity() const { return *preIntensity_; }
    TImageSuperFilter& SuperFilter() const { return *superFilter_; }
    TImageSoftTissueFilter& SoftTissue() const { return *softTissue_; }
    TImageMessFilter& Mess() const { return *mess_; }
    TImageMirRotFilter& MirRot() const { return *mirRot_; }
    TImageResampler& Resampler() const { return *resampler_; }
    TImageIntensityFilter& Intensity() const { return *intensity_; }
    TImageRenderSource& RenderSource() const { return *renderSource_; }
    TImageFilter* Head() const { return filters_.empty() ? nullptr : filters_.front().get(); }

    TViewPortMgr& ViewPort() { return viewPort_; }
    const TViewPortMgr& ViewPort() const { return viewPort_; }
    TImageHistogram& Histogram() { return histogram_; }
    TImgPropsIntensity& IntensityProps() { return *histogram_.Props->Intensity; }
    const TImgPropsIntensity& IntensityProps() const { return *histogram_.Props->Intensity; }
    TImageData* Image() const { return image_; }
    QWidget* View() const { return view_; }
    const std::vector<std::unique_ptr<TInteractiveOverlay>>& Overlays() const { return overlays_; }

    TInteractiveOverlay* ActiveOverlay = nullptr;
    bool ZoomEnabled = true;
    double ZoomStepLarge = 1.3;
    double ZoomStepSmall = 1.1;
    bool Enabled = true;
    // Size of the image's buffer at the last SetImage; (0, 0) after a reset.
    TPoint ImageSize;

private:
    template <class T>
    T* AddStage();

    QWidget* view_;
    TViewPortMgr viewPort_;
    TImageData* image_ = nullptr;
    TImageBuffer buffer_;
    TImageHistogram histogram_;
    std::vector<std::unique_ptr<TInteractiveOverlay>> overlays_;
    std::vector<std::unique_ptr<TImageFilter>> filters_;
    TImagePreIntensityFilter* preIntensity_ = nullptr;
    TImageSuperFilter* superFilter_ = nullptr;
    TImageSoftTissueFilter* softTissue_ = nullptr;
    TImageMessFilter* mess_ = nullptr;
    TImageMirRotFilter* mirRot_ = nullptr;
    TImageResampler* resampler_ = nullptr;
    TImageIntensityFilter* intensity_ = nullptr;
    TImageRenderSource* renderSource_ = nullptr;
};

// "8u C1", "8u C3", "16u C1", ... for the view's caption; "?" for an unknown code.
std::string PixelFormatName(int32_t format);

}  // namespace orbenta
