// The image window's mouse: cursor modes, panning, zoom while held, contrast and gamma dragging,
// the enhance preview, annotation editing through the editor, the temporary ruler, blinking,
// dragging the window onto others, dragging the image out as a file, and subtraction.
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/ui/DibDrawing.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "viewer/window/DragOutFile.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/LoupeMgr.h"
#include "viewer/window/O3ImgArea.h"
#include "viewer/window/RectConversion.h"

namespace orbenta {

namespace {

constexpr int32_t RoleEnhance = 3001;
constexpr int32_t RoleContrast = 3021;
constexpr int32_t RoleEnhancePreview = 3022;
constexpr int32_t RoleDragOut = 3006;
// A held zoom button steps once at the press and then every 100 ms, so holding it for half a
// second gives about six steps.
constexpr int32_t ZoomRepeatMs = 100;
// Window pixels: the sampled square reaches 14 to each side of the pointer, 28 across. The two
// limits below are in image pixels and apply after the square has been converted.
constexpr int32_t AutoContrastHalfSide = 14;
constexpr int32_t AutoContrastMinSide = 5;
constexpr int32_t AutoContrastMaxSide = 100;

// The MIME type of a window drag: "<process id>:<window serial>", so that a drop from another
// process or of a window that is gone finds no window.
const char* const WindowDragMimeType = "application/x-orbenta-image-window";

// Being local to the function, the map is built at its first use, whatever the order of static
// initialisation. It holds plain pointers and owns no window, so a window has to take itself out
// before it goes.
std::map<uint64_t, TO3BitmapWindow*>& LiveWindows() {
    static std::map<uint64_t, TO3BitmapWindow*> Windows;
    return Windows;
}

// Stand-ins for the program's numbered cursors.
Qt::CursorShape CursorOfMode(TCursorMode Mode) {
    switch (Mode) {
        case TCursorMode::InContrast: return Qt::SizeVerCursor;        // 14203
        case TCursorMode::InZoomP:
        case TCursorMode::InZoomM: return Qt::CrossCursor;             // 14200, 14201
        case TCursorMode::InLoupe: return Qt::CrossCursor;             // 14209
        case TCursorMode::InDrag: return Qt::SizeAllCursor;
        case TCursorMode::InEnhance: return Qt::CrossCursor;
        case TCursorMode::InSubtract: return Qt::DragCopyCursor;       // 14205
        // Modes without a case of their own get the arrow. SetCursorMode picks the inMeasure
        // cursor from the draw item and does not come here for it.
        default: return Qt::ArrowCursor;
    }
}

// True when Key is the one modifier held among Shift, Ctrl and Alt. Shift+Ctrl therefore matches
// neither Shift nor Ctrl, while other modifiers, such as the keypad's, are ignored.
bool Only(Qt::KeyboardModifiers Shift, Qt::KeyboardModifier Key) {
    return (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Key;
}

}  // namespace

const char* CursorModeName(TCursorMode Mode) {
    // Indexed by the numeric value of the mode, so the order must follow the enumeration. A value
    // past the end gives "?" instead of reading beyond the table.
    static const char* const Names[] = {"InArrow",    "InContrast", "InZoomP",     "InZoomM",
                                        "InLoupe",    "InDrag",     "inMeasure",   "InEnhance",
                                        "InSubtract", "inMoveRuler", "InNothing", "InSecondOpinion"};
    const auto Index = static_cast<size_t>(Mode);
    return Index < std::size(Names) ? Names[Index] : "?";
}

void TO3BitmapWindow::RegisterWindow() {
    // Serials start at 1 and are not handed out twice in a process, so a drag that names a closed
    // window cannot reach a newer one, as it could if the pointer were sent.
    static uint64_t NextSerial = 0;
    serial_ = ++NextSerial;
    LiveWindows()[serial_] = this;
}

void TO3BitmapWindow::UnregisterWindow() { LiveWindows().erase(serial_); }

// Process 4711 and serial 3 give "4711:3", which WindowOfDragData takes apart again. The caller
// gets ownership; StartWindowDrag passes it on to the QDrag.
QMimeData* TO3BitmapWindow::CreateDragData() const {
    auto* Data = new QMimeData;
    Data->setData(WindowDragMimeType, QByteArray::number(qint64(::getpid())) + ":" + QByteArray::number(serial_));
    return Data;
}

TO3BitmapWindow* TO3BitmapWindow::WindowOfDragData(const QMimeData* Data) {
    if (!Data || !Data->hasFormat(WindowDragMimeType)) return nullptr;
    const QList<QByteArray> Parts = Data->data(WindowDragMimeType).split(':');
    bool PidOk = false;
    bool SerialOk = false;
    // The count is tested first because Parts[0] and Parts[1] are read without a further check.
    // Text that is no number parses as 0 and is turned away through PidOk.
    if (Parts.size() != 2 || Parts[0].toLongLong(&PidOk) != qint64(::getpid()) || !PidOk) return nullptr;
    const uint64_t Serial = Parts[1].toULongLong(&SerialOk);
    if (!SerialOk) return nullptr;
    // The serial is looked up rather than trusted to exist: the window may have been unregistered
    // since the drag began, and then the answer is null.
    const auto Found = LiveWindows().find(Serial);
    return Found == LiveWindows().end() ? nullptr : Found->second;
}

// Null when the window has no parent or the parent is of another type, so callers test the result
// before using it.
TO3ImageArea* TO3BitmapWindow::OwnerArea() const { return dynamic_cast<TO3ImageArea*>(parentWidget()); }

// Without a host there is nobody to ask, and the function counts as allowed.
bool TO3BitmapWindow::CheckRole(int32_t Function) const {
    return !ImageWindowHost || ImageWindowHost->CheckRoleFunction(Function);
}

void TO3BitmapWindow::SetCursorMode(TCursorMode Mode, bool SetCursor) {
    LogImage(Format("TO3BitmapWindow.SetCursorMode(%s): %s", objectName().toStdString(), CursorModeName(Mode)),
             llTrace);
    // Runs on each call, even when the mode stays the same, and before PrepareLoupe, so that
    // entering the loupe mode starts from a hidden loupe.
    HideLoupe();
    cursorMode_ = Mode;
    if (Mode == TCursorMode::InLoupe) PrepareLoupe();
    // inMoveRuler and InNothing leave the cursor shape as it was. SetCursor false changes the mode
    // without touching the shape in the other modes too.
    if (SetCursor && Mode != TCursorMode::inMoveRuler && Mode != TCursorMode::InNothing) {
        setCursor(Mode == TCursorMode::inMeasure ? (drawItem_ == 0   ? Qt::ArrowCursor
                                                    : drawItem_ == 1 ? Qt::ForbiddenCursor
                                                                     : Qt::CrossCursor)
                                                 : CursorOfMode(Mode));
    }
}

void TO3BitmapWindow::SetDrawItem(uint8_t Item, bool SetCursor) {
    drawItem_ = Item;
    // The editor keeps a draw item of its own. It is told only when the two differ, so setting the
    // same item again does not reach it.
    if (editor_ && editor_->DrawItem() != Item) editor_->SetDrawItem(Item);
    if (SetCursor) setCursor(Item == 0 ? Qt::ArrowCursor : Item == 1 ? Qt::ForbiddenCursor : Qt::CrossCursor);
}

// ---- Qt's events ----------------------------------------------------------------------------------

// No exception may leave an event handler: the toolkit cannot pass it on. It is shown instead.
template <typename F>
static void Guarded(F&& Handler) {
    try {
        Handler();
    } catch (const std::exception& E) {
        ShowErrorMsg(E.what());
    }
}

void TO3BitmapWindow::mousePressEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    // A left press may become a click; a press of another button cancels that. StartWindowDrag
    // clears the flag too, so the end of a window drag is not reported as a click.
    clickPending_ = Event->button() == Qt::LeftButton;
    Guarded([&] { MouseDown(Event->button(), Event->modifiers(), P.x(), P.y()); });
}

void TO3BitmapWindow::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    Guarded([&] { MouseMove(Event->buttons(), Event->modifiers(), P.x(), P.y()); });
}

void TO3BitmapWindow::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    // Read and cleared before the handlers run, so one press yields at most one OnClick. If
    // MouseUp throws, OnClick is skipped, because both run under the same guard.
    const bool Clicked = Event->button() == Qt::LeftButton && clickPending_;
    clickPending_ = false;
    Guarded([&] {
        MouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
        if (Clicked && OnClick) OnClick(*this);
    });
}

void TO3BitmapWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends press, release, double click, release. The second press arrives here and not in
    // mousePressEvent, so clickPending_ stays false and the last release raises no second OnClick.
    if (Event->button() == Qt::LeftButton) Guarded([this] { DblClick(); });
}

void TO3BitmapWindow::contextMenuEvent(QContextMenuEvent* Event) {
    // The right button zooms out in the zoom-in mode: no menu then.
    if (cursorMode_ == TCursorMode::InZoomP || !OnContextPopup) return;
    Guarded([&] { OnContextPopup(*this, Event->pos()); });
}

// The enter event is a kind of move event, so both are decided by the same OnDragOver question.
void TO3BitmapWindow::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TO3BitmapWindow::dragMoveEvent(QDragMoveEvent* Event) {
    // Stays false when there is no handler, no data, or the handler throws: the drag is then
    // refused.
    bool Accept = false;
    Guarded([&] {
        Accept = OnDragOver && Event->mimeData() && OnDragOver(*this, *Event->mimeData(), Event->position().toPoint());
    });
    Event->setAccepted(Accept);
    if (Accept) Event->acceptProposedAction();
}

void TO3BitmapWindow::dropEvent(QDropEvent* Event) {
    if (!OnDragDrop || !Event->mimeData()) return;
    Guarded([&] { OnDragDrop(*this, *Event->mimeData(), Event->position().toPoint(), Event->modifiers()); });
    Event->acceptProposedAction();
}

// ---- the handlers ---------------------------------------------------------------------------------

void TO3BitmapWindow::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    // ignoreMouse_ is set by a double click in the enhance mode and lasts until the next release,
    // which MouseUp swallows.
    if (ignoreMouse_ || !ImageWindowHost) return;
    LogImage("do TO3BitmapWindow.MouseDown", llTrace);
    if (Button == Qt::RightButton) rightDown_ = true;
    // Taken before WindowPressed, which can change the current window. Asked afterwards, the first
    // press on another window would look like a press on the current one. Outside a compare area
    // it stays true.
    bool WasCurrent = true;
    if (TO3ImageArea* Area = OwnerArea(); Area && Area->IsCompareArea()) {
        WasCurrent = Area->CurrentWindow() == this;
        const bool ToolButtons =
            cursorMode_ != TCursorMode::InLoupe && !(InCaptionStrip(Y) && cursorMode_ == TCursorMode::InContrast);
        Area->WindowPressed(*this, ToolButtons);
    }
    downButton_ = Button;
    // A local copy, because a right press can zoom out for this one press while cursorMode_ keeps
    // the user's mode.
    TCursorMode Mode = cursorMode_;
    if (Button == Qt::RightButton) {
        // A right press goes on only in the zoom-in mode or while a zoom timer is running.
        // Elsewhere its one effect here is to finish a line sequence being drawn.
        if (!zoomTimer_ && Mode != TCursorMode::InZoomP) {
            if (editor_ && Mode == TCursorMode::inMeasure && drawItem_ == DrawItemLineSeqPoint)
                editor_->FinishLineSequence();
            return;
        }
        Mode = TCursorMode::InZoomM;
    } else if (Button == Qt::MiddleButton && Mode != TCursorMode::InZoomP && Mode != TCursorMode::InZoomM) {
        // The middle button works in the two zoom modes and nowhere else.
        return;
    }
    if (!photoData_ || !HasImage()) return;
    // Set only when there is a photo with an image. MouseMove needs it for anything done with a
    // button held, so moves after a refused press change nothing.
    mouseDown_ = true;
    shiftState_ = Shift;
    // Used as the reference for panning, as the start of the distance that turns a press into a
    // window drag, and as the position of a double click, which comes without one.
    LastPoint = {X, Y};
    const bool Left = Button == Qt::LeftButton;
    switch (Mode) {
        case TCursorMode::InArrow:
            // When zoomed, a drag pans in MouseMove. This is tested first, so the contrast,
            // drag-out and window drags below are available only on an image that is not zoomed.
            if (IsZoomed()) {
                setCursor(Qt::SizeAllCursor);
            } else if (Left && (Only(Shift, Qt::ShiftModifier) || Only(Shift, Qt::ControlModifier)) &&
                       CheckRole(RoleEnhance) && CheckRole(RoleContrast)) {
                // Contrast (Shift) or gamma (Ctrl) for this drag only.
                setCursor(CursorOfMode(TCursorMode::InContrast));
                cursorMode_ = TCursorMode::InContrast;
                // Tells MouseUp to go back to InArrow. cursorMode_ has to be InContrast meanwhile,
                // because MouseMove chooses its action from it.
                tempContrast_ = true;
                gammaDrag_ = Only(Shift, Qt::ControlModifier);
                dragStart_ = {X, Y};
                // Called at once with a distance of zero, so a drag starts from neutral values and
                // not from the current ones: contrast gives Shadow 0 and Highlight 1, gamma gives
                // 0.
                gammaDrag_ ? GammaDrag(X, Y) : ContrastDrag(X, Y);
            } else if (Left && InCaptionStrip(Y) && X < DragIconWidth && CheckRole(RoleDragOut)) {
                // Cleared first: the drag runs inside the call below, and later moves must not be
                // taken for a held button of this window.
                mouseDown_ = false;
                DragOleImage();
            } else if (Left) {
                // Only armed here. MouseMove starts the drag once the pointer has gone far enough,
                // so a plain click stays a click.
                dragPending_ = true;
            }
            break;
        case TCursorMode::InContrast:
            if (!InCaptionStrip(Y) && CheckRole(RoleEnhance) && CheckRole(RoleContrast)) {
                dragStart_ = {X, Y};
                // Ctrl counts here even together with other modifiers. In the arrow mode above it
                // has to be the only one held.
                gammaDrag_ = (Shift & Qt::ControlModifier) != 0;
                gammaDrag_ ? GammaDrag(X, Y) : ContrastDrag(X, Y);
            }
            break;
        case TCursorMode::InLoupe:
            // MouseUp brings the cross cursor back.
            setCursor(Qt::BlankCursor);
            if (loupe_) loupe_->MouseDown(X, Y);
            break;
        case TCursorMode::InDrag:
            break;
        case TCursorMode::inMeasure:
            if (!editor_ || !Left) break;
            if (drawItem_ == DrawItemSelect && !WasCurrent) {
                // The first press on another window of the compare area only makes it current.
                break;
            }
            if (drawItem_ == DrawItemDelete) {
                if (!CheckRole(RoleEnhance)) break;
                if (Shift & Qt::ControlModifier) {
                    // Just the log entry. The deletion itself is left to the editor, which learns
                    // of the Ctrl key through the call below.
                    LogDatabase(Format("Deleting all %d annotations", editor_->List().GetCount()), llInfo);
                }
            }
            SyncAnnotationMeasure();
            editor_->MousePress({X, Y}, (Shift & Qt::ControlModifier) != 0, (Shift & Qt::AltModifier) != 0,
                                (Shift & Qt::ShiftModifier) != 0);
            break;
        case TCursorMode::InEnhance:
            if (!CheckRole(RoleEnhancePreview)) break;
            // Must come before AutoContrastAt, which overwrites Shadow, Highlight and Gamma.
            // MouseUp copies this record back when the preview ends.
            savedDisplay_ = photoData_->Display;
            AutoContrastAt(X, Y, true);
            setCursor(Qt::BlankCursor);
            break;
        case TCursorMode::InSubtract:
            if (Left) dragPending_ = true;
            break;
        case TCursorMode::InZoomP:
        case TCursorMode::InZoomM:
            // A second button pressed while the first is held replaces the timer, so two never run
            // together. Deleting a null pointer does nothing.
            delete zoomTimer_;
            zoomTimer_ = new QTimer(this);
            zoomTimer_->setInterval(ZoomRepeatMs);
            connect(zoomTimer_, &QTimer::timeout, this, [this] { ZoomTimerTimer(); });
            zoomTimer_->start();
            // The first step comes now and not after the first interval, so a short click zooms by
            // exactly one step unless it is held for 100 ms.
            ZoomTimerTimer();
            break;
        default:
            break;
    }
}

void TO3BitmapWindow::ZoomTimerTimer() {
    // A right or middle press, Alt or the zoom-out mode zoom out; a left press in InZoomP in.
    const bool Out = cursorMode_ == TCursorMode::InZoomM || downButton_ != Qt::LeftButton ||
                     (shiftState_ & Qt::AltModifier);
    // The present zoom is read at each tick, so the steps multiply. With a step of 1.5, a zoom of
    // 2 goes to 3 and then 4.5; zooming out divides by the same step.
    const float Zoom = static_cast<float>(calculator_.GetZoom());
    SetZoom(false, Out ? Zoom / zoomStep_ : Zoom * zoomStep_);
}

void TO3BitmapWindow::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    if (ignoreMouse_) return;
    if (dragPending_ && (Buttons & Qt::LeftButton) &&
        (QPoint(X, Y) - QPoint(LastPoint.X, LastPoint.Y)).manhattanLength() >= QApplication::startDragDistance()) {
        // Both flags are cleared before the drag, because QDrag::exec returns only when the drag
        // is over. A move handled in between would otherwise start a second one.
        dragPending_ = false;
        mouseDown_ = false;
        StartWindowDrag();
        return;
    }
    // In this mode all moves go to the manager, with or without a button held, and nothing below
    // runs.
    if (cursorMode_ == TCursorMode::InSecondOpinion) {
        if (TSecondOpinionDisplayManager* Manager = TSecondOpinionDisplayManager::GetInstance())
            Manager->MouseMove(*this, X, Y, Shift);
        return;
    }
    const bool Ctrl = (Shift & Qt::ControlModifier) != 0;
    const bool Alt = (Shift & Qt::AltModifier) != 0;
    const bool ShiftKey = (Shift & Qt::ShiftModifier) != 0;
    // Hovering: no button is down, so only hints, the cursor shape and the editor's reaction to
    // the pointer are updated.
    if (Buttons == Qt::NoButton) {
        if (!photoData_) return;
        if (cursorMode_ == TCursorMode::InArrow) {
            ShowCommentHint(X, Y);
            TRovuduzeInferenceDisplayManager::GetInstance()->MouseMove(*this, X, Y, Shift);
        } else if (cursorMode_ == TCursorMode::InContrast) {
            // The caption strip shows the arrow because a press there starts no contrast drag.
            setCursor(InCaptionStrip(Y) ? Qt::ArrowCursor : CursorOfMode(TCursorMode::InContrast));
        } else if (editor_ && (cursorMode_ == TCursorMode::inMeasure || cursorMode_ == TCursorMode::inMoveRuler) &&
                   (drawItem_ == DrawItemSelect || drawItem_ == DrawItemDelete || drawItem_ == DrawItemRuler)) {
            editor_->MouseMove({X, Y}, false, Ctrl, Alt, ShiftKey);
        }
        return;
    }
    // False after a press that MouseDown turned away, or once a window drag has begun.
    if (!mouseDown_) return;
    switch (cursorMode_) {
        case TCursorMode::InArrow:
        case TCursorMode::InDrag:
            // The image follows the pointer: from 200 to 190 it scrolls by +10. LastPoint moves on
            // only when ScrollBy reports success, so a refused distance is kept and counted again
            // with the next move.
            if (calculator_.ScrollNeeded() && calculator_.ScrollBy(LastPoint.X - X, LastPoint.Y - Y)) {
                LastPoint = {X, Y};
                UpdateScrollbars();
                InvalidateImage(true);
            }
            break;
        case TCursorMode::InContrast:
            // A drag that enters the caption strip pauses there and keeps its last values; it goes
            // on when the pointer leaves the strip.
            if (!InCaptionStrip(Y) && CheckRole(RoleEnhance) && CheckRole(RoleContrast)) {
                gammaDrag_ ? GammaDrag(X, Y) : ContrastDrag(X, Y);
            }
            break;
        case TCursorMode::inMeasure:
        case TCursorMode::inMoveRuler:
            if (editor_) editor_->MouseMove({X, Y}, true, Ctrl, Alt, ShiftKey);
            break;
        case TCursorMode::InEnhance:
            // Measured anew at each move from the processor's OrgDib, so the preview follows the
            // pointer without adding up earlier settings.
            AutoContrastAt(X, Y, true);
            break;
        case TCursorMode::InLoupe:
            LastPoint = {X, Y};
            if (loupe_) loupe_->MouseMove(X, Y);
            break;
        default:
            LastPoint = {X, Y};
            break;
    }
}

void TO3BitmapWindow::ShowCommentHint(int32_t X, int32_t Y) {
    constexpr int32_t HintReach = 6;
    if (!editor_ || Settings().AnnotPaint.ToolBoxOpen) return;
    // The pointer is compared in annotation coordinates, so HintReach is measured there too. A dot
    // centred at 100,50 is hit from 106,44 but not from 107,50.
    const TPoint P = ScreenToAnnot({X, Y});
    TAnnotations& List = editor_->List();
    for (int32_t I = 0; I < List.GetCount(); ++I) {
        // Items of other types give null and are passed over. Where dots overlap, the first in the
        // list wins.
        auto* Dot = dynamic_cast<TAiCDot*>(&List.Item(I));
        if (!Dot || std::abs(Dot->Centre.X - P.X) > HintReach || std::abs(Dot->Centre.Y - P.Y) > HintReach) continue;
        hint_ = Dot->Text.empty() ? Dot->DotText : Dot->Text + "\n\n" + Dot->DotText;
        // The texts come from the record: shown as plain text.
        QToolTip::showText(mapToGlobal(QPoint(X, Y + 2)),
                           Qt::convertFromPlainText(QString::fromStdString(hint_), Qt::WhiteSpaceNormal), this);
        return;
    }
    // Hidden only if a hint from here was shown, so that a tip put up by something else is left
    // alone.
    if (!hint_.empty()) QToolTip::hideText();
    hint_.clear();
}

void TO3BitmapWindow::HandleMouseMove(int32_t X, int32_t Y) {
    // The ruler is dragged while the compare-view button is dragged: the editor moves its dragged
    // item whatever the buttons.
    if (editor_ && editor_->Dragging()) {
        editor_->MouseMove({X, Y}, true);
        return;
    }
    // With no item being dragged, the move is passed on as plain hovering, without buttons or
    // modifiers.
    MouseMove(Qt::NoButton, Qt::NoModifier, X, Y);
}

void TO3BitmapWindow::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers /*Shift*/, int32_t X, int32_t Y) {
    LogImage("do TO3BitmapWindow.MouseUp", llTrace);
    if (Button == Qt::RightButton) rightDown_ = false;
    // The release that follows a double click in the enhance mode ends here, before the InEnhance
    // case could restore savedDisplay_.
    if (ignoreMouse_) {
        ignoreMouse_ = false;
        return;
    }
    mouseDown_ = false;
    dragPending_ = false;
    if (!photoData_ || !HasImage()) return;
    switch (cursorMode_) {
        case TCursorMode::InArrow:
            SetCursorMode(TCursorMode::InArrow, true);
            break;
        case TCursorMode::InContrast:
            // The thumbnail and the saving wait for the release, so a drag does not save at each
            // move. A photo without an ImageId is not saved.
            if (ImageWindowHost && !photoData_->ImageId.empty()) {
                ImageWindowHost->RefreshThumbnail(*this);
                ImageWindowHost->SaveImageChanges(*this);
            }
            // A drag begun from the arrow mode goes back to it. This has to come after the saving
            // above, which belongs to the InContrast case.
            if (tempContrast_) SetCursorMode(TCursorMode::InArrow, true);
            tempContrast_ = false;
            break;
        case TCursorMode::InZoomP:
        case TCursorMode::InZoomM:
            delete zoomTimer_;
            zoomTimer_ = nullptr;
            LastPoint = {X, Y};
            break;
        case TCursorMode::InLoupe:
            if (loupe_) loupe_->MouseUp();
            // The press had blanked the cursor.
            setCursor(CursorOfMode(TCursorMode::InLoupe));
            break;
        case TCursorMode::inMeasure:
            if (editor_) editor_->MouseRelease();
            break;
        case TCursorMode::InEnhance:
            // The preview ends: the settings from before the press come back.
            photoData_->Display = savedDisplay_;
            enhanceFrame_ = {};
            UpdateEnhancement({}, true, true, true);
            if (ImageWindowHost) ImageWindowHost->RefreshThumbnail(*this);
            SetCursorMode(TCursorMode::InEnhance, true);
            break;
        default:
            break;
    }
    // Stops a timer still running when the mode is no longer one of the zoom modes and the right
    // or middle button is released.
    if (zoomTimer_ && Button != Qt::LeftButton) {
        delete zoomTimer_;
        zoomTimer_ = nullptr;
    }
}

void TO3BitmapWindow::DblClick() {
    if (!ImageWindowHost) return;
    LogImage("do TO3BitmapWindow.DblClick", llTrace);
    mouseDown_ = false;
    dragPending_ = false;
    if (!HasImage()) return;
    // The event's own position is not passed in, so the point stored by the preceding press is
    // used.
    const TPoint P = LastPoint;
    const bool Strip = InCaptionStrip(P.Y);
    switch (cursorMode_) {
        case TCursorMode::InArrow:
        case TCursorMode::InNothing:
        case TCursorMode::InContrast:
            if (Strip) {
                if (P.X < DragIconWidth) {
                    if (OnRequestClose) OnRequestClose(*this);
                    // Leaves at once: the handler may have closed the window, and the editor part
                    // at the end would then use its members.
                    return;
                }
                SetZooming();
            } else if (cursorMode_ != TCursorMode::InContrast) {
                ShowFullScreen();
            }
            break;
        case TCursorMode::inMeasure:
        case TCursorMode::InSecondOpinion:
            if (!Strip) ShowFullScreen();
            break;
        case TCursorMode::InEnhance:
            // The following release must not bring the previous settings back.
            ignoreMouse_ = true;
            enhanceFrame_ = {};
            // No frame is drawn this time, and the values found are kept and saved, unlike the
            // preview, which is undone at the release.
            AutoContrastAt(P.X, P.Y, false);
            SaveImageChanges();
            break;
        default:
            break;
    }
    // Comes in addition to the full screen above: in inMeasure the editor hears of each double
    // click, also one on the caption strip.
    if (photoData_ && editor_ && cursorMode_ == TCursorMode::inMeasure) {
        editor_->DoubleClick();
        update();
    }
}

// ---- contrast ---------------------------------------------------------------------------------

void TO3BitmapWindow::ContrastDrag(int32_t X, int32_t Y) {
    if (!photoData_) return;
    const TRect Client = calculator_.GetClientRect();
    // At least 1, so that an empty client area cannot lead to a division by zero.
    const double W = std::max(1, Client.Right - Client.Left);
    const double H = std::max(1, Client.Bottom - Client.Top);
    const double E = (dragStart_.Y - Y) / H;
    // In a client area 800 wide and 600 high, dragging 60 up gives E 0.1 and Centre 0.3. Dragging
    // 80 left gives Width 1.5, hence Shadow -0.45 and Highlight 1.05.
    double Centre = 0.5 - 2 * E;
    // On an inverted photo the centre is mirrored, 0.3 becoming 0.7, so the same movement has the
    // same visible sense.
    if (photoData_->GetFlag(PhotoFlagInvert)) Centre = 1 - Centre;
    Centre = std::clamp(Centre, 0.0, 1.0);
    // Dragging right narrows the window until it reaches zero at a fifth of the client width; the
    // lower bound keeps Shadow from passing Highlight.
    const double Width = std::max(0.0, (dragStart_.X - X) / W * 5 + 1);
    TPhotoDisplayRecord& D = photoData_->Display;
    D.EnhanceType = 1;
    D.Shadow = Centre - Width / 2;
    D.Highlight = Centre + Width / 2;
    UpdateEnhancement({}, true, true, true);
    update();
}

void TO3BitmapWindow::GammaDrag(int32_t /*X*/, int32_t Y) {
    if (!photoData_) return;
    const TRect Client = calculator_.GetClientRect();
    const double H = std::max(1, Client.Bottom - Client.Top);
    TPhotoDisplayRecord& D = photoData_->Display;
    D.EnhanceType = 1;
    // Only the vertical distance counts: in a client area 600 high, 75 up gives 1, and the whole
    // height gives the limit of 8. Shadow and Highlight stay as they are.
    D.Gamma = std::clamp((dragStart_.Y - Y) / H * 8, -8.0, 8.0);
    UpdateEnhancement({}, true, true, true);
    update();
}

void TO3BitmapWindow::AutoContrastAt(int32_t X, int32_t Y, bool Frame) {
    if (!photoData_ || !HasImage() || imageWidth_ <= 4 || imageHeight_ <= 4) return;
    const TRect Square{X - AutoContrastHalfSide, Y - AutoContrastHalfSide, X + AutoContrastHalfSide,
                       Y + AutoContrastHalfSide};
    TRect R = Square;
    // Cut to the shown image before the conversion, so that a pointer near the edge samples image
    // pixels only.
    calculator_.ConstrainRectToDestRect(R);
    R = calculator_.ScreenRectToImage(R);
    // Normalise and the histogram need Low below High, whichever way round the converted edges
    // come out.
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    // Brings a side to between 5 and 100 image pixels around its middle: 10 to 150 becomes 30 to
    // 130, and 10 to 12 becomes 9 to 14.
    auto Normalise = [](int32_t& Low, int32_t& High) {
        const int32_t Side = High - Low;
        if (Side > AutoContrastMaxSide) {
            Low += (Side - AutoContrastMaxSide) / 2;
            High = Low + AutoContrastMaxSide;
        } else if (Side < AutoContrastMinSide) {
            Low -= (AutoContrastMinSide - Side) / 2;
            High = Low + AutoContrastMinSide;
        }
    };
    Normalise(R.Left, R.Right);
    Normalise(R.Top, R.Bottom);
    // Needed again, because widening a small side can push it over the image's edge.
    calculator_.ConstrainRectToImage(R);

    double Grey = 0;
    {
        // The lock lasts for this block only, and is gone before UpdateEnhancement works with the
        // image. In an image 1000 high, a rectangle whose Bottom is 300 starts at stored row 700.
        IntfPtr<IObDibLock> Lock = processor_->OrgDib().Lock();
        const void* Dib = Lock->Dib();
        std::vector<uint32_t> Counts;
        int32_t ByteSize = 0;
        // Image rows count from the top, the DIB's stored rows from the bottom.
        DibComputeHistogram(Dib, R.Left, imageHeight_ - R.Bottom, R.Right - R.Left, R.Bottom - R.Top, Counts,
                            ByteSize);
        const bool TrueColour = DibBitCount(Dib) > 8;
        // Bounded by the size of Counts as well, so the search below cannot read past the
        // histogram.
        const int32_t Levels = std::min<int32_t>(TrueColour ? 256 : DibNumColors(Dib), int32_t(Counts.size()));
        int32_t Best = 0;
        for (int32_t Level = 1; Level < Levels; ++Level) {
            // The most frequent level wins. On a tie the lower one stays, because the comparison
            // is strict.
            if (Counts[size_t(Level)] > Counts[size_t(Best)]) Best = Level;
        }
        if (TrueColour) {
            Grey = Best / 256.0;
        } else if (DibHasGrayPalette(Dib, 0)) {
            // In a gray palette the three colours are equal, so green alone gives the brightness.
            Grey = static_cast<const TRGBQuad*>(DibGetPalette(Dib))[Best].rgbGreen / 256.0;
        } else {
            uint8_t GrayLevels[256] = {};
            DibGetGrayLevels(Dib, GrayLevels);
            Grey = GrayLevels[Best] / 256.0;
        }
    }
    // Half the width of the contrast window: a setting of 0 gives 1, 50 gives 0.5 and 100 gives 0.
    // With 60 it is 0.4, so a grey of 0.4 yields Shadow 0 and Highlight 0.8.
    const double U = ((100 - Settings().DefAutoContrast) / 50.0) / 2;
    TPhotoDisplayRecord& D = photoData_->Display;
    D.EnhanceType = 1;
    D.Shadow = Grey - U;
    D.Highlight = Grey + U;
    D.Gamma = 0;
    // The frame is the full square around the pointer in window coordinates, not the cut and
    // resized rectangle that was measured. An empty one removes the frame.
    enhanceFrame_ = Frame ? ToQRect(Square) : QRect();
    UpdateEnhancement({}, true, true, true);
    if (ImageWindowHost) ImageWindowHost->RefreshThumbnail(*this);
    update();
}

// ---- annotations ------------------------------------------------------------------------------

void TO3BitmapWindow::BlinkAnnotations(bool On) {
    if (!photoData_ || !editor_ || editor_->List().GetCount() == 0 || cursorMode_ == TCursorMode::InLoupe) return;
    editor_->BlinkAnnotations(On);
    RebuildPaintBuffer(RebuildAnnotations);
}

void TO3BitmapWindow::CreateRuler(int32_t X, int32_t Y, double Length, double Angle) {
    if (!editor_) return;
    LogImage("Creating ruler", llTrace);
    // Set directly and not through SetCursorMode, so the cursor shape stays. Together with
    // drawItem_ it lets MouseMove pass hovering on to the editor.
    cursorMode_ = TCursorMode::inMoveRuler;
    drawItem_ = DrawItemRuler;
    editor_->CreateRuler({X, Y}, Length, Angle);
    RebuildPaintBuffer(RebuildAnnotations);
}

void TO3BitmapWindow::RemoveRuler() {
    // Without a ruler nothing is rebuilt, so a repeated call costs nothing. The cursor mode and
    // the draw item are not reset here.
    if (!editor_ || !editor_->Ruler()) return;
    LogImage("Removing ruler", llTrace);
    editor_->RemoveRuler();
    RebuildPaintBuffer(RebuildResample);
}

bool TO3BitmapWindow::HasRuler() const { return editor_ && editor_->Ruler(); }

// ---- drags ------------------------------------------------------------------------------------

void TO3BitmapWindow::StartWindowDrag() {
    clickPending_ = false;
    auto* Drag = new QDrag(this);
    Drag->setMimeData(CreateDragData());
    Drag->exec(Qt::MoveAction | Qt::CopyAction);
    // The parent is looked up after the drag, because the drop may have moved the window to
    // another area.
    if (TO3ImageArea* Area = OwnerArea()) Area->WindowDragEnded(*this);
}

std::string TO3BitmapWindow::WriteDragOutFile() {
    LogImage("start dragging ole image", llInfo);
    // The file of the previous drag is deleted only now, so it remains available after that drag
    // has ended. dragOutFile_ remembers one file at a time.
    if (!dragOutFile_.empty()) {
        DeleteFileRetry(dragOutFile_);
        dragOutFile_.clear();
    }
    const std::string& Extension = Settings().OleDragDropExt;
    // The qualified name picks the free function; without it the member of the same name would be
    // found.
    dragOutFile_ = orbenta::WriteDragOutFile(processor_->GetCurrentDib().Handle(), photoData_, Extension);
    return dragOutFile_;
}

void IImageWindowHost::RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data) { ExecImageDragOut(Source, Data); }

void ExecImageDragOut(TO3BitmapWindow& Source, QMimeData* Data) {
    auto* Drag = new QDrag(&Source);
    // The QDrag takes ownership of Data, so the caller must not delete it.
    Drag->setMimeData(Data);
    Drag->exec(Qt::CopyAction | Qt::MoveAction);
}

QImage DragOutBitmap(HGLOBAL Dib, int32_t LimitMiB) {
    QImage Bitmap = DibHandleToBitmap(Dib);
    if (Bitmap.isNull()) return Bitmap;
    // A limit of zero or less counts as 1 MiB.
    const double Budget = double(std::max(LimitMiB, 1)) * 1048576.0;
    const double BytesPerPixel = Bitmap.depth() > 8 ? 3.0 : 1.0;
    const double Bytes = double(Bitmap.width()) * double(Bitmap.height()) * BytesPerPixel;
    if (Bytes <= Budget) return Bitmap;
    // Both sides shrink by this factor, hence the square root. A gray image of 4000 by 3000 with a
    // limit of 3 MiB gets 0.512 and comes to about 2048 by 1536.
    const double Scale = std::sqrt(Budget / Bytes);
    // Rounding down keeps the result within the budget, and the lower bound of 1 keeps a very
    // narrow image from vanishing.
    const int Width = std::max(1, int(std::floor(Bitmap.width() * Scale)));
    const int Height = std::max(1, int(std::floor(Bitmap.height() * Scale)));
    // Scaling smoothly needs true colours; a gray image comes back to 8 bits.
    const bool Gray = Bitmap.format() == QImage::Format_Indexed8 && Bitmap.allGray();
    QImage Scaled = Bitmap.convertToFormat(Gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888)
                        .scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Scaled;
}

QMimeData* CreateImageDragOutData(const QImage& Bitmap, const std::string& File) {
    auto* Data = new QMimeData;
    if (!Bitmap.isNull()) {
        QByteArray Png;
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        // The PNG is added only if encoding worked. The file's URL below is offered in either
        // case, so a null bitmap still leaves something to drop.
        if (Bitmap.save(&Buffer, "PNG")) Data->setData(QStringLiteral("image/png"), Png);
    }
    Data->setUrls({QUrl::fromLocalFile(QString::fromStdString(File))});
    return Data;
}

void TO3BitmapWindow::DragOleImage() {
    try {
        // The file is written before the drag starts, because the data refers to it by its path.
        const std::string File = WriteDragOutFile();
        const QImage Bitmap = DragOutBitmap(GetDisplayedDib(), Settings().OleDragSizeLimit);
        QMimeData* Data = CreateImageDragOutData(Bitmap, File);
        if (ImageWindowHost)
            ImageWindowHost->RunImageDragOut(*this, Data);
        else
            ExecImageDragOut(*this, Data);
        // Logged once the drag is over, whether or not anything accepted it.
        if (ImageWindowHost && photoData_) ImageWindowHost->LogOleDrag(*photoData_);
    } catch (const std::exception& E) {
        ShowErrorMsg(E.what());
    }
}

// ---- subtraction ------------------------------------------------------------------------------

bool TO3BitmapWindow::SubtractImage(TO3BitmapWindow& Source, int32_t X, int32_t Y) {
    if (!HasImage() || !Source.HasImage()) return false;
    IntfPtr<IObDibLock> SourceLock = Source.processor_->OrgDib().Lock();
    IntfPtr<IObDibLock> OwnLock = processor_->OrgDib().Lock();
    const auto* S = static_cast<const TBitmapInfoHeader*>(SourceLock->Dib());
    const auto* U = static_cast<const TBitmapInfoHeader*>(OwnLock->Dib());
    auto Colours = [](const TBitmapInfoHeader* H) {
        // A biClrUsed of 0 means the full palette, so an 8-bit image saying 0 and one saying 256
        // compare as equal.
        return H->biClrUsed != 0 ? int64_t(H->biClrUsed) : (H->biBitCount <= 8 ? int64_t(1) << H->biBitCount : 0);
    };
    // The bytes are subtracted one for one, which needs two uncompressed 8-bit images of the same
    // size and palette length. Otherwise nothing is changed and the result is false.
    if (S->biWidth != U->biWidth || S->biHeight != U->biHeight || S->biPlanes != U->biPlanes ||
        S->biBitCount != U->biBitCount || Colours(S) != Colours(U) || U->biPlanes != 1 || U->biBitCount != 8 ||
        U->biCompression != BI_RGB || S->biCompression != BI_RGB)
        return false;
    // The shown DIB takes the result; it becomes a copy of the unfiltered one where no filter runs.
    TObDib& Shown = processor_->GetResult();
    IntfPtr<IObDibLock> ShownLock = Shown.Lock();
    auto* Target = static_cast<TBitmapInfoHeader*>(ShownLock->Dib());
    // The result is copied over the target's bits as one block, so the shown DIB must have the
    // same dimensions and depth.
    if (Target->biWidth != U->biWidth || Target->biHeight != U->biHeight || Target->biBitCount != 8) return false;

    const int32_t Width = U->biWidth;
    const int32_t Height = std::abs(U->biHeight);
    const int64_t RowBytes = DibRowBytes(U);
    const TPoint P = ScreenToAnnot({X, Y});
    // The source's top-left corner in top-down rows, so that its centre lies at P.
    const int32_t Left = P.X - Width / 2;
    // With 100 by 80 pixels and P at 60,50, Left is 10 and Top is -10: the source is moved 10 to
    // the right and 10 up.
    const int32_t Top = Height - P.Y - Height / 2;
    const auto* SourceBits = static_cast<const uint8_t*>(DibGetBits(S));
    const auto* OwnBits = static_cast<const uint8_t*>(DibGetBits(U));
    std::vector<uint8_t> Moved(size_t(RowBytes * Height), 0);
    // Marks where the source lies. A 0 in Moved could also be a genuine black pixel, so the values
    // alone would not tell.
    std::vector<uint8_t> Covered(Moved.size(), 0);
    for (int32_t Row = 0; Row < Height; ++Row) {       // top-down row of the result
        const int32_t From = Row - Top;                  // top-down row of the source
        if (From < 0 || From >= Height) continue;
        // Stored rows run from the bottom, so top-down row 0 is the last one in memory.
        const size_t To = size_t(Height - 1 - Row) * size_t(RowBytes);
        const size_t FromOffset = size_t(Height - 1 - From) * size_t(RowBytes);
        // Limited to the columns that both images share: with Left 10 and Width 100 these are 10
        // to 99, read from source columns 0 to 89.
        for (int32_t Column = std::max(0, Left); Column < std::min(Width, Left + Width); ++Column) {
            Moved[To + size_t(Column)] = SourceBits[FromOffset + size_t(Column - Left)];
            Covered[To + size_t(Column)] = 1;
        }
    }
    // The moved source less this image, plus 128; black where the source does not lie.
    std::vector<uint8_t> Result(OwnBits, OwnBits + Moved.size());
    SubtractPixelsBiased(Result.data(), Moved.data(), int32_t(RowBytes), Height);
    // This also clears the padding at the end of the rows, which is never marked as covered.
    for (size_t I = 0; I < Result.size(); ++I) {
        if (!Covered[I]) Result[I] = 0;
    }
    std::memcpy(DibGetBits(Target), Result.data(), Result.size());
    // Released before the paint buffer is rebuilt from the changed image.
    ShownLock = nullptr;
    RebuildPaintBuffer(RebuildAll);
    repaint();
    return true;
}

}  // namespace orbenta
