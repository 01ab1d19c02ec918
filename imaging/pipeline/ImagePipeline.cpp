/*
 * Runs an image through a fixed chain of stages, from histogram and enhancement through mirroring,
 * resampling and intensity mapping to the bitmap shown in the view. Process walks the chain,
 * making each stage's output the next one's input, and buffers are shared by reference wherever a
 * stage has nothing to do. A changed setting restarts the chain at the stage it belongs to, so the
 * results of earlier stages are reused. The histogram and the view port are shared state: early
 * stages fill them and later ones read them, which makes the stage order significant. Pixel rows
 * are stored bottom-up until the render stage flips them.
 */
#include "imaging/pipeline/ImagePipeline.h"

#include <QApplication>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QWidget>

#include <cmath>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "imaging/pipeline/EnhancementStages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

TImageBuffer NewImageBuffer(int32_t format, int32_t width, int32_t height)
{
    return THvxMemoryIpp::CreateAllocatedWH(format, width, height);
}

// A missing buffer counts as 0 x 0, so callers can compare sizes without a null check of their
// own.
TPoint BufferSize(IHvxMemoryIpp* buffer) { return buffer != nullptr ? buffer->GetDimensions() : TPoint{}; }

namespace {

// Tells a buffer worth processing from a missing or empty one. Process skips Apply when this is
// false, so the stages need not handle zero sizes themselves.
bool HasPixels(IHvxMemoryIpp* buffer)
{
    const TPoint size = BufferSize(buffer);
    return buffer != nullptr && buffer->GetData() != nullptr && size.X > 0 && size.Y > 0;
}

int32_t ScrollBarExtent(QWidget* view)
{
    // Only a widget application has a style (a program of the GUI alone has none).
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // The view's own style wins over the application's; without either, 16 pixels are assumed.
    const QStyle* style = view != nullptr ? view->style() : (widgets ? QApplication::style() : nullptr);
    return style != nullptr ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) : 16;
}

}  // namespace

// --- stage base ----------------------------------------------------------------------------------

TImageFilter::TImageFilter(TImagePipeline& pipeline) : Pipeline(pipeline), ViewPort(pipeline.ViewPort()) {}

// Makes sure Output is a buffer this stage may write to. After a pass-through Output is the input
// itself, and writing there would alter the previous stage's result, so that case gets a new
// buffer. A kept buffer still holds the last picture, so the caller must overwrite all of it.
void TImageFilter::OwnOutput(bool sizeChanged, int32_t format, TPoint size)
{
    const bool fits = Output && Output.get() != Input.get() && Output->GetPixelFormat() == format && BufferSize(Output.get()) == size;
    if (!sizeChanged && fits) return;
    Output = NewImageBuffer(format, size.X, size.Y);
}

void TImageFilter::OwnOutput(bool sizeChanged) { OwnOutput(sizeChanged, Input->GetPixelFormat(), BufferSize(Input.get())); }

// For filters that work in place: they then change the copy, and the input stays good for the next
// run.
void TImageFilter::CopyInputToOutput(bool sizeChanged)
{
    OwnOutput(sizeChanged);
    TImageProcessor::CreateForBuffer(Input.get())->CopyToImage(Output.get());
}

void TImageFilter::Rerun()
{
    Changed = true;
    Pipeline.Refresh(*this);
}

void TInteractiveOverlay::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}
void TInteractiveOverlay::MouseMove(Qt::KeyboardModifiers, int32_t, int32_t) {}
void TInteractiveOverlay::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}

// --- pre-intensity -------------------------------------------------------------------------------

void TImagePreIntensityFilter::Apply(bool, bool)
{
    // Process returns before calling a stage while the pipeline is disabled, so this catches calls
    // that come from elsewhere.
    if (!Pipeline.Enabled) throw Exception("TImagePreIntensityFilter.HandleImageChanged: pipeline must be enabled");
    Output = Input;
    TImageHistogram& histogram = Pipeline.Histogram();
    // The histogram is taken ahead of the enhancement stages, so their settings do not shift it.
    // It must be up to date before the intensity stage asks it for the window.
    histogram.SetImage(Output.get());
    histogram.Update();
}

// --- mirror and rotation -------------------------------------------------------------------------

void TImageMirRotFilter::Apply(bool, bool sizeChanged)
{
    const int32_t rotation = NormalizeAngle(Rotation);
    // The flags stay relative to the displayed image: a quarter turn exchanges them.
    const bool quarter = rotation == 90 || rotation == 270;
    // Mirroring happens before the turn, so under 90 or 270 degrees a left-right flip of the
    // displayed image is a top-bottom flip of the input.
    const bool flipLR = quarter ? MirrorY : MirrorX;
    const bool flipTB = quarter ? MirrorX : MirrorY;
    TImageBuffer turned = Input;
    if (flipLR || flipTB) {
        const TPoint size = BufferSize(Input.get());
        if (rotation != 0) {
            // With a turn still to come the flip goes to a temporary buffer, as RotateToImage
            // reads one buffer and writes another. Without one it goes straight to Output.
            turned = NewImageBuffer(Input->GetPixelFormat(), size.X, size.Y);
        } else {
            OwnOutput(sizeChanged);
            turned = Output;
        }
        const std::unique_ptr<TImageProcessor> source = TImageProcessor::CreateForBuffer(Input.get());
        if (flipLR) {
            source->MirrorXTo(turned->GetData(), turned->GetStep());
            // The second flip runs in place on the result of the first, leaving the input alone.
            if (flipTB) TImageProcessor::CreateForBuffer(turned.get())->MirrorY();
        } else {
            source->MirrorYTo(turned->GetData(), turned->GetStep());
        }
    }
    if (rotation != 0) {
        // Created without dimensions, because a quarter turn exchanges them: 300 x 200 becomes 200
        // x 300, and a buffer of the input's size would not fit.
        if (!Output || Output.get() == Input.get() || sizeChanged) Output = THvxMemoryIpp::Create();
        TImageProcessor::CreateForBuffer(turned.get())->RotateToImage(rotation, Output.get());
    } else {
        // With neither flip nor turn this is still the input, so the stage passes it through.
        Output = turned;
    }
    const TRect view = ViewPort.ClientViewRect();
    // The view port must know the size after the turn before the resampler, the next stage, asks
    // it for the visible part. The view rectangle itself stays as it was.
    ViewPort.SetImageAndView(BufferSize(Output.get()), {RectWidth(view), RectHeight(view)}, {view.Left, view.Top});
}

void TImageMirRotFilter::SetMirrorX(bool flag)
{
    if (flag == MirrorX) return;
    MirrorX = flag;
    Rerun();
}

void TImageMirRotFilter::SetMirrorY(bool flag)
{
    if (flag == MirrorY) return;
    MirrorY = flag;
    Rerun();
}

void TImageMirRotFilter::SetRotation(int32_t degrees)
{
    if (degrees == Rotation) return;
    Rotation = degrees;
    Rerun();
}

// --- resampler -----------------------------------------------------------------------------------

void TImageResampler::Apply(bool, bool sizeChanged)
{
    const TRect source = ViewPort.VisibleImageRect();
    const int32_t sw = RectWidth(source), sh = RectHeight(source);
    // At least one pixel each way, so that an empty destination never asks for a buffer without
    // pixels.
    const int32_t dw = std::max(1, RectWidth(ViewPort.DestRect)), dh = std::max(1, RectHeight(ViewPort.DestRect));
    const TPoint inputSize = BufferSize(Input.get());
    // Only the whole image at its own size passes through: a part of the same size as the
    // destination (a zoom that undoes the fit) is still cut out.
    const bool whole = source.Left == 0 && source.Top == 0 && sw == inputSize.X && sh == inputSize.Y;
    // Stays 0 when nothing is resampled, which covers both the pass-through and an image out of
    // view.
    lastInterpolation_ = 0;
    if (whole && dw == sw && dh == sh) {
        Output = Input;
        lastWidth_ = dw;
        lastHeight_ = dh;
        return;
    }
    // sizeChanged speaks of the input only. A zoom can change the destination while the input
    // stays the same, so the last destination size is compared as well.
    if (sizeChanged || dw != lastWidth_ || dh != lastHeight_ || !Output || Output.get() == Input.get())
        Output = NewImageBuffer(Input->GetPixelFormat(), dw, dh);
    lastWidth_ = dw;
    lastHeight_ = dh;
    if (sw < 1 || sh < 1) {
        // Nothing of the image is in view.
        std::memset(Output->GetData(), 0, size_t(Output->GetStep()) * size_t(dh));
        return;
    }
    // Shrinking uses 8, enlarging in either direction 4, and Fast or an equal size 1. For example,
    // 1000 x 800 to 500 x 400 keeps 8, while 500 x 400 to 1000 x 800 takes 4.
    int32_t interpolation = 8;
    if (Fast) interpolation = 1;
    else if (dw > sw || dh > sh) interpolation = 4;
    else if (dw == sw && dh == sh) interpolation = 1;  // a plain cut-out
    // Rows are kept bottom-up: the region's origin counts from the last row.
    const int32_t y = std::max(0, inputSize.Y - source.Top - sh);
    TImageProcessor::CreateForBuffer(Input.get())
        ->ResampleTo(source.Left, y, sw, sh, interpolation, Output->GetData(), Output->GetStep(), dw, dh);
    lastInterpolation_ = interpolation;
}

// --- intensity -----------------------------------------------------------------------------------

void TImageIntensityFilter::Apply(bool, bool sizeChanged)
{
    const int32_t format = Input->GetPixelFormat();
    TImgLut lut(format, TImgLut::ModeColor);
    double low = 0, high = 1;
    Pipeline.Histogram().GetWindow(low, high);
    const TImgPropsIntensity& props = Pipeline.IntensityProps();
    const bool negative = (props.Flags & IntensityFlagNegative) != 0;
    // For a negative picture the sign of gamma and the inversion below change together; altering
    // just one of them gives a different curve.
    lut.BuildWindowRel(low, high, negative ? -props.Gamma : props.Gamma, props.Contrast);
    if (negative) lut.Invert();
    const TPoint size = BufferSize(Input.get());
    // The result is 8-bit with three channels whatever the input format, which is the layout the
    // render stage wraps as BGR888.
    OwnOutput(sizeChanged, IppFormat8uC3, size);
    lut.PerformLut8uC3(Input->GetData(), Input->GetStep(), IppiSize{size.X, size.Y}, format, Output->GetStep(),
                       static_cast<Ipp8u*>(Output->GetData()));
}

void TImageIntensityFilter::SetBrightnessContrast(double contrast, double brightness)
{
    TImgPropsIntensity& props = Pipeline.IntensityProps();
    constexpr double tolerance = 1e-12;
    // Values that differ only by rounding noise do not start a re-run.
    if (std::abs(props.Value3 - contrast) <= tolerance && std::abs(props.Value4 - brightness) <= tolerance) return;
    props.Value3 = contrast;
    props.Value4 = brightness;
    // Value1 and Value2 are the ends of a range as wide as the contrast, centred on (1 -
    // brightness) / 2. Contrast 0.5 with brightness 0.2 is centred on 0.4 and runs from 0.15 to
    // 0.65. More brightness moves the range down.
    props.Value1 = (1 - brightness) * 0.5 - contrast * 0.5;
    props.Value2 = (1 - brightness) * 0.5 + contrast * 0.5;
    Rerun();
}

void TImageIntensityFilter::SetCurve(double g, double s)
{
    TImgPropsIntensity& props = Pipeline.IntensityProps();
    if (props.Gamma == g && props.Contrast == s) return;
    props.Gamma = g;
    props.Contrast = s;
    Rerun();
}

void TImageIntensityFilter::SetIntensityFlag(bool flag)
{
    if (flag == intensityFlag_) return;
    intensityFlag_ = flag;
    Rerun();
}

// --- render source -------------------------------------------------------------------------------

void TImageRenderSource::Apply(bool, bool)
{
    const TPoint size = BufferSize(Input.get());
    bitmap_.AllocDc(size, IppFormat8uC3);
    Output = Input;
    QPainter& dc = *bitmap_.Dc();
    // Wraps the input's memory without copying it, which is fine here because Input holds the
    // buffer for the whole call.
    const QImage rows(static_cast<const uchar*>(Input->GetData()), size.X, size.Y, Input->GetStep(), QImage::Format_BGR888);
    // The buffer's first row is the bottom one.
    dc.setTransform(QTransform(1, 0, 0, -1, 0, size.Y));
    dc.drawImage(0, 0, rows);
    // Overlays paint in ordinary top-down coordinates, so the flip has to be undone before they
    // run.
    dc.resetTransform();
    // Painted into the bitmap in the order they were added, so a later overlay covers an earlier
    // one.
    for (const auto& overlay : Pipeline.Overlays()) overlay->Paint(dc);
    // Signalled last, when the bitmap holds picture and overlays; the pipeline uses it to ask the
    // view for a repaint.
    if (OnDone) OnDone();
}

void TImageRenderSource::Clear() { bitmap_.FreeDc(); }

QImage TImageRenderSource::Picture()
{
    const uint8_t* pixels = bitmap_.Pixels();
    if (pixels == nullptr) return {};
    // The image built here only points at the bitmap's memory. The deep copy lets the caller keep
    // it after the next render has replaced or freed those pixels.
    return QImage(pixels, bitmap_.Width(), bitmap_.Height(), bitmap_.RowSize(), QImage::Format_BGR888).copy();
}

void TImageRenderSource::PaintTo(QPainter& canvas)
{
    const TRect view = ViewPort.ClientViewRect();
    const QRect viewRect(view.Left, view.Top, RectWidth(view), RectHeight(view));
    const uint8_t* pixels = bitmap_.Pixels();
    if (pixels == nullptr) {
        canvas.fillRect(viewRect, Qt::gray);
        return;
    }
    const TRect d = ViewPort.DestRect;
    const QRect dest(d.Left, d.Top, RectWidth(d), RectHeight(d));
    canvas.save();
    // The clip leaves out the picture's rectangle, so only the margin around it turns gray. Saving
    // and restoring the canvas keeps this clip from cutting off the picture drawn afterwards.
    canvas.setClipRegion(QRegion(viewRect).subtracted(QRegion(dest)));
    canvas.fillRect(viewRect, Qt::gray);
    canvas.restore();
    const QImage picture(pixels, bitmap_.Width(), bitmap_.Height(), bitmap_.RowSize(), QImage::Format_BGR888);
    // The source rectangle has the destination's size, so nothing is scaled here: the resampler
    // has already produced the picture at that size.
    canvas.drawImage(dest, picture, QRect(0, 0, dest.width(), dest.height()));
}

// --- pipeline ------------------------------------------------------------------------------------

TImagePipeline::TImagePipeline(QWidget* view) : view_(view), viewPort_(ScrollBarExtent(view), ScrollBarExtent(view))
{
    // The order of these calls is the order of processing. Mirroring has to precede the resampler,
    // which uses the view port it updates, and the intensity stage has to follow the one that
    // fills the histogram.
    preIntensity_ = AddStage<TImagePreIntensityFilter>();
    superFilter_ = AddStage<TImageSuperFilter>();
    softTissue_ = AddStage<TImageSoftTissueFilter>();
    mess_ = AddStage<TImageMessFilter>();
    mirRot_ = AddStage<TImageMirRotFilter>();
    resampler_ = AddStage<TImageResampler>();
    intensity_ = AddStage<TImageIntensityFilter>();
    renderSource_ = AddStage<TImageRenderSource>();
    renderSource_->OnDone = [this] { RepaintView(); };
    ResetView();
}

TImagePipeline::~TImagePipeline()
{
    // Close is virtual: a subclass has run its own part in its destructor already.
    TImagePipeline::Close();
}

template <class T>
T* TImagePipeline::AddStage()
{
    auto stage = std::make_unique<T>(*this);
    // The raw pointer stays valid after the move, because filters_ owns the stage from then on.
    T* raw = stage.get();
    AddFilter(std::move(stage));
    return raw;
}

void TImagePipeline::AddFilter(std::unique_ptr<TImageFilter> filter)
{
    // Links the new stage behind the current last one. The constructor has already added the
    // built-in stages, so a filter added later runs after the render stage.
    if (!filters_.empty()) filters_.back()->Next = filter.get();
    filters_.push_back(std::move(filter));
}

void TImagePipeline::AddOverlay(std::unique_ptr<TInteractiveOverlay> overlay)
{
    overlay->Pipeline = this;
    // The first overlay added becomes the active one; later ones leave the choice alone.
    if (ActiveOverlay == nullptr) ActiveOverlay = overlay.get();
    overlays_.push_back(std::move(overlay));
}

// Walks from the given stage to the end of the chain. A different buffer makes the stage drop its
// output and start afresh. The same buffer still means work, because the previous stage may have
// rewritten it in place: after a change of filter strength the next stage sees the same pointer
// and size, reuses its own output buffer and recomputes the pixels. A null input empties the stage
// and, through its null output, the ones behind it.
void TImagePipeline::Process(TImageFilter& filter, TImageBuffer newInput)
{
    TImageFilter* stage = &filter;
    TImageBuffer input = std::move(newInput);
    while (stage != nullptr) {
        // Tested before each stage, so disabling the pipeline during a run stops it at the next
        // one.
        if (!Enabled) return;
        const bool isNew = input.get() != stage->Input.get();
        // Stays true for a new buffer even if its dimensions equal the old ones.
        bool sizeChanged = true;
        if (isNew) {
            stage->Input = input;
            stage->Output = nullptr;
        } else if (stage->Input) {
            const TPoint size = BufferSize(stage->Input.get());
            sizeChanged = size.X != stage->LastWidth || size.Y != stage->LastHeight;
        }
        if (stage->Input) {
            // An image without pixels is not applied. As a new input it has cleared Output
            // already, so the following stages receive null and clear themselves.
            if (HasPixels(stage->Input.get())) {
                stage->Apply(isNew, sizeChanged);
                ++stage->applyCount_;
            }
            const TPoint size = BufferSize(stage->Input.get());
            // Recorded after Apply, for comparison on the next run.
            stage->LastWidth = size.X;
            stage->LastHeight = size.Y;
        } else {
            stage->Clear();
        }
        input = stage->Output;
        stage = stage->Next;
    }
}

void TImagePipeline::RequireShowable(TImageData& image)
{
    if (!image.GetCore().IsIpp()) throw Exception("ImagePipeline requires uncomressed images");
    TImageBuffer buffer = image.GetCore().GetIppBuffer();
    // An image without pixels is accepted whatever its format, as no stage will be applied to it.
    if (!HasPixels(buffer.get())) return;
    const int32_t format = buffer->GetPixelFormat();
    if (format != IppFormat8uC1 && format != IppFormat8uC3 && format != IppFormat16uC1)
        throw Exception(Format("ImagePipeline: format not supported (%d)", format));
}

void TImagePipeline::SetImage(TImageData& image)
{
    // Checked before any member changes, so a refused image leaves the current one in place.
    RequireShowable(image);
    TImageBuffer buffer = image.GetCore().GetIppBuffer();
    image_ = &image;
    buffer_ = buffer;
    // An image without pixels leaves the image size and the view port as they were.
    if (HasPixels(buffer_.get())) {
        ImageSize = BufferSize(buffer_.get());
        const TRect view = viewPort_.ClientViewRect();
        viewPort_.SetImageAndView(ImageSize, {RectWidth(view), RectHeight(view)}, {view.Left, view.Top});
    }
    for (const auto& overlay : overlays_) overlay->Clear();
    // The null pass empties the stages, so the pass below finds a new input even when the same
    // buffer is set again with altered pixels. ImageChanged runs between the two.
    Process(*Head(), nullptr);
    ImageChanged();
    Process(*Head(), buffer_);
    for (const auto& filter : filters_) filter->Changed = false;
}

void TImagePipeline::Close()
{
    ResetView();
    ClearImage();
}

// Restores the defaults without running the chain; the picture changes with the next pass.
void TImagePipeline::ResetView()
{
    histogram_.Props->SetDefaults();
    viewPort_.SetZoom(1.0);
    ImageSize = {};
}

void TImagePipeline::ClearImage()
{
    // The histogram was handed the image as a plain pointer by the first stage, so it lets go
    // before the references below are dropped.
    histogram_.ClearImage();
    buffer_ = nullptr;
    image_ = nullptr;
    for (const auto& overlay : overlays_) overlay->Clear();
    if (Head() != nullptr) Process(*Head(), nullptr);
}

void TImagePipeline::SetViewRect(const TRect& rect)
{
    if (HasPixels(buffer_.get())) {
        viewPort_.SetViewRect(rect, false);
        // The resampler is the first stage that reads the visible part, so earlier results stay
        // valid. A view without area is stored but not rendered.
        if (RectWidth(rect) != 0 && RectHeight(rect) != 0) Refresh(*resampler_);
    } else {
        // Without an image the view port is given one of exactly the view's size.
        viewPort_.SetImageAndView({RectWidth(rect), RectHeight(rect)}, {RectWidth(rect), RectHeight(rect)}, {rect.Left, rect.Top});
    }
}

// The number selects where to restart: 0 recomputes everything, 1 starts at resampling, 2 at
// intensity, and any other value only redraws the bitmap and overlays.
void TImagePipeline::Invalidate(int32_t stage)
{
    switch (stage) {
    case 0: Refresh(*Head()); break;
    case 1: Refresh(*resampler_); break;
    case 2: Refresh(*intensity_); break;
    default: Refresh(*renderSource_); break;
    }
}

void TImagePipeline::Paint(QPainter& canvas) { renderSource_->PaintTo(canvas); }

void TImagePipeline::RepaintView()
{
    if (view_ != nullptr) view_->update();
}

void TImagePipeline::SetHScrollPos(int32_t n)
{
    if (n == viewPort_.HScrollPos()) return;
    viewPort_.SetHScrollPos(n);
    Refresh(*resampler_);
}

void TImagePipeline::SetVScrollPos(int32_t n)
{
    if (n == viewPort_.VScrollPos()) return;
    viewPort_.SetVScrollPos(n);
    Refresh(*resampler_);
}

// Unlike scrolling, the factor is not compared with the current one, so each call resamples while
// zooming is enabled.
void TImagePipeline::SetZoom(double factor)
{
    if (!ZoomEnabled) return;
    viewPort_.SetZoom(factor);
    Refresh(*resampler_);
}

// The forwarding methods from here on keep no state of their own: the stage decides whether a
// value is new and restarts the chain itself.
void TImagePipeline::SetBrightnessContrast(double contrast, double brightness) { intensity_->SetBrightnessContrast(contrast, brightness); }
void TImagePipeline::SetCurve(double g, double s) { intensity_->SetCurve(g, s); }
void TImagePipeline::SetIntensityFlag(bool flag) { intensity_->SetIntensityFlag(flag); }
void TImagePipeline::SetMirrorX(bool flag) { mirRot_->SetMirrorX(flag); }
void TImagePipeline::SetMirrorY(bool flag) { mirRot_->SetMirrorY(flag); }
void TImagePipeline::SetRotation(int32_t degrees) { mirRot_->SetRotation(degrees); }

void TImagePipeline::SetSuperFilter(bool on) { superFilter_->SetOn(on); }
bool TImagePipeline::GetSuperFilter() const { return superFilter_->On; }
void TImagePipeline::SetSuperFilterText(const std::string& text) { superFilter_->SetText(text); }
std::string TImagePipeline::GetSuperFilterText() const { return superFilter_->Text; }
void TImagePipeline::SetSoftTissueMode(int32_t mode) { softTissue_->SetMode(mode); }
int32_t TImagePipeline::GetSoftTissueMode() const { return softTissue_->Mode; }
void TImagePipeline::SetClaheClip(double value) { softTissue_->SetClaheClip(value); }
void TImagePipeline::SetSoftTissueParams(int32_t threshold, int32_t area, int32_t effect) { softTissue_->SetParams(threshold, area, effect); }
void TImagePipeline::SetMedian(bool flag) { mess_->SetMedian(flag); }
void TImagePipeline::SetSharpen(bool flag) { mess_->SetSharpen(flag); }
void TImagePipeline::SetSmoothen(bool flag) { mess_->SetSmoothen(flag); }
void TImagePipeline::SetWiener(bool flag) { mess_->SetWiener(flag); }
void TImagePipeline::SetWienerNoise(double value) { mess_->SetWienerNoise(value); }
void TImagePipeline::SetHomomorphic(bool flag, TImageBuffer spectrum) { mess_->SetHomomorphic(flag, std::move(spectrum)); }
bool TImagePipeline::GetEmboss() const { return mess_->Emboss; }
bool TImagePipeline::GetMedian() const { return mess_->Median; }
bool TImagePipeline::GetSharpen() const { return mess_->Sharpen; }
bool TImagePipeline::GetSmoothen() const { return mess_->Smoothen; }
bool TImagePipeline::GetWiener() const { return mess_->Wiener; }
bool TImagePipeline::GetHomomorphic() const { return mess_->Homomorphic; }

std::string PixelFormatName(int32_t format)
{
    // Indexed by the format value, so the entries must follow the order of the format constants
    // and reach up to IppFormatLast. Zero and values out of range give "?".
    static const char* const names[] = {"?",       "8u C1",  "8u C3",  "8u AC4", "16u C1",  "16u C3",  "16s C1", "16s C3",
                                        "32s C1",  "32s C3", "32f C1", "32f C3", "32fc C1", "32fc C3", "64f C1"};
    return format >= 0 && format <= IppFormatLast ? names[format] : "?";
}

}  // namespace orbenta
