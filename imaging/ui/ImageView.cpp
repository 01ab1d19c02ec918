/*
 * Shows one image in a widget with a caption, scroll bars, mouse tools and drag and drop between
 * views. The view holds the image and a pipeline: setters and mouse handlers change the pipeline's
 * settings, and paintEvent lets the pipeline draw between caption and edges. The image may be
 * owned or borrowed; the view observes it to learn of its destruction, and closes the pipeline
 * before it frees an image. Scroll positions live in the pipeline's view port, and the scroll bars
 * are set from it by UpdateScrollBars.
 */
#include "imaging/ui/ImageView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "foundation/base/HvxApp.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// The views alive in this process, by the number their drags carry.
std::map<uint64_t, TImageView*>& LiveViews()
{
    static std::map<uint64_t, TImageView*> views;
    return views;
}

// Numbers start at 1 and are not reused, so a drag that outlives its view finds no entry in
// LiveViews instead of a newer view. The counter has no lock, so views must be created on one
// thread.
uint64_t NextViewNumber()
{
    static uint64_t next = 0;
    return ++next;
}

// The payload is "process id:view number", for example "4120:3". The process id keeps a drag from
// another running instance from matching a view here that has the same number.
QByteArray DragPayload(uint64_t id)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(qulonglong(id));
}

// Runs an event's work; what it raises is reported instead of leaving the event loop.
template <class F>
void Reported(F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

// With "%.1f", 2.5 stays "2.5" and 2.0 becomes "2". Zeros are cut only when there is a point, so a
// whole number such as "100" keeps its own.
std::string Formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    // "0.#" style: trailing zeros and a bare point go.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent), dragId_(NextViewNumber())
{
    LiveViews()[dragId_] = this;
    // Tells Qt not to erase the background before paintEvent, so caption, pipeline and edges
    // together have to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Moves arrive also with no button down; in ModeAnnotations they are passed on to the active
    // overlay. The other modes check mouseIsDown_ themselves.
    setMouseTracking(true);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hBar_, vBar_}) {
        const bool horizontal = bar == hBar_;
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this, horizontal](int value) { ScrollBarMoved(horizontal, value); });
        // A page moves by a quarter of the view.
        connect(bar, &QScrollBar::actionTriggered, this, [bar](int action) {
            // The signal comes before the bar takes its new value, so value() is still the old one
            // and setSliderPosition replaces the toolkit's full page step. With a page of 400 the
            // bar moves by 100, limited to its range.
            const int quarter = std::max(1, bar->pageStep() / 4);
            if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(std::min(bar->value() + quarter, bar->maximum()));
            if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(std::max(bar->value() - quarter, bar->minimum()));
        });
    }
    image_ = TImageData::Create(false).release();
    ownsImage_ = true;
    InstallPipeline();
}

TImageView::~TImageView()
{
    // Leaves the registry first, so that no drag can find a view that is being destroyed. The
    // pipeline then goes before the image it was given.
    LiveViews().erase(dragId_);
    pipeline_.reset();
    if (image_ != nullptr) {
        image_->RemoveObserver(this);
        if (ownsImage_) {
            CoreLogMessage("TImageView.Destroy: freeing FImage", 0, 1);
            delete image_;
        }
    }
}

std::unique_ptr<TImagePipeline> TImageView::CreatePipeline() { return std::make_unique<TImagePipeline>(this); }

// The old pipeline is destroyed before the new one is made. Layout then hands the new one its view
// rectangle; the image is not handed over here.
void TImageView::InstallPipeline()
{
    pipeline_.reset();
    pipeline_ = CreatePipeline();
    Layout();
}

bool TImageView::HasImageData() const { return image_ != nullptr && image_->HasData(); }

// Replaces the shown image; with owns the view takes over its deletion. An image without data is
// closed again at once, which calls OnImageClosed and deletes the image if it is owned, so the
// caller must not use it afterwards. Giving the current image again does not free it first.
void TImageView::SetImage(TImageData* image, bool owns)
{
    // What the pipeline cannot show is refused before anything changes.
    if (image != nullptr && image->HasData()) TImagePipeline::RequireShowable(*image);
    // The old image is owned and about to be deleted, so the pipeline has to let go of it first. A
    // borrowed one is merely no longer observed.
    if (ownsImage_ && image_ != nullptr && image_ != image) {
        pipeline_->Close();
        ReleaseImage(true);
    } else if (image_ != nullptr && image_ != image) {
        image_->RemoveObserver(this);
    }
    image_ = image;
    ownsImage_ = owns;
    if (image_ != nullptr) image_->AddObserver(this);
    if (HasImageData()) {
        pipeline_->SetImage(*image_);
        SetActive(true);
    } else {
        CloseImage();
    }
    UpdateScrollBars();
    update();
}

// Deletes only when free is set and the view owns the image; otherwise the pointer is just
// dropped. ownsImage_ keeps its value, and callers close the pipeline beforehand.
void TImageView::ReleaseImage(bool free)
{
    if (image_ == nullptr) return;
    image_->RemoveObserver(this);
    if (free && ownsImage_) delete image_;
    image_ = nullptr;
}

void TImageView::CloseImage()
{
    if (image_ != nullptr) {
        // The view stops observing before the image is deleted, so the deletion does not come back
        // through ImageDataDestroying. OnImageClosed runs while image_ is still set, so its
        // handler can still reach the image.
        image_->RemoveObserver(this);
        if (OnImageClosed) OnImageClosed();
        pipeline_->Close();
        if (ownsImage_) CoreLogMessage("TImageView.CloseImage: freeing FImage", 0, 1);
        ReleaseImage(true);
    }
    SetActive(false);
    UpdateScrollBars();
}

// Hands the image to the caller without freeing it; null when there is none. ownsImage_ is reset
// to true here, so a caller who needs to know whether the view owned the image must ask
// GetOwnsImage first, as dropEvent does.
TImageData* TImageView::ExtractImage()
{
    TImageData* image = image_;
    if (image != nullptr) image->RemoveObserver(this);
    image_ = nullptr;
    ownsImage_ = true;
    pipeline_->Close();
    SetActive(false);
    UpdateScrollBars();
    return image;
}

void TImageView::ImageDataDestroying(TImageData& image)
{
    if (&image != image_) return;
    // Someone else frees it: close without freeing.
    ownsImage_ = false;
    CloseImage();
}

void TImageView::SetActive(bool flag)
{
    if (flag == active_) return;
    active_ = flag;
    // The active state shows in the caption alone, so without a caption there is nothing to
    // repaint.
    if (DrawCaption) update();
}

bool TImageView::HasScrollBars() const
{
    return pipeline_->ViewPort().HScrollMax() > 0 || pipeline_->ViewPort().VScrollMax() > 0;
}

bool TImageView::GetNegative() const { return (pipeline_->IntensityProps().Flags & IntensityFlagNegative) != 0; }

// --- setters ---------------------------------------------------------------------------------------

void TImageView::SetMedian(bool flag)
{
    pipeline_->SetMedian(flag);
    update();
}
void TImageView::SetMirrorX(bool flag) { pipeline_->SetMirrorX(flag); }
void TImageView::SetMirrorY(bool flag) { pipeline_->SetMirrorY(flag); }
void TImageView::SetRotation(int32_t degrees) { pipeline_->SetRotation(degrees); }
void TImageView::SetSharpen(bool flag)
{
    pipeline_->SetSharpen(flag);
    update();
}
void TImageView::SetSmoothen(bool flag)
{
    pipeline_->SetSmoothen(flag);
    update();
}
void TImageView::SetIntensityFlag(bool flag)
{
    pipeline_->SetIntensityFlag(flag);
    update();
}
void TImageView::SetWiener(bool flag)
{
    pipeline_->SetWiener(flag);
    update();
}
void TImageView::SetWienerNoise(double value)
{
    pipeline_->SetWienerNoise(value);
    update();
}
void TImageView::SetHomomorphic(bool flag, TImageBuffer spectrum)
{
    pipeline_->SetHomomorphic(flag, std::move(spectrum));
    update();
}
void TImageView::SetSoftTissueMode(int32_t mode)
{
    pipeline_->SetSoftTissueMode(mode);
    update();
}
void TImageView::SetClaheClip(double value) { pipeline_->SetClaheClip(value); }
void TImageView::SetSuperFilter(bool flag)
{
    pipeline_->SetSuperFilter(flag);
    update();
}
void TImageView::SetSuperFilterText(const std::string& text)
{
    pipeline_->SetSuperFilterText(text);
    update();
}

void TImageView::SetNegative(bool flag)
{
    // A reference into the pipeline's own settings: only the negative bit changes and the other
    // flags stay. GetNegative reads the same bit.
    int32_t& flags = pipeline_->IntensityProps().Flags;
    flags = flag ? flags | IntensityFlagNegative : flags & ~IntensityFlagNegative;
    update();
}

// --- geometry and scroll bars ----------------------------------------------------------------------

void TImageView::Layout()
{
    // Nothing can be laid out while no pipeline is installed; InstallPipeline calls Layout once it
    // has one.
    if (!pipeline_) return;
    // The caption is a quarter higher than the font: a font height of 16 gives 20, and 15 gives 18
    // as the division rounds down.
    captionHeight_ = fontMetrics().height() * 5 / 4;
    // Keeps the last column and row out of the pipeline's rectangle for the edge lines that
    // paintEvent draws there.
    const int32_t edge = DrawEdges ? 1 : 0;
    const TRect view{0, DrawCaption ? captionHeight_ : 0, width() - edge, height() - edge};
    pipeline_->SetViewRect(view);
    UpdateScrollBars();
}

void TImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Reported([&] { Layout(); });
}

void TImageView::UpdateScrollBars()
{
    if (!pipeline_) return;
    // setRange and setValue emit valueChanged; while this flag is set ScrollBarMoved ignores it,
    // so refreshing the bars does not write positions back into the view port.
    updatingScrollBars_ = true;
    const TViewPortMgr& port = pipeline_->ViewPort();
    const TRect view = port.ClientViewRect();
    const int32_t extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    struct TBar {
        QScrollBar* bar;
        int32_t max, pos, page;
    };
    for (const TBar& b : {TBar{hBar_, port.HScrollMax(), port.HScrollPos(), port.HScrollPage()},
                          TBar{vBar_, port.VScrollMax(), port.VScrollPos(), port.VScrollPage()}}) {
        // The bar's range ends where its page still fits.
        b.bar->setRange(0, std::max(0, b.max - b.page + 1));
        b.bar->setPageStep(std::max(1, b.page));
        b.bar->setSingleStep(1);
        b.bar->setValue(b.pos);
        b.bar->setVisible(b.max > 0);
    }
    const bool both = hBar_->isVisible() && vBar_->isVisible();
    // The bars lie inside the view's bottom and right borders. When both show, each is shortened
    // by one bar's thickness so that they do not overlap in the corner.
    hBar_->setGeometry(view.Left, view.Bottom - extent, RectWidth(view) - (both ? extent : 0), extent);
    vBar_->setGeometry(view.Right - extent, view.Top, extent, RectHeight(view) - (both ? extent : 0));
    updatingScrollBars_ = false;
}

void TImageView::ScrollBarMoved(bool horizontal, int value)
{
    if (updatingScrollBars_ || !pipeline_) return;
    Reported([&] {
        if (horizontal) pipeline_->SetHScrollPos(value);
        else pipeline_->SetVScrollPos(value);
    });
}

// --- mouse -----------------------------------------------------------------------------------------

void TImageView::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (Mode == ModeNone) return;
    const TPoint point{event->position().toPoint().x(), event->position().toPoint().y()};
    mouseIsDown_ = true;
    downButton_ = event->button();
    downPoint_ = point;
    // Panning is computed from the scroll position at the press, not from step to step, so
    // rounding does not add up during a drag.
    downScroll_ = {pipeline_->GetHScrollPos(), pipeline_->GetVScrollPos()};
    // A position the mouse cannot have, so HandleMove below counts the press itself as a move.
    lastPoint_ = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    grabMouse();
    Reported([&] {
        HandleMove(point, event->modifiers());
        if (Mode == ModeAnnotations && pipeline_->ActiveOverlay != nullptr)
            pipeline_->ActiveOverlay->MouseDown(event->button(), event->modifiers(), point.X, point.Y);
    });
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    const TPoint point{event->position().toPoint().x(), event->position().toPoint().y()};
    if (Mode == ModeDragOut) {
        // The drag starts once the mouse went the toolkit's distance.
        if (mouseIsDown_ && HasImageData() &&
            (event->position().toPoint() - QPoint(downPoint_.X, downPoint_.Y)).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
    if (Mode == ModeNone) return;
    Reported([&] { HandleMove(point, event->modifiers()); });
}

// Applies the current Mode to a mouse position, for presses and moves alike. Apart from
// ModeAnnotations, work is done only with the button down and the position changed, which spares
// repeated events at the same point.
void TImageView::HandleMove(TPoint point, Qt::KeyboardModifiers modifiers)
{
    const bool moved = point != lastPoint_;
    lastPoint_ = point;
    const TRect view = pipeline_->GetViewRect();
    // At least 1, so that a view without width or height does not divide by zero below.
    const double vw = std::max(1, RectWidth(view)), vh = std::max(1, RectHeight(view));
    switch (Mode) {
    case ModePan:
        if (mouseIsDown_ && moved) {
            // The picture follows the mouse: pressed at X 100 with scroll 50 and moved to 80, the
            // view scrolls to 70.
            pipeline_->ViewPort().ScrollTo(downPoint_.X + downScroll_.X - point.X, downPoint_.Y + downScroll_.Y - point.Y);
            pipeline_->Invalidate(1);
            UpdateScrollBars();
        }
        break;
    case ModeBrightnessContrast:
        if (mouseIsDown_ && moved) {
            // Counted from the press point, not from the earlier setting: the press itself sets 1
            // and 0. In a view 400 wide, 100 pixels to the left give 1.5; in one 400 high, 100
            // pixels up give 0.5.
            pipeline_->SetBrightnessContrast(1 + 2 * (downPoint_.X - point.X) / vw, 2 * (downPoint_.Y - point.Y) / vh);
            update();
            if (OnBrightnessContrastChanged) OnBrightnessContrastChanged();
        }
        break;
    case ModeCurve:
        if (mouseIsDown_ && moved) {
            // Dragging up by a tenth of the view's height gives 1, down gives negative values; the
            // second parameter is fixed at 0.5.
            pipeline_->SetCurve(10 * (downPoint_.Y - point.Y) / vh, 0.5);
            update();
            if (OnCurveChanged) OnCurveChanged();
        }
        break;
    case ModeAnnotations:
        if (pipeline_->ActiveOverlay != nullptr) pipeline_->ActiveOverlay->MouseMove(modifiers, point.X, point.Y);
        break;
    default: break;
    }
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (Mode == ModeNone) return;
    releaseMouse();
    mouseIsDown_ = false;
    const QPoint p = event->position().toPoint();
    Reported([&] {
        if (pipeline_->ActiveOverlay != nullptr) pipeline_->ActiveOverlay->MouseUp(event->button(), event->modifiers(), p.x(), p.y());
    });
}

void TImageView::wheelEvent(QWheelEvent* event)
{
    CoreLogMessage("ImageView.HandleMouseWheel", 0, 1);
    // Accepted also when nothing is zoomed, so the wheel does not go on to a parent widget and
    // scroll it.
    event->accept();
    if (!pipeline_->ZoomEnabled || !HasImageData()) return;
    const QPoint p = event->position().toPoint();
    // Set before the zoom changes, so that SetZoom works with the mouse position as the view
    // centre.
    pipeline_->ViewPort().ViewCentre = {p.x(), p.y()};
    const bool fine = event->modifiers() & Qt::AltModifier;
    // The normal step is the product of both: with a small step of 1.1 and a large one of 1.5 it
    // is 1.65, with Alt 1.1. Steps are factors, so one turn forward and one back return to the
    // same zoom unless SetZoom limits it.
    const double step = fine ? pipeline_->ZoomStepSmall : pipeline_->ZoomStepLarge * pipeline_->ZoomStepSmall;
    // Alt turns a wheel's turn into a horizontal one on some systems.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    Reported([&] {
        pipeline_->SetZoom(delta < 0 ? pipeline_->GetZoom() / step : pipeline_->GetZoom() * step);
        UpdateScrollBars();
    });
    update();
}

// --- drag and drop ---------------------------------------------------------------------------------

void TImageView::StartDrag()
{
    // The press ends here: exec runs its own event loop until the drop, and the button's release
    // may never reach this widget. Without the reset, the next move would start another drag.
    mouseIsDown_ = false;
    releaseMouse();
    auto* drag = new QDrag(this);
    drag->setMimeData(NewDragData());
    drag->exec(Qt::MoveAction);
}

QMimeData* TImageView::NewDragData() const
{
    auto* data = new QMimeData;
    data->setData(ImageViewDragMimeType, DragPayload(dragId_));
    return data;
}

// Finds the view a drag came from, or null for other data, another process, a malformed payload or
// a view that is gone. It can return this view itself, so the callers compare.
TImageView* TImageView::DragSource(const QMimeData* data) const
{
    if (data == nullptr || !data->hasFormat(ImageViewDragMimeType)) return nullptr;
    const QList<QByteArray> parts = data->data(ImageViewDragMimeType).split(':');
    if (parts.size() != 2 || parts[0] != QByteArray::number(QCoreApplication::applicationPid())) return nullptr;
    bool ok = false;
    const qulonglong id = parts[1].toULongLong(&ok);
    if (!ok) return nullptr;
    const auto it = LiveViews().find(id);
    return it != LiveViews().end() ? it->second : nullptr;
}

void TImageView::dragEnterEvent(QDragEnterEvent* event)
{
    TImageView* source = DragSource(event->mimeData());
    if (source != nullptr && source != this && source->HasImageData()) event->acceptProposedAction();
    else event->ignore();
}

void TImageView::dragMoveEvent(QDragMoveEvent* event)
{
    TImageView* source = DragSource(event->mimeData());
    if (source != nullptr && source != this && source->HasImageData()) event->acceptProposedAction();
    else event->ignore();
}

void TImageView::dropEvent(QDropEvent* event)
{
    TImageView* source = DragSource(event->mimeData());
    // Checked again at the drop, since the source may have lost its image since the drag entered.
    if (source == nullptr || source == this || !source->HasImageData()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Read before ExtractImage, which resets the source's ownership flag. The image moves over
    // with the ownership it had, so a borrowed image stays borrowed.
    const bool owns = source->GetOwnsImage();
    TImageData* image = source->ExtractImage();
    Reported([&] { SetImage(image, owns); });
}

// --- painting --------------------------------------------------------------------------------------

int32_t TImageView::CaptionTextY(const QPainter& canvas) const
{
    return (captionHeight_ - canvas.fontMetrics().height()) / 2 + 1 + canvas.fontMetrics().ascent();
}

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    if (DrawCaption) {
        const QPalette& colours = palette();
        canvas.fillRect(QRect(0, 0, width(), captionHeight_ + 1), active_ ? colours.color(QPalette::Highlight) : colours.color(QPalette::Window));
        canvas.setPen(active_ ? QColor(Qt::white) : colours.color(QPalette::Inactive, QPalette::WindowText));
        PaintCaptionText(canvas, QRect(0, 0, width(), captionHeight_));
    }
    pipeline_->Paint(canvas);
    // Drawn after the pipeline, on the column and row that Layout left free.
    if (DrawEdges) {
        canvas.setPen(palette().color(QPalette::Dark));
        canvas.drawLine(0, height() - 1, width() - 1, height() - 1);
        canvas.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
}

void TImageView::PaintCaptionText(QPainter& canvas, const QRect& rect)
{
    const int32_t y = CaptionTextY(canvas);
    if (!HasImageData()) {
        canvas.drawText(2, y, QStringLiteral("?"));
        return;
    }
    const TDateTime time = image_->GetMeta().GetImageTime();
    // A time of 0 counts as no image time and is left out.
    if (time != 0) canvas.drawText(2, y, QString::fromStdString(FormatDateTime(ProgramFormatSettings().ShortDateFormat, time)));
    PaintSettingsSummary(canvas, rect);
}

void TImageView::PaintSettingsSummary(QPainter& canvas, const QRect& rect)
{
    const QString text = QString::fromStdString(SettingsSummary());
    // The text ends 22 pixels before the right border, or 4 pixels when neither scroll bar is
    // visible.
    int32_t x = rect.width() - canvas.fontMetrics().horizontalAdvance(text) - 22;
    if (!hBar_->isVisible() && !vBar_->isVisible()) x += 18;
    canvas.drawText(x, CaptionTextY(canvas), text);
}

// Lists size and pixel format, then only the settings that differ from their neutral value, for
// example "[1024x768, ...] Neg Zoom 150%". An image without a buffer shows as 0x0.
std::string TImageView::SettingsSummary() const
{
    if (!HasImageData()) return {};
    IntfPtr<IHvxMemoryIpp> buffer = image_->GetIppBuffer();
    const TPoint size = buffer ? buffer->GetDimensions() : TPoint{};
    std::string text = "[" + std::to_string(size.X) + "x" + std::to_string(size.Y) + ", " +
                       PixelFormatName(buffer ? buffer->GetPixelFormat() : 0) + "]";
    const TImagePipeline& p = *pipeline_;
    if (GetNegative()) text += " Neg";
    if (p.GetSuperFilter()) text += " Sf" + p.GetSuperFilterText();
    if (p.GetSharpen()) text += " Sharpen";
    if (p.GetSmoothen()) text += " Smoothen";
    if (p.GetMedian()) text += " MF";
    if (p.GetEmboss()) text += " EF";
    if (p.GetWiener()) text += " WF";
    if (p.GetHomomorphic()) text += " HF";
    if (p.GetSoftTissueMode() != 0) text += " StF";
    // Compared after rounding to whole percent, so a zoom of 1.001 counts as 100 and is not
    // mentioned.
    const int64_t zoom = Round(p.GetZoom() * 100);
    if (zoom != 100) text += " Zoom " + std::to_string(zoom) + "%";
    const TImgPropsIntensity& props = p.IntensityProps();
    // Value3 and Value4 are shown on a scale with 50 as neutral: a Value3 of 1.5 gives "C25", a
    // Value4 of 0.2 gives "B60".
    if (props.Value3 != 1) text += " C" + std::to_string(Round((1 - props.Value3) * 50 + 50));
    if (props.Value4 != 0) text += " B" + std::to_string(Round(props.Value4 * 50 + 50));
    if (props.Gamma != 0) text += " G" + Formatted("%.1f", props.Gamma);
    if (props.Contrast != 0.5) text += " S" + Formatted("%.5f", props.Contrast);
    return text;
}

}  // namespace orbenta
