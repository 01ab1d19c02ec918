// The image window: shows one image (a packed DIB) with its record's display settings applied
// through a filter processor, fitted into the client area with zoom and pan, under a caption
// strip. Annotations and analysis overlays are drawn into its paint buffer by their owners
// through OnDrawOverlays.
//
// The window never owns the record; it owns the DIB handed to SetDibHandle. GUI thread only.
// Nothing escapes painting: failures there are logged to the image log.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "foundation/util/Geometry.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/ui/AnnotPainter.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/ImageViewCalculator.h"

class QMimeData;
class QScrollBar;
class QTimer;

namespace orbenta {

class TObDibFilterProcessor;
class TPhotoData;
class TO3BitmapWindow;
class TAnnotEditor;
class TAnnotItem;
class TO3ImageArea;
class TLoupeMgr;
class TAnalysisFinding;
class ISoAnnotationsDisplay;
class IRovuduzeInferenceDisplay;

// What a left press does in the window (declaration order is the stored value 0 to 11).
enum class TCursorMode : uint8_t {
    InArrow,          // pan when zoomed; Shift contrast, Ctrl gamma; drag icon drags the image out
    InContrast,       // contrast drag (Ctrl: gamma drag)
    InZoomP,          // zoom in while held (Alt or right button: out)
    InZoomM,          // zoom out while held
    InLoupe,          // loupe while held
    InDrag,           // pan
    inMeasure,        // annotation editing by draw item
    InEnhance,        // enhance preview at the cursor while held
    InSubtract,       // drags the window as a subtraction source
    inMoveRuler,      // moving the temporary ruler
    InNothing,        // nothing
    InSecondOpinion,  // hover over cloud-analysis findings only
};
const char* CursorModeName(TCursorMode Mode);

// The program settings the window reads, with their defaults.
struct TImageWindowSettings {
    QColor OutsideColor = Qt::black;      // Annotations / "Outside Color"
    bool UseResampling = true;            // Settings / BWUseResampling
    bool CaptionPhotoId = true;           // Settings / ImgCaptionPhotoID
    bool CaptionCreatedDate = true;       // Settings / ImgCaptionCDate
    bool CaptionToothPos = false;         // Settings / ImgCaptionToothPos
    int32_t ToothNumbering = 0;           // Options / DefToothNumberMode: how tooth positions read
    bool CaptionNotes = true;             // Settings / ImgCaptionPhNotes
    double ContrastFactor = 0.08;         // Images / contrastfactor
    double BrightnessFactor = 0.08;       // Images / brightnessfactor
    int32_t DefAutoContrast = 80;         // Images / defautocontrast
    bool BlinkMarkers = true;             // Options / BlinkMarkers
    std::string OleDragDropExt = "jpg";   // Settings / OleDragDropExt
    int32_t OleDragSizeLimit = 18;        // Settings / OleDragSizeLimit: MiB of the dragged-out bitmap
    TAnnotPaintOptions AnnotPaint;        // Annotations and Options sections
    TAnnotSettings AnnotMeasure;          // Images and Settings sections: what the items measure with
    int32_t LoupeZoomIndex = 2;           // Loupe / ZoomIndex: 1.25, 1.5, 2, 3, 4
    int32_t LoupeSizeIndex = 1;           // Loupe / SizeIndex: large, medium, small
    uint8_t AnalysisAnnotationFlags = 0;  // the main window's switches: 1 inference, 2 cloud findings
};

// What the main window offers its image windows; installed by the main window for its lifetime.
// Without one, the windows use the default settings, count as active, and the mouse wheel does
// nothing (as in the dialogs that show a bare image).
struct IImageWindowHost {
    virtual ~IImageWindowHost() = default;
    virtual const TImageWindowSettings& WindowSettings() = 0;
    // 1 zoom, 2 contrast, 3 brightness.
    virtual int32_t WheelFunction() = 0;
    // The compare area's current window (or the implant, ceph or document window).
    virtual bool IsCurrentWindow(const TO3BitmapWindow& Window) = 0;
    // A window of the main window's two small image areas.
    virtual bool IsSmallAreaWindow(const TO3BitmapWindow& Window) = 0;
    // The role manager's check of a numbered function; shows its own message when refused.
    virtual bool CheckRoleFunction(int32_t Function) = 0;
    // The window's record changed its display settings: its thumbnail is drawn again.
    virtual void RefreshThumbnail(TO3BitmapWindow& Window) = 0;
    // The display settings changed with the wheel are saved for a stored image.
    virtual void SaveImageChanges(TO3BitmapWindow& Window) = 0;
    // An image dragged out as a file goes to the user log.
    virtual void LogOleDrag(const TPhotoData& /*Record*/) {}
    // Runs the drag of a window's image out to other programs (Data taken over); returns when
    // the drop ended it. The main window marks such a drag as its own while it runs.
    virtual void RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data);
    // The tool box shows an annotation (IsNew for one just created) or takes a picked point.
    virtual void ShowAnnotItem(TO3BitmapWindow& /*Window*/, TAnnotItem& /*Item*/, bool /*IsNew*/) {}
    virtual void ToolBoxPick(TO3BitmapWindow& /*Window*/, const TPoint& /*AnnotPoint*/) {}
    // The window's image or its display settings changed: an enhancement dialog bound to the
    // window reads them again (it writes nothing).
    virtual void RefreshEnhancementDialog(TO3BitmapWindow& /*Window*/) {}
    // The open patient's source ID (the practice program's key), empty without one.
    virtual std::string CurrentPatientSrcID() { return {}; }
};
extern IImageWindowHost* ImageWindowHost;

// The drag of an image out of Source (Data taken over), without any host's bookkeeping.
void ExecImageDragOut(TO3BitmapWindow& Source, QMimeData* Data);
// The shown DIB as the bitmap that other programs receive: 8-bit gray or indexed images stay
// 8-bit, deeper ones 24-bit; an image of more than LimitMiB megabytes (1 at least) is scaled
// down, keeping its aspect, to fit. A null image for no or an unusable DIB.
QImage DragOutBitmap(HGLOBAL Dib, int32_t LimitMiB);
// The data a drag of the image out carries: the bitmap as "image/png" (when there is one) and
// the written file as a file URL.
QMimeData* CreateImageDragOutData(const QImage& Bitmap, const std::string& File);

class TO3BitmapWindow : public QWidget {
public:
    // Options bits.
    static constexpr uint8_t OptCaption = 0x01;
    static constexpr uint8_t OptBorder = 0x02;
    static constexpr uint8_t OptAnnotations = 0x04;
    static constexpr uint8_t OptActiveCaption = 0x08;
    static constexpr uint8_t OptCloudOverlay = 0x10;
    static constexpr uint8_t OptInferenceOverlay = 0x20;
    // RebuildPaintBuffer flags.
    static constexpr uint8_t RebuildAll = 0x01;
    static constexpr uint8_t RebuildAnnotations = 0x02;
    static constexpr uint8_t RebuildLoupe = 0x04;
    static constexpr uint8_t RebuildResample = 0x08;
    // The drag icon at the left of the caption strip: a press there drags the image out, a
    // double click closes it.
    static constexpr int32_t DragIconWidth = 16;

    // The owner is also the parent.
    explicit TO3BitmapWindow(QWidget* Owner);
    ~TO3BitmapWindow() override;

    // Shows the DIB (owned from now on; none empties the window) with the record (not owned).
    void SetDibHandle(HGLOBAL Handle, TPhotoData* Record, bool LutOnly, bool Foreground);
    void CloseDib() { SetDibHandle(nullptr, nullptr, true, true); }
    // The unfiltered DIB, which the caller owns from now on; the window is emptied.
    HGLOBAL GrabOrgDibHandle();
    HGLOBAL GetOrgDibHandle() const;
    // The filtered result when there is one, else the unfiltered DIB (still the window's).
    HGLOBAL GetDisplayedDib() const;
    // The DIB whose pixels are shown (still the window's) and the colours they stand for (empty
    // for a DIB of more than 8 bits); unlike GetDisplayedDib never a new copy of the pixels.
    HGLOBAL GetShownPixels() const;
    QList<QRgb> GetShownColours() const;
    void FreeRtDibHandle();
    void SetPhotoData(TPhotoData* Record);
    TPhotoData* PhotoData() const { return photoData_; }
    // Re-applies the record's display settings. Levels: the levels table of a histogram
    // equalisation, or empty. RefreshDialog: an enhancement dialog bound to the window reads the
    // settings again.
    void UpdateEnhancement(std::span<const double> Levels, bool Foreground, bool RefreshDialog, bool LutOnly);

    void DoResize();
    void UpdateScrollbars();
    void RebuildPaintBuffer(uint8_t Flags);
    void InvalidateImage(bool RefreshLoupe);
    // Rebuilds the caption texts and repaints the strip.
    void UpdateInfoCaption(bool Active);

    TRect GetDestRect() const { return calculator_.GetDestRect(); }
    // The visible source rectangle in annotation coordinates (y upwards).
    TRect GetVisibleImageRect() const;
    double GetZoom() const { return calculator_.GetZoom(); }
    bool IsZoomed() const;
    TImageViewCalculator& GetCalculator() { return calculator_; }
    TPoint ScreenToAnnot(const TPoint& P) const;
    // Annotation points count y upwards from the image's bottom edge, image pixels count rows
    // down from the top: the pixel (column, row from the top) that an annotation point names.
    TPoint AnnotToImage(const TPoint& P) const;
    TDPoint AnnotToScreenF(const TDPoint& P) const;
    TPoint AnnotToScreen(const TPoint& P) const;
    TPoint ScreenDeltaToImage(const TPoint& D) const { return calculator_.ScreenDeltaToImage(D); }

    // Zoom clamped into [1, 50] about the last point; with KeepCursor the mouse follows the image
    // point when clamping moved the view.
    void SetZoom(bool KeepCursor, float Factor);
    void ResetZoom();
    // The wheel over the window (forwarded by the owner forms too): zoom, contrast or
    // brightness. Handled is set when the point lies in the client area.
    void HandleMouseWheel(int32_t WheelDelta, const QPoint& ScreenPoint, Qt::KeyboardModifiers Modifiers,
                          bool& Handled);
    void ScrollPage(bool Down);
    void ScrollBarScroll(QScrollBar* Bar, int32_t Position);
    // Covers the whole parent (role function 2504); again restores the previous bounds.
    void SetZooming();
    void ResetZooming();
    bool IsMaximised() const { return maximised_; }
    // Shows the image alone on the whole screen, modally (role function 2505); display settings
    // changed there stay in effect here.
    void ShowFullScreen();
    // The full-screen window while it is shown, else none.
    TO3BitmapWindow* FullScreenWindow() const { return fullScreenWindow_; }

    const std::string& LeftCaption() const { return leftCaption_; }
    const std::string& RightCaption() const { return rightCaption_; }
    uint8_t Options = 0x37;
    bool AnnotationsOff = false;
    int32_t CaptionHeight() const { return captionHeight_; }
    // What the window shows: the paint bitmap when there is one (gray images, or overlays
    // drawing), else the restore bitmap.
    const QImage& PaintBuffer() const { return paintBm_.isNull() ? restoreBm_ : paintBm_; }
    QScrollBar* HorzScrollBar() const { return horzBar_; }
    QScrollBar* VertScrollBar() const { return vertBar_; }
    TPoint LastPoint;
    // Draws analysis overlays onto the paint bitmap (after the image and the annotations).
    std::function<void(QImage& PaintBm, uint8_t Flags)> OnDrawOverlays;

    // The program settings in use (the host's, or the defaults without one).
    const TImageWindowSettings& WindowSettings() const { return Settings(); }
    // The loupe: none before the first use of the loupe mode and in the main window's small areas.
    TLoupeMgr* Loupe() const { return loupe_.get(); }
    // Prepares the loupe again in the loupe mode (after the loupe settings changed).
    void RefreshLoupe();
    // A press that the window handles is held.
    bool MouseIsDown() const { return mouseDown_; }

    // ---- analysis overlays (painters made by the installed factory; none without it) ----
    ISoAnnotationsDisplay* SecondOpinionDisplay() const { return soDisplay_.get(); }
    IRovuduzeInferenceDisplay* RovuduzeInferenceDisplay() const { return inferenceDisplay_.get(); }
    // The findings under the mouse.
    const TAnalysisFinding* SecondOpinionHitAnnotation = nullptr;
    const TAnalysisFinding* RovuduzeInferenceHitAnnotation = nullptr;
    void ClearInferenceDisplay();
    void ClearSoAnnotations();
    // Binds the record's inference result when forced or not yet bound.
    void BindInferenceDisplay(bool Force);
    // Loads the record's cloud-analysis findings (state 6 with a result) when forced or not yet loaded.
    void LoadSecondOpinionDisplay(bool Force);
    // The cloud-analysis painter changed: the tool box bound to this window refreshes.
    void SecondOpinionDisplayChanged();

    // ---- interaction ----
    TCursorMode CursorMode() const { return cursorMode_; }
    // Stores the mode; with SetCursor the window's cursor follows it at once.
    void SetCursorMode(TCursorMode Mode, bool SetCursor);
    void ResetStates() { SetCursorMode(TCursorMode::InArrow, true); }
    // The kind of annotation a press in inMeasure creates (model/annotations/ui/AnnotEditor.h).
    uint8_t DrawItem() const { return drawItem_; }
    void SetDrawItem(uint8_t Item, bool SetCursor = true);
    // A mouse move without buttons or modifiers (the image area moves the ruler with it).
    void HandleMouseMove(int32_t X, int32_t Y);
    // The contrast window of the image around the most frequent level in a small square at the
    // client point; with Frame the square is outlined on the window.
    void AutoContrastAt(int32_t X, int32_t Y, bool Frame);
    // Shows Source's image minus this one's (plus 128), Source centred at the client point; the
    // unfiltered image stays. False, showing nothing new, unless both are 8-bit images of one size.
    bool SubtractImage(TO3BitmapWindow& Source, int32_t X, int32_t Y);
    // Dots and coloured dots highlighted (On) or normal.
    void BlinkAnnotations(bool On);
    // The temporary ruler at the client point (length in mm, angle in degrees), moved by the
    // following mouse moves; RemoveRuler takes it away.
    void CreateRuler(int32_t X, int32_t Y, double Length, double Angle);
    void RemoveRuler();
    bool HasRuler() const;
    // The editor of the record's annotations; none without a record or with annotations off.
    TAnnotEditor* AnnotEditor() const { return editor_.get(); }
    // The hint shown over a comment dot in InArrow (its name, a blank line, its text); empty when
    // none is shown.
    const std::string& HintText() const { return hint_; }
    // The file of the last drag-out, removed by the next one and at the end of the program.
    const std::string& LastDragOutFile() const { return dragOutFile_; }
    // Writes the shown image as the drag-out file and returns its path; raises "Cannot handle OLE
    // drop file extension '%s'" for a format setting it does not know.
    std::string WriteDragOutFile();

    // What a drag of this window carries; the window of a drag's data (none when the data comes
    // from elsewhere or its window is gone).
    QMimeData* CreateDragData() const;
    static TO3BitmapWindow* WindowOfDragData(const QMimeData* Data);
    // Drops on the window: the owner decides (the image area). Accept tells whether it takes it.
    std::function<bool(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point)> OnDragOver;
    std::function<void(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point,
                       Qt::KeyboardModifiers Modifiers)>
        OnDragDrop;
    // A double click on the caption's drag icon.
    std::function<void(TO3BitmapWindow& Window)> OnRequestClose;
    // A click (press and release) in the window.
    std::function<void(TO3BitmapWindow& Window)> OnClick;
    // The right button asks for the window's popup menu at the window point (not while it zooms).
    std::function<void(TO3BitmapWindow& Window, const QPoint& Point)> OnContextPopup;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    class TViewport;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    void DblClick();
    void ContrastDrag(int32_t X, int32_t Y);
    void GammaDrag(int32_t X, int32_t Y);
    bool CheckRole(int32_t Function) const;
    // Without a caption there is no strip.
    bool InCaptionStrip(int32_t Y) const { return captionHeight_ > 0 && Y >= 0 && Y <= captionHeight_; }
    TO3ImageArea* OwnerArea() const;
    void StartWindowDrag();
    void DragOleImage();
    void ZoomTimerTimer();
    void SaveImageChanges();
    void ShowCommentHint(int32_t X, int32_t Y);
    void RebindAnnotations();
    // The image's pixel size and the program's measuring settings into its annotation list.
    void SyncAnnotationMeasure();
    void PaintAnnotations(QImage& PaintBm);
    void RegisterWindow();
    void UnregisterWindow();

    bool HasImage() const;
    bool IsActive() const;
    const TImageWindowSettings& Settings() const;
    void BuildCaptions();
    void Paint(QPainter& Canvas);
    void DrawCaption(QPainter& Canvas);
    void RebuildBuffers(uint8_t Flags);
    // Whether anything is drawn over the image (annotations, analysis findings, the loupe, a
    // caller's overlays): only then does the window hold a paint bitmap apart from its restore one.
    bool HasOverlays() const;
    // The paint buffer's rectangle Part (client coordinates) onto the canvas.
    void DrawPaintBuffer(QPainter& Canvas, const QRect& Part) const;
    void FullScreenCloseQuery(TO3BitmapWindow& FullScreen);

    std::unique_ptr<TObDibFilterProcessor> processor_;
    TImageViewCalculator calculator_;
    TPhotoData* photoData_ = nullptr;
    QScrollBar* horzBar_ = nullptr;
    QScrollBar* vertBar_ = nullptr;
    QImage restoreBm_;
    QImage paintBm_;
    std::string leftCaption_;
    std::string rightCaption_;
    bool captionActive_ = true;
    int32_t captionHeight_ = 20;
    float zoomStep_ = 1.1f;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    bool scrolled_ = false;
    bool inScrollBarUpdate_ = false;
    bool maximised_ = false;
    QRect savedBounds_;
    TO3BitmapWindow* fullScreenWindow_ = nullptr;
    QWidget* fullScreenForm_ = nullptr;
    uint8_t pendingFlags_ = 0;

    void PrepareLoupe();
    void HideLoupe();
    void CreateAnalysisDisplays();
    bool HasAnalysisDisplays() const { return soDisplay_ || inferenceDisplay_; }
    void PaintAnalysisOverlays(QImage& PaintBm);

    std::unique_ptr<ISoAnnotationsDisplay> soDisplay_;
    std::unique_ptr<IRovuduzeInferenceDisplay> inferenceDisplay_;

    std::unique_ptr<TLoupeMgr> loupe_;
    std::unique_ptr<TViewport> viewport_;
    std::unique_ptr<TAnnotEditor> editor_;
    TCursorMode cursorMode_ = TCursorMode::InArrow;
    uint8_t drawItem_ = 0;
    bool mouseDown_ = false;
    bool rightDown_ = false;
    bool ignoreMouse_ = false;
    bool tempContrast_ = false;
    bool gammaDrag_ = false;
    bool dragPending_ = false;  // a press that starts a window drag once the mouse moves
    bool clickPending_ = false;  // a left press not turned into a drag yet
    Qt::MouseButton downButton_ = Qt::NoButton;
    Qt::KeyboardModifiers shiftState_;
    TPoint dragStart_;
    TPhotoDisplayRecord savedDisplay_;
    QTimer* zoomTimer_ = nullptr;
    std::string dragOutFile_;
    QRect enhanceFrame_;
    std::string hint_;  // the enhance preview's square, outlined while the button is held
    uint64_t serial_ = 0;
};

}  // namespace orbenta
