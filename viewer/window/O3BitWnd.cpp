/*
 * Shows one image in a widget with zoom, scrolling, captions, annotations and other overlays. The
 * filter processor holds the pixels, the calculator the view geometry, and photoData_ the record
 * whose settings are applied. Changes do not paint: they update that state, add bits to
 * pendingFlags_ and schedule an update, and Paint later collects the bits, has RebuildBuffers
 * renew what they ask for and draws the result. A change of the view goes through the calculator
 * first, then the scroll bars and InvalidateImage. The calculator counts image rows from the top,
 * while annotations and DIB rows count from the bottom, so the conversions between them flip y.
 */
#include "viewer/window/O3BitWnd.h"

#include "viewer/window/O3ImgArea.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/LoupeMgr.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "imaging/ui/DibDrawing.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/annotations/ui/AnnotViewport.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "model/ui/ImageStatusMark.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/window/RectConversion.h"

namespace orbenta {

// May stay null. Windows then use default settings and all count as active, nothing is saved, the
// loupe is not prepared and the wheel is left to the parent.
IImageWindowHost* ImageWindowHost = nullptr;

namespace {

constexpr float MaxZoom = 50.0f;
constexpr int32_t RoleMaximise = 2504;
constexpr int32_t RoleFullScreen = 2505;

const TImageWindowSettings& DefaultSettings() {
    static const TImageWindowSettings Defaults;
    return Defaults;
}

QFont CaptionFont(const QFont& Base) {
    QFont Font = Base;
    Font.setPointSize(8);
    return Font;
}

// Fills an 8- or 32-bit image with Value (an index or a colour) outside Inside, which the caller
// is about to write whole: a client-sized fill of what is overwritten at once would cost a pass.
void FillAround(QImage& Image, const QRect& Inside, uint32_t Value) {
    // An empty Inside leaves Kept empty, and the whole image is filled. RebuildBuffers relies on
    // this when there is nothing to write or when resampling failed.
    const QRect Kept = Inside & Image.rect();
    const bool Wide = Image.depth() == 32;
    // From is included and To is not, whereas QRect's right() is the last column inside. For a
    // kept part of columns 10 to 89 in a 100-pixel row, the calls below fill 0 to 9 and 90 to 99.
    auto Fill = [&](uchar* Row, int From, int To) {
        if (From >= To) return;
        if (Wide) std::fill(reinterpret_cast<uint32_t*>(Row) + From, reinterpret_cast<uint32_t*>(Row) + To, Value);
        else std::memset(Row + From, int(Value & 0xFF), size_t(To - From));
    };
    for (int Y = 0; Y < Image.height(); ++Y) {
        uchar* Row = Image.scanLine(Y);
        if (Kept.isEmpty() || Y < Kept.top() || Y > Kept.bottom()) {
            Fill(Row, 0, Image.width());
        } else {
            Fill(Row, 0, Kept.left());
            Fill(Row, Kept.right() + 1, Image.width());
        }
    }
}

// The full-screen form: one bare image window over the whole screen, showing a copy of its
// owner's record, which the form keeps. It asks its owner before it closes (Escape or the
// window's close). The owner (an image window) may go while the form is shown: the form then goes
// with it, never the owner's code after the modal call.
class TFullScreenForm : public QDialog {
public:
    TFullScreenForm(QWidget* Owner, std::unique_ptr<TPhotoData> Record)
        : QDialog(Owner), Window(new TO3BitmapWindow(this)), Record(std::move(Record)) {
        Window->setObjectName("FullScreenWindow");
        auto* Layout = new QVBoxLayout(this);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Window);
    }
    // The window shows the record: it goes before the record does.
    ~TFullScreenForm() override { delete Window; }
    TFullScreenForm(const TFullScreenForm&) = delete;
    TFullScreenForm& operator=(const TFullScreenForm&) = delete;

    // Escape and the window's close both arrive here through QDialog's reject. The query runs
    // while the window and its record still exist, so the owner can copy the settings back.
    void done(int Result) override {
        if (OnCloseQuery) OnCloseQuery();
        QDialog::done(Result);
    }

    TO3BitmapWindow* Window;
    // Members are destroyed before QWidget's destructor deletes child widgets. Without the
    // explicit delete in the destructor the window would outlive the record it points to.
    std::unique_ptr<TPhotoData> Record;
    std::function<void()> OnCloseQuery;
};

}  // namespace

// The annotations' view of the window: its own conversions between client and annotation points.
class TO3BitmapWindow::TViewport : public TAnnotViewport {
public:
    explicit TViewport(const TO3BitmapWindow& Window) : window_(Window) {}
    TPoint ScreenToAnnot(const TPoint& P) const override { return window_.ScreenToAnnot(P); }
    TDPoint AnnotToScreenF(const TDPoint& P) const override { return window_.AnnotToScreenF(P); }
    // A length has no origin, so unlike the points it needs no flip.
    TPoint ScreenSizeToAnnot(const TPoint& Size) const override { return window_.ScreenDeltaToImage(Size); }
    int32_t ImageWidth() const override { return window_.imageWidth_; }
    int32_t ImageHeight() const override { return window_.imageHeight_; }

private:
    const TO3BitmapWindow& window_;
};

TO3BitmapWindow::TO3BitmapWindow(QWidget* Owner)
    : QWidget(Owner), processor_(std::make_unique<TObDibFilterProcessor>()),
      viewport_(std::make_unique<TViewport>(*this)) {
    // Qt no longer clears the background before a paint, so Paint has to cover the whole widget
    // itself: caption, border, bands and image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Mouse moves arrive without a pressed button as well.
    setMouseTracking(true);
    RegisterWindow();
    CreateAnalysisDisplays();
    horzBar_ = new QScrollBar(Qt::Horizontal, this);
    vertBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* Bar : {horzBar_, vertBar_}) {
        Bar->hide();
        Bar->setFocusPolicy(Qt::NoFocus);
        // UpdateScrollbars also changes the bars' values, and that emits this same signal. The
        // flag lets only the other changes, such as the user's dragging, move the origin.
        connect(Bar, &QScrollBar::valueChanged, this, [this, Bar](int Position) {
            if (!inScrollBarUpdate_) ScrollBarScroll(Bar, Position);
        });
    }
}

TO3BitmapWindow::~TO3BitmapWindow() {
    // A full-screen form still shown goes with this window and asks it nothing on the way.
    if (fullScreenForm_) static_cast<TFullScreenForm*>(fullScreenForm_)->OnCloseQuery = nullptr;
    UnregisterWindow();
    // The editor was built on viewport_ and its callbacks use this window, so it goes while both
    // are still whole, whatever the order of the members.
    editor_.reset();
}

bool TO3BitmapWindow::HasImage() const { return processor_->HasOrgDib(); }

const TImageWindowSettings& TO3BitmapWindow::Settings() const {
    return ImageWindowHost ? ImageWindowHost->WindowSettings() : DefaultSettings();
}

bool TO3BitmapWindow::IsActive() const { return !ImageWindowHost || ImageWindowHost->IsCurrentWindow(*this); }

void TO3BitmapWindow::SetDibHandle(HGLOBAL Handle, TPhotoData* Record, bool LutOnly, bool Foreground) {
    // Closing the form copies its settings back into photoData_. That has to happen while
    // photoData_ is still the record the form was opened for, so it comes before everything else.
    if (fullScreenForm_) fullScreenForm_->close();
    ResetZooming();
    // The loupe's copy belongs to the old image. Hiding it also keeps InvalidateImage from
    // preparing it halfway through the change; it is prepared again further down.
    HideLoupe();
    processor_->SetName(Record ? Format("O3BitmapWindow(%s)", Record->GetDisplayId()) : "O3BitmapWindow");
    processor_->SetDib(Handle, true);
    LogImage("Releasing RestoreBm and PaintBm", llTrace);
    // Null bitmaps never match the size of a visible widget, so the next RebuildBuffers creates
    // both afresh instead of showing remains of the old image.
    restoreBm_ = QImage();
    paintBm_ = QImage();
    SetPhotoData(Record);
    if (HasImage()) {
        const bool SmallArea = ImageWindowHost && ImageWindowHost->IsSmallAreaWindow(*this);
        // Set before SetImageSize, whose recalculation uses the mode. Letters are shown as
        // documents, except in a small-area window.
        calculator_.SetDocumentMode(Record && Record->GetFlag(PhotoFlagIsLetter) && !SmallArea);
        {
            // The block ends the lock as soon as the size is read, before the filters run on the
            // image.
            IntfPtr<IObDibLock> Lock = processor_->OrgDib().Lock();
            imageWidth_ = Lock->Width();
            imageHeight_ = Lock->Height();
        }
        calculator_.SetImageSize(imageWidth_, imageHeight_);
        calculator_.SetScrollBarSizes(vertBar_->sizeHint().width(), horzBar_->sizeHint().height());
    } else {
        unsetCursor();
        imageWidth_ = 0;
        imageHeight_ = 0;
        calculator_.SetDocumentMode(false);
        calculator_.Reset();
    }
    UpdateEnhancement({}, Foreground, true, LutOnly);
    // Comes after UpdateEnhancement, so that the loupe copies the filtered pixels of the new
    // image.
    if (cursorMode_ == TCursorMode::InLoupe) PrepareLoupe();
    scrolled_ = false;
    UpdateScrollbars();
    pendingFlags_ |= RebuildAll;
    update();
}

// The handle is taken out of the processor before CloseDib, so that closing does not dispose of
// what the caller receives.
HGLOBAL TO3BitmapWindow::GrabOrgDibHandle() {
    HGLOBAL Handle = processor_->OrgDib().ReleaseHandle();
    CloseDib();
    return Handle;
}

HGLOBAL TO3BitmapWindow::GetOrgDibHandle() const { return processor_->OrgDib().Handle(); }

HGLOBAL TO3BitmapWindow::GetDisplayedDib() const { return processor_->GetCurrentDib().Handle(); }

HGLOBAL TO3BitmapWindow::GetShownPixels() const { return processor_->ShownPixels().Handle(); }

// The processor's own table goes first, since it may carry grey levels not written into the DIB.
// An empty result means a true-colour image, and RebuildBuffers picks its bitmap format by that.
QList<QRgb> TO3BitmapWindow::GetShownColours() const {
    const std::span<const TRGBQuad> Table = processor_->ShownColourTable();
    if (Table.empty()) return DibShownColourTable(GetShownPixels());
    QList<QRgb> Colours;
    Colours.reserve(qsizetype(Table.size()));
    for (const TRGBQuad& Entry : Table) Colours.push_back(qRgb(Entry.rgbRed, Entry.rgbGreen, Entry.rgbBlue));
    return Colours;
}

void TO3BitmapWindow::FreeRtDibHandle() { processor_->StartFilter(false); }

// The record is kept by pointer only: it must live until another one, or null, is set. With null
// the editor is dropped and no annotations are shown.
void TO3BitmapWindow::SetPhotoData(TPhotoData* Record) {
    photoData_ = Record;
    if (Record && !AnnotationsOff) {
        LogImage(Format("annotations '%s' ==> view '%s'", Trim(Record->ImageId), objectName().toStdString()), llTrace);
    }
    RebindAnnotations();
    ClearInferenceDisplay();
    ClearSoAnnotations();
}

void TO3BitmapWindow::RebindAnnotations() {
    // The old editor is tied to the former record's annotation list, so it goes first, even when
    // no new one follows.
    editor_.reset();
    if (!photoData_ || !photoData_->Annotations || AnnotationsOff) return;
    SyncAnnotationMeasure();
    editor_ = std::make_unique<TAnnotEditor>(*photoData_->Annotations, *viewport_);
    editor_->PaintOptions = Settings().AnnotPaint;
    // Done before OnDrawItemChanged is connected below, so that handing over the current item does
    // not call back into SetDrawItem.
    editor_->SetDrawItem(drawItem_);
    editor_->OnRepaint = [this] { RebuildPaintBuffer(RebuildAnnotations); };
    editor_->OnSave = [this] { SaveImageChanges(); };
    editor_->OnShowItem = [this](TAnnotItem& Item, bool IsNew) {
        if (ImageWindowHost) ImageWindowHost->ShowAnnotItem(*this, Item, IsNew);
    };
    editor_->OnPick = [this](const TPoint& P) {
        if (ImageWindowHost) ImageWindowHost->ToolBoxPick(*this, P);
    };
    editor_->OnDrawItemChanged = [this](uint8_t Item) { SetDrawItem(Item); };
}

void TO3BitmapWindow::SaveImageChanges() {
    // A record without an image id is not saved; the wheel handler makes the same test.
    if (ImageWindowHost && photoData_ && !photoData_->ImageId.empty()) ImageWindowHost->SaveImageChanges(*this);
}

void TO3BitmapWindow::SyncAnnotationMeasure() {
    if (!photoData_ || !photoData_->Annotations) return;
    // Lengths are in the image's own units: a calibration changes the record, not the list.
    photoData_->Annotations->Calibration = {photoData_->GetPixelSizeX(), photoData_->GetPixelSizeY()};
    photoData_->Annotations->Settings = Settings().AnnotMeasure;
}

void TO3BitmapWindow::PaintAnnotations(QImage& PaintBm) {
    if (!editor_) return;
    // Repeated at every paint, so a new calibration or changed settings show at the next redraw
    // without rebuilding the editor.
    SyncAnnotationMeasure();
    editor_->PaintOptions = Settings().AnnotPaint;
    QPainter Canvas(&PaintBm);
    // Items that reach past the image are cut at its edge instead of running into the bands around
    // it.
    Canvas.setClipRect(ToQRect(calculator_.GetDestRect()));
    editor_->Paint(Canvas);
}

void TO3BitmapWindow::UpdateEnhancement(std::span<const double> Levels, bool /*Foreground*/, bool RefreshDialog,
                                        bool LutOnly) {
    LogImage(Format("TO3BitmapWindow.UpdateEnhancement: %s", objectName().toStdString()), llTrace);
    if (photoData_ && HasImage()) {
        bool ColoursOnly = false;
        // A failing filter is logged and leaves ColoursOnly false. The window is then redrawn in
        // full with whatever the processor holds, and the caption and the dialog are still brought
        // up to date.
        try {
            ColoursOnly = processor_->ApplyImageSettings(*photoData_, Levels, LutOnly, false);
        } catch (const std::exception& E) {
            LogImage(Format("Exception in TO3BitmapWindow.UpdateEnhancement.ApplyPhotoTrans with image %s: %s",
                            photoData_->GetDisplayId(), E.what()),
                     llError);
        }
        // Qt paints in true colour: no palette to realise, the image is just drawn again. When
        // only the colour table changed, the restore bitmap's values still hold and are shown
        // through the new table without resampling.
        if (ColoursOnly) RebuildPaintBuffer(RebuildAnnotations);
        else InvalidateImage(true);
    } else {
        update();
    }
    // The caption lists filters, contrast, brightness and gamma, so it changes along with them.
    UpdateInfoCaption(IsActive());
    if (RefreshDialog && ImageWindowHost) ImageWindowHost->RefreshEnhancementDialog(*this);
}

void TO3BitmapWindow::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    DoResize();
}

void TO3BitmapWindow::DoResize() {
    LogImage(Format("%s.DoResize", objectName().toStdString()), llTrace);
    // A quarter more than the font's height: a height of 13 gives 13 * 5 / 4 = 16 in whole
    // numbers. Without the caption option the height is 0 and the image area starts at the top.
    captionHeight_ = (Options & OptCaption) ? QFontMetrics(CaptionFont(font())).height() * 5 / 4 : 0;
    // The border is a single line along the right and bottom edges only, as Paint draws it, so
    // only those two sides lose a pixel.
    const int32_t Less = (Options & OptBorder) ? 1 : 0;
    const TRect Draw{0, captionHeight_, width() - Less, height() - Less};
    LogImage(Format("DrawRect set to %d,%d,%d,%d", Draw.Left, Draw.Top, Draw.Right, Draw.Bottom), llTrace);
    calculator_.SetClientRect(Draw);
    UpdateScrollbars();
    // The loupe's side is a fraction of the window's size, so a resize needs a new bitmap and a
    // new copy.
    if (loupe_ && loupe_->IsActive()) PrepareLoupe();
}

void TO3BitmapWindow::PrepareLoupe() {
    if (!ImageWindowHost || !HasImage() || ImageWindowHost->IsSmallAreaWindow(*this)) return;
    if (!loupe_) loupe_ = std::make_unique<TLoupeMgr>(*this);
    try {
        // Copying the whole image may fail, for instance for lack of memory. The window then goes
        // on without a loupe.
        loupe_->Prepare();
    } catch (const std::exception& E) {
        LogImage(Format("Loupe of %s: %s", objectName().toStdString(), E.what()), llError);
        loupe_->Hide();
    }
}

void TO3BitmapWindow::HideLoupe() {
    if (loupe_) loupe_->Hide();
}

void TO3BitmapWindow::RefreshLoupe() {
    if (cursorMode_ == TCursorMode::InLoupe) PrepareLoupe();
}

void TO3BitmapWindow::UpdateScrollbars() {
    // setRange and setValue below emit valueChanged. Without the flag those signals would come
    // back as scrolling by the user and move the origin during the update.
    inScrollBarUpdate_ = true;
    const bool Needed = calculator_.ScrollNeeded();
    // A document fills the width and scrolls only vertically.
    const bool ShowHorz = Needed && !calculator_.DocumentMode();
    const TRect Client = calculator_.GetClientRect();
    const TRect Source = calculator_.GetSourceRect();
    if (ShowHorz) {
        const int32_t SourceWidth = Source.Right - Source.Left;
        const int32_t Height = horzBar_->sizeHint().height();
        // The position is the first image column shown. With 2000 columns of which 500 are
        // visible, the range is 0 to 1500, a page 500 and a single step 201. The 1 added to the
        // step keeps it above zero for tiny images.
        horzBar_->setRange(0, std::max(0, imageWidth_ - SourceWidth));
        horzBar_->setPageStep(SourceWidth);
        horzBar_->setSingleStep(imageWidth_ / 10 + 1);
        horzBar_->setValue(Source.Left);
        horzBar_->setGeometry(Client.Left, Client.Bottom - Height, Client.Right - Client.Left, Height);
    }
    horzBar_->setVisible(ShowHorz);
    if (Needed) {
        const int32_t SourceHeight = Source.Bottom - Source.Top;
        const int32_t Width = vertBar_->sizeHint().width();
        vertBar_->setRange(0, std::max(0, imageHeight_ - SourceHeight));
        vertBar_->setPageStep(SourceHeight);
        vertBar_->setSingleStep(imageHeight_ / 10 + 1);
        vertBar_->setValue(Source.Top);
        // With both bars shown the vertical one ends above the horizontal one, so they do not
        // overlap in the corner.
        const int32_t Less = ShowHorz ? horzBar_->sizeHint().height() : 0;
        vertBar_->setGeometry(Client.Right - Width, Client.Top, Width, Client.Bottom - Client.Top - Less);
    }
    vertBar_->setVisible(Needed);
    inScrollBarUpdate_ = false;
}

void TO3BitmapWindow::ScrollBarScroll(QScrollBar* Bar, int32_t Position) {
    const TRect Source = calculator_.GetSourceRect();
    // One bar moves one axis; the other coordinate is taken from the current source rectangle.
    const TPoint Origin = Bar == horzBar_ ? TPoint{Position, Source.Top} : TPoint{Source.Left, Position};
    if (calculator_.SetOrigin(Origin)) {
        scrolled_ = true;
        InvalidateImage(true);
    }
}

void TO3BitmapWindow::InvalidateImage(bool RefreshLoupe) {
    // The loupe magnifies the shown image: a new filter result or view needs a new copy.
    if (RefreshLoupe && loupe_ && loupe_->IsActive()) PrepareLoupe();
    RebuildPaintBuffer(RebuildAll);
}

void TO3BitmapWindow::RebuildPaintBuffer(uint8_t Flags) {
    // Several requests may merge into one paint, so the bits are added up and not replaced. The
    // update is only scheduled: Paint runs later from the event loop.
    pendingFlags_ |= Flags;
    update(ToQRect(calculator_.GetViewRect()));
}

void TO3BitmapWindow::UpdateInfoCaption(bool Active) {
    captionActive_ = Active;
    BuildCaptions();
    const TRect Client = calculator_.GetClientRect();
    update(Client.Left, Client.Top - captionHeight_, Client.Right - Client.Left + 1, captionHeight_ + 1);
}

void TO3BitmapWindow::BuildCaptions() {
    leftCaption_.clear();
    rightCaption_.clear();
    if (!(Options & OptCaption)) return;
    if (!photoData_) {
        leftCaption_ = "?";
        return;
    }
    const TImageWindowSettings& S = Settings();
    auto Join = [this](const std::string& Part) {
        if (Part.empty()) return;
        if (!leftCaption_.empty()) leftCaption_ += "  ";
        leftCaption_ += Part;
    };
    if (S.CaptionPhotoId) Join(photoData_->GetDisplayId());
    if (S.CaptionCreatedDate) Join(photoData_->GetCreatedDateText());
    if (S.CaptionToothPos && !photoData_->ToothCodes.empty()) {
        Join(fdi2externalLc(photoData_->ToothCodes, S.ToothNumbering));
    }
    if (S.CaptionNotes && photoData_->HasNotes()) Join(photoData_->GetNotesFirstLine());

    const uint32_t Flags = photoData_->Flags;
    auto Add = [this](const std::string& Item) {
        if (!rightCaption_.empty()) rightCaption_ += " ";
        rightCaption_ += Item;
    };
    if (Flags & PhotoFlagInvert) Add(GetLangStr(256));
    if (Flags & PhotoFlagSuperFilter) {
        // The level sits in the flag bits from bit 20 up; a 3 there ends the text in "A3".
        Add(GetLangStr(1139) + "A" + std::to_string(((Flags & PhotoFlagSuperFilterLevelMask) >> 20)));
    }
    if (Flags & PhotoFlagSharpen) Add(GetLangStr(393));
    if (Flags & PhotoFlagSmooth) Add(GetLangStr(496));
    if (Flags & PhotoFlagMedian) Add("MF");
    if (Flags & PhotoFlagEmboss) Add("EF");
    if (Flags & PhotoFlagStFilter) Add("StF");
    if (Flags & PhotoFlagTestFilter) Add("TestFilter");
    if (Flags & PhotoFlagClaheFilter) Add("Clahe");
    // Compared after rounding, so a zoom of 1.004 counts as 100 and is not mentioned, while 1.3
    // shows as 130%.
    const int64_t ZoomPercent = Round(calculator_.GetZoom() * 100);
    if (ZoomPercent != 100) rightCaption_ += " " + GetLangStr(255) + " " + std::to_string(ZoomPercent) + "%";
    if (HasImage()) {
        const double Shadow = photoData_->Display.Shadow;
        const double Highlight = photoData_->Display.Highlight;
        // Shadow 0 and highlight 1 are neutral and give no text; the formulas would yield 50 for
        // both. With 0.2 and 0.8, contrast is (1 - 0.6) * 50 + 50 = 70 and brightness 100 - 1.0 *
        // 50 = 50: a narrower range means more contrast, a lower one more brightness.
        if (!SameValue(Shadow, 0, 1e-10) || !SameValue(Highlight, 1, 1e-10)) {
            rightCaption_ += " C" + std::to_string(Round((1 - (Highlight - Shadow)) * 50 + 50)) + " B" +
                             std::to_string(Round(100 - (Shadow + Highlight) * 50));
        }
        // Shown with the sign reversed: a stored -0.5 reads as G0.5, with the locale's decimal
        // separator.
        if (!SameValue(photoData_->Display.Gamma, 0, 1e-10)) {
            rightCaption_ += " G" + FormatFloat("0.#", -photoData_->Display.Gamma, LocaleNumberSeparators());
        }
    }
}

void TO3BitmapWindow::DrawCaption(QPainter& Canvas) {
    const TRect Client = calculator_.GetClientRect();
    const QRect Strip(QPoint(Client.Left, Client.Top - captionHeight_), QPoint(Client.Right, Client.Top));
    const bool Active = captionActive_ || (Options & OptActiveCaption);
    const QPalette::ColorGroup Group = Active ? QPalette::Active : QPalette::Inactive;
    Canvas.fillRect(Strip, palette().color(Group, QPalette::Highlight));
    Canvas.setPen(palette().color(Group, QPalette::HighlightedText));
    Canvas.setFont(CaptionFont(font()));
    if (photoData_) {
        // The review status beside the drag icon; without one the strip shows through.
        const QColor StripColour = palette().color(Group, QPalette::Highlight);
        DrawImageStatusMark(Canvas, QRect(QPoint(16, 1), QPoint(33, captionHeight_ - 2)), photoData_->ImageStatus, true,
                            StripColour);
        const QRect Icon(0, 0, DragIconWidth, std::min(DragIconWidth, captionHeight_));
        QIcon::fromTheme("image-x-generic").paint(&Canvas, Icon);
    }
    // The text starts after what was drawn above: at 36 behind the status mark, which ends at 33,
    // at 18 behind the icon alone, and at 2 without a record.
    const int32_t LeftX = photoData_ ? (photoData_->ImageStatus != 0 ? 36 : 18) : 2;
    Canvas.drawText(QRect(LeftX, 2, width(), captionHeight_), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromStdString(leftCaption_));
    Canvas.drawText(QRect(0, 2, Client.Right - 4, captionHeight_), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromStdString(rightCaption_));
}

void TO3BitmapWindow::paintEvent(QPaintEvent* /*Event*/) {
    QPainter Canvas(this);
    Paint(Canvas);
}

void TO3BitmapWindow::Paint(QPainter& Canvas) {
    // A paint without a pending request, such as the one after the window was uncovered or its
    // caption updated, counts as a full rebuild.
    const uint8_t Flags = pendingFlags_ ? pendingFlags_ : RebuildAll;
    // Cleared before the work starts, so a rebuild requested by a callback during this paint is
    // kept for the next one.
    pendingFlags_ = 0;
    try {
        captionActive_ = IsActive();
        BuildCaptions();
        if (Options & OptCaption) DrawCaption(Canvas);
        if (Options & OptBorder) {
            Canvas.setPen(palette().color(QPalette::Dark));
            Canvas.drawLine(0, height() - 1, width() - 1, height() - 1);
            Canvas.drawLine(width() - 1, height() - 1, width() - 1, 0);
        }
        const QRect View = ToQRect(calculator_.GetViewRect());
        const QColor Outside = Settings().OutsideColor;
        if (!HasImage()) {
            Canvas.fillRect(View, Outside);
            return;
        }
        const QRect Dest = ToQRect(calculator_.GetDestRect());
        // The bands of the view around the image, first, so that they stand whatever fails below.
        Canvas.fillRect(QRect(QPoint(View.left(), View.top()), QPoint(View.right(), Dest.top() - 1)), Outside);
        // The corners are inclusive. An image starting at column 40 leaves columns up to 39 to
        // this band; when it starts at the view's own edge, the rectangle has no width and nothing
        // is filled.
        Canvas.fillRect(QRect(QPoint(View.left(), Dest.top()), QPoint(Dest.left() - 1, Dest.bottom())), Outside);
        Canvas.fillRect(QRect(QPoint(Dest.right() + 1, Dest.top()), QPoint(View.right(), Dest.bottom())), Outside);
        Canvas.fillRect(QRect(QPoint(View.left(), Dest.bottom() + 1), QPoint(View.right(), View.bottom())), Outside);
        RebuildBuffers(Flags);
        DrawPaintBuffer(Canvas, Dest);
        if (loupe_ && loupe_->IsShown()) {
            // Near the image's edge the loupe reaches over the bands around it.
            const TRect L = loupe_->ScreenRect();
            // A loupe of side 151 takes 153 pixels with its frame. Cutting at the view keeps it
            // from painting over the caption and the border.
            const QRect Frame = QRect(L.Left - 1, L.Top - 1, L.Right - L.Left + 2, L.Bottom - L.Top + 2).intersected(View);
            DrawPaintBuffer(Canvas, Frame);
        }
        if (!enhanceFrame_.isNull()) {
            Canvas.setPen(QColor(255, 0, 255));
            Canvas.setBrush(Qt::NoBrush);
            Canvas.drawRect(enhanceFrame_);
        }
    } catch (const std::exception& E) {
        // The exception ends here, because none may pass through Qt's event handling. What was
        // drawn before it stays on the screen.
        LogImage(E.what(), llError);
    }
}

void TO3BitmapWindow::DrawPaintBuffer(QPainter& Canvas, const QRect& Part) const {
    const QImage& Buffer = PaintBuffer();
    if (Buffer.format() == QImage::Format_Indexed8) DrawIndexedImage(Canvas, Part.topLeft(), Buffer, Part);
    else Canvas.drawImage(Part.topLeft(), Buffer, Part);
}

bool TO3BitmapWindow::HasOverlays() const {
    // An annotation list without items and without the ruler draws nothing.
    const bool Annotated = editor_ && (editor_->List().GetCount() > 0 || editor_->Ruler() != nullptr);
    // The loupe counts from the moment it is prepared, not only while it is shown. Pressing and
    // releasing the button therefore does not add or drop the paint bitmap, which would recreate
    // both buffers each time.
    return static_cast<bool>(OnDrawOverlays) || Annotated || (loupe_ && loupe_->IsActive()) || HasAnalysisDisplays();
}

void TO3BitmapWindow::RebuildBuffers(uint8_t Flags) {
    // Gray images keep their resampled values in an 8-bit restore bitmap under the shown DIB's
    // colour table, so that a new grey-level mapping only maps them again; true-colour images are
    // resampled into a 32-bit restore bitmap. The paint bitmap, the colours with what is drawn
    // over them, exists only while something draws over the image; otherwise the restore bitmap
    // is shown as it is (a gray one mapped on its way to the screen), sparing a client-sized copy
    // per paint.
    const HGLOBAL Shown = GetShownPixels();
    const QList<QRgb> Colours = GetShownColours();
    const QImage::Format RestoreFormat = Colours.isEmpty() ? QImage::Format_RGB32 : QImage::Format_Indexed8;
    const bool Overlays = HasOverlays();
    const TRect Dest = calculator_.GetDestRect();
    const TRect Source = calculator_.GetSourceRect();
    const bool Resamplable = Dest.Right + 4 > Dest.Left && Dest.Bottom + 4 > Dest.Top && imageWidth_ != 0 &&
                             imageHeight_ != 0;
    // The last test compares the need for a paint bitmap with its existence, so the first overlay
    // to appear and the last one to go also recreate the buffers.
    if (restoreBm_.size() != size() || restoreBm_.format() != RestoreFormat || Overlays != !paintBm_.isNull()) {
        LogImage(Format("Recreating paint buffers in %s: %d,%d", objectName().toStdString(), width(), height()),
                 llTrace);
        // The destination rectangle of the gray bitmaps is written below at once; the rest is
        // filled.
        const QRect Written = Resamplable ? ToQRect(Dest) : QRect();
        restoreBm_ = QImage(size(), RestoreFormat);
        if (RestoreFormat == QImage::Format_Indexed8) {
            restoreBm_.setColorTable(Colours);
            FillAround(restoreBm_, Written, 0);
        } else {
            restoreBm_.fill(Qt::cyan);
        }
        paintBm_ = Overlays ? QImage(size(), QImage::Format_RGB32) : QImage();
        if (Overlays) FillAround(paintBm_, Written, QColor(Qt::cyan).rgb());
        // New bitmaps hold no image yet. A request for the annotations alone must therefore
        // resample this time too.
        Flags |= RebuildAll;
    }
    // Set on every pass, not only for a new bitmap: after a pure change of grey levels this is the
    // step that brings the new colours in, as the values are not resampled.
    if (RestoreFormat == QImage::Format_Indexed8) restoreBm_.setColorTable(Colours);
    // For RebuildAnnotations or RebuildLoupe alone the resampled image is reused. This keeps
    // redrawing cheap while the loupe or an annotation is being moved.
    if ((Flags & (RebuildAll | RebuildResample)) && Resamplable) {
        LogImage(Format("Resampling image to viewport: xy=%d,%d  wh=%d,%d", Dest.Left, Dest.Top,
                        Dest.Right - Dest.Left, Dest.Bottom - Dest.Top),
                 llTrace);
        const int32_t SourceHeight = Source.Bottom - Source.Top;
        // DIB rows run bottom-up.
        const int32_t SourceY = imageHeight_ - Source.Top - SourceHeight;
        if (RestoreFormat == QImage::Format_Indexed8) {
            if (!ResampleDibValues(Shown, restoreBm_, ToQRect(Dest), Source.Left, SourceY,
                                   Source.Right - Source.Left, SourceHeight, Settings().UseResampling)) {
                // Clears the whole bitmap, so that a failed resampling does not leave the previous
                // view on show.
                FillAround(restoreBm_, QRect(), 0);
            }
        } else {
            QPainter Restore(&restoreBm_);
            DrawDibToDc(Restore, Shown, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top,
                        Source.Left, SourceY, Source.Right - Source.Left, SourceHeight, Settings().UseResampling);
        }
    }
    if (!Overlays) return;
    // Cut to the bitmap, so that the row copies below stay inside its memory.
    const QRect DestQ = ToQRect(Dest).intersected(restoreBm_.rect());
    if (RestoreFormat == QImage::Format_Indexed8) {
        // The image is written afresh over the previous pass, which wipes the old overlays before
        // the new ones are drawn.
        MapIndexedToRgb32(restoreBm_, DestQ, paintBm_, DestQ.topLeft());
    } else {
        const qsizetype RowBytes = qsizetype(DestQ.width()) * 4;
        for (int Y = DestQ.top(); Y <= DestQ.bottom(); ++Y) {
            std::memcpy(paintBm_.scanLine(Y) + DestQ.left() * 4, restoreBm_.constScanLine(Y) + DestQ.left() * 4,
                        size_t(RowBytes));
        }
    }
    // Drawn from bottom to top, with the loupe last so that it covers the rest. A failure is
    // caught here and not left to Paint, so the image still reaches the screen with the overlays
    // finished so far.
    try {
        PaintAnnotations(paintBm_);
        PaintAnalysisOverlays(paintBm_);
        if (OnDrawOverlays) OnDrawOverlays(paintBm_, Flags);
        if (loupe_ && loupe_->IsShown()) loupe_->Draw(paintBm_);
    } catch (const std::exception& E) {
        LogImage(Format("Error drawing annotions of image %s: %s",
                        photoData_ ? photoData_->GetDisplayId() : std::string("?"), E.what()),
                 llError);
    }
}

TRect TO3BitmapWindow::GetVisibleImageRect() const {
    const TRect Source = calculator_.GetSourceRect();
    // Rows are counted from the bottom. In an image 1000 rows high, a view of rows 100 to 400 from
    // the top gives 1000 - 100 - 300 = 600, so the result runs from 600 to 900.
    const int32_t Top = imageHeight_ - Source.Top - (Source.Bottom - Source.Top);
    return {Source.Left, Top, Source.Right, Top + (Source.Bottom - Source.Top)};
}

bool TO3BitmapWindow::IsZoomed() const {
    const double Zoom = calculator_.GetZoom();
    return !(std::fabs(Zoom) <= 1e-4 || std::fabs(Zoom - 1.0) <= 1e-4);
}

TPoint TO3BitmapWindow::ScreenToAnnot(const TPoint& P) const {
    // The flip is its own inverse.
    return AnnotToImage(calculator_.ScreenToImage(P));
}

// Swaps between rows counted from the top and from the bottom: at a height of 1000, y 250 becomes
// 750, and 750 becomes 250 again.
TPoint TO3BitmapWindow::AnnotToImage(const TPoint& P) const { return {P.X, imageHeight_ - P.Y}; }

TDPoint TO3BitmapWindow::AnnotToScreenF(const TDPoint& P) const {
    return calculator_.ImageToScreenF({P.X, imageHeight_ - P.Y});
}

TPoint TO3BitmapWindow::AnnotToScreen(const TPoint& P) const { return calculator_.ImageToScreen(AnnotToImage(P)); }

void TO3BitmapWindow::SetZoom(bool KeepCursor, float Factor) {
    const float Zoom = std::clamp(Factor, 1.0f, MaxZoom);
    if (SameValue(Zoom, calculator_.GetZoom())) return;
    // Read before the zoom changes, as this is the image point to be found again afterwards.
    const TPoint Anchor = calculator_.ScreenToImage(LastPoint);
    calculator_.ZoomAt(LastPoint, Zoom);
    UpdateScrollbars();
    InvalidateImage(true);
    if (!KeepCursor) return;
    // Near an edge of the image the clamped origin may not keep the point in place. The cursor
    // then follows it, so that further wheel steps go on zooming at the same detail.
    const TPoint Moved = calculator_.ImageToScreen(Anchor);
    if (Moved == LastPoint) return;
    LastPoint = Moved;
    QCursor::setPos(mapToGlobal(QPoint(Moved.X, Moved.Y)));
}

void TO3BitmapWindow::ResetZoom() {
    calculator_.SetZoom(1.0);
    LastPoint = {imageWidth_ / 2, imageHeight_ / 2};
    // The caption shows the zoom percentage, which has just changed.
    if (HasImage() && photoData_) UpdateInfoCaption(IsActive());
    DoResize();
    InvalidateImage(true);
}

void TO3BitmapWindow::wheelEvent(QWheelEvent* Event) {
    // With Alt held the toolkit reports a vertical wheel as horizontal.
    const QPoint Angle = Event->angleDelta();
    const int32_t Delta = Angle.y() != 0 ? Angle.y() : Angle.x();
    bool Handled = false;
    HandleMouseWheel(Delta, Event->globalPosition().toPoint(), Event->modifiers(), Handled);
    // When the handler declines, because there is no host or the cursor is outside the client
    // rectangle, Qt passes the event on to the parent widget.
    Event->setAccepted(Handled);
}

void TO3BitmapWindow::HandleMouseWheel(int32_t WheelDelta, const QPoint& ScreenPoint, Qt::KeyboardModifiers Modifiers,
                                       bool& Handled) {
    if (!ImageWindowHost) return;
    const QPoint Client = mapFromGlobal(ScreenPoint);
    if (!ToQRect(calculator_.GetClientRect()).contains(Client)) return;
    if (HasImage()) {
        // Function 1 zooms or turns pages, 2 changes contrast and 3 brightness. Ctrl and Shift
        // choose 2 and 3 directly, Ctrl winning when both are held; otherwise the host's setting
        // decides.
        const int32_t Function = (Modifiers & Qt::ControlModifier) ? 2
                                 : (Modifiers & Qt::ShiftModifier) ? 3
                                                                   : ImageWindowHost->WheelFunction();
        if (Function == 1) {
            if (photoData_ && photoData_->GetFlag(PhotoFlagIsLetter)) {
                ScrollPage(WheelDelta < 0);
            } else {
                LastPoint = {Client.x(), Client.y()};
                // Zooming in multiplies and zooming out divides by the same factor, so opposite
                // steps cancel out. With zoomStep_ at 1, a zoom of 2.0 goes to 2.6 and back to
                // 2.0; Alt gives fine steps of 2 percent.
                const float Factor = zoomStep_ * ((Modifiers & Qt::AltModifier) ? 1.02f : 1.3f);
                const float Zoom = static_cast<float>(calculator_.GetZoom());
                SetZoom(true, WheelDelta > 0 ? Zoom * Factor : Zoom / Factor);
            }
        } else if ((Function == 2 || Function == 3) && photoData_) {
            const TImageWindowSettings& S = Settings();
            // One notch of an ordinary wheel reports 120; finer devices send fractions of it,
            // which count in proportion.
            const double Notches = WheelDelta / 120.0;
            TPhotoDisplayRecord& D = photoData_->Display;
            if (Function == 2) {
                // Contrast narrows or widens the range around its fixed centre. From 0.2 and 0.8,
                // one notch up with a factor of 0.1 makes the width 0.5 and the limits 0.25 and
                // 0.75. The width stops at 0, so shadow never passes highlight.
                const double Width = std::max(0.0, (D.Highlight - D.Shadow) - Notches * S.ContrastFactor);
                const double Centre = (D.Shadow + D.Highlight) / 2;
                D.Shadow = Centre - Width / 2;
                D.Highlight = Centre + Width / 2;
            } else {
                // Brightness moves both limits and keeps their distance. One notch up with a
                // factor of 0.1 shifts 0.2 and 0.8 to 0.15 and 0.75. On an inverted image the
                // direction is reversed, so that turning up still brightens.
                double Shift = -Notches * S.BrightnessFactor / 2;
                if (photoData_->GetFlag(PhotoFlagInvert)) Shift = -Shift;
                D.Shadow += Shift;
                D.Highlight += Shift;
            }
            D.EnhanceType = 1;
            UpdateEnhancement({}, true, true, true);
            ImageWindowHost->RefreshThumbnail(*this);
            update();
            if (!photoData_->ImageId.empty()) ImageWindowHost->SaveImageChanges(*this);
        }
    }
    // Inside the client rectangle the wheel is used up even if nothing changed, for example
    // without an image.
    Handled = true;
}

void TO3BitmapWindow::ScrollPage(bool Down) {
    // One page: the visible height less a tenth, so that a line of context stays in view.
    const TRect Source = calculator_.GetSourceRect();
    const int32_t PageRows = (Source.Bottom - Source.Top) - (Source.Bottom - Source.Top) / 10;
    // ScrollBy expects client pixels, so the rows are converted at the current scale. With 500
    // rows visible a page is 450 of them.
    const int32_t Offset = calculator_.ImageDeltaToScreen({0, PageRows}).Y;
    // False at the first or last page, where the origin cannot move; nothing is redrawn then.
    if (calculator_.ScrollBy(0, Down ? Offset : -Offset)) {
        InvalidateImage(true);
        UpdateScrollbars();
    }
}

void TO3BitmapWindow::SetZooming() {
    if (ImageWindowHost && !ImageWindowHost->CheckRoleFunction(RoleMaximise)) return;
    if (maximised_) {
        ResetZooming();
        return;
    }
    // Saved before the geometry changes, as ResetZooming returns to exactly these bounds. A second
    // call while maximised restores the window instead of saving the enlarged bounds.
    savedBounds_ = geometry();
    raise();
    if (parentWidget()) setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    maximised_ = true;
    if (TO3ImageArea* Area = OwnerArea()) Area->WindowMaximised(*this, true);
}

void TO3BitmapWindow::ResetZooming() {
    // Without effect on a window that is not maximised, so SetDibHandle can call it for every new
    // image.
    if (!maximised_) return;
    setGeometry(savedBounds_);
    maximised_ = false;
    if (TO3ImageArea* Area = OwnerArea()) Area->WindowMaximised(*this, false);
}

void TO3BitmapWindow::ShowFullScreen() {
    if (ImageWindowHost && !ImageWindowHost->CheckRoleFunction(RoleFullScreen)) return;
    HGLOBAL Dib = nullptr;
    QScreen* Screen = screen() ? screen() : QApplication::primaryScreen();
    // With resampling on, the form gets a copy of the original and scales it while painting.
    // Otherwise it gets the current image already resized: 2000 x 1000 on a 1920 x 1080 screen
    // becomes 1920 wide and 1920 * 1000 / 2000 = 960 high.
    if (Settings().UseResampling) {
        Dib = processor_->OrgDib().CopyHandle();
    } else if (HasImage()) {
        const QSize Size = Screen->size();
        int32_t Width = 0;
        int32_t Height = 0;
        if (imageHeight_ < imageWidth_) {
            Width = Size.width();
            Height = imageWidth_ ? static_cast<int32_t>(Trunc(double(Size.width()) * imageHeight_ / imageWidth_)) : 0;
        } else {
            Height = Size.height();
            Width = imageHeight_ ? static_cast<int32_t>(Trunc(double(Size.height()) * imageWidth_ / imageHeight_)) : 0;
        }
        Dib = ResizeDib(processor_->GetCurrentDib().Handle(), Width, Height, true);
    }
    std::unique_ptr<TPhotoData> Record = TPhotoData::CreateEmpty(GlobalLangManager.get());
    // The form works on its own copy of the record. Changes made there reach this window's record
    // only through FullScreenCloseQuery.
    if (photoData_) Record->Assign(*photoData_);
    auto* Form = new TFullScreenForm(this, std::move(Record));
    TO3BitmapWindow* FullWindow = Form->Window;
    FullWindow->Options = Options & ~(OptCaption | OptBorder);
    Form->OnCloseQuery = [this, FullWindow] { FullScreenCloseQuery(*FullWindow); };
    FullWindow->SetDibHandle(Dib, Form->Record.get(), false, true);
    fullScreenWindow_ = FullWindow;
    fullScreenForm_ = Form;
    // Without a window manager that places full-screen windows the form would keep its own size.
    Form->setGeometry(Screen->geometry());
    Form->setWindowState(Qt::WindowFullScreen);
    // exec runs its own event loop, in which this window may be deleted. The pointer then turns
    // null, while a plain this would give no sign of it.
    const QPointer<TO3BitmapWindow> Self(this);
    Form->exec();
    // The form is a child of this window and has gone with it, so neither the members nor Form may
    // be touched any more.
    if (!Self) return;
    fullScreenWindow_ = nullptr;
    fullScreenForm_ = nullptr;
    delete Form;
}

void TO3BitmapWindow::FullScreenCloseQuery(TO3BitmapWindow& FullScreen) {
    // Without a record on both sides there is nothing to bring back.
    if (!photoData_ || !FullScreen.PhotoData()) return;
    try {
        photoData_->Assign(*FullScreen.PhotoData());
        UpdateEnhancement({}, true, true, false);
        update();
        if (ImageWindowHost) ImageWindowHost->RefreshThumbnail(*this);
    } catch (const std::exception& E) {
        // The error is shown and goes no further, so the form still closes.
        ShowErrorMsg(E.what());
    }
}

}  // namespace orbenta
