/*
 * Lays out image windows in a panel by layout number, keeps one of them current, and moves images
 * between them by dragging. A window's index is its identity: it picks the rectangle in the
 * layout, and it pairs a compare-area window with its counterparts in the two small areas. Layout
 * changes add or drop windows at the end of the list, repeat this in the small areas, then select
 * a window and set the geometry. Selection carries the cursor mode along and is mirrored to the
 * small areas. Work outside the panel goes through the global host pointer, which may be null.
 */
#include "viewer/window/O3ImgArea.h"

#include <QMimeData>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/RectConversion.h"

namespace orbenta {

// Not owned here. It is null until a host is installed, so uses must allow for null; the window
// callbacks read it when they run, not when they are created.
IImageAreaHost* ImageAreaHost = nullptr;

namespace {

// Indexed by layout number. Each count must match what ImageAreaLayoutRect can place: layout 13 is
// one large window plus a strip of four, so 5, and layout 15 is 4 x 3, so 12.
constexpr int32_t LayoutCounts[16] = {0, 1, 2, 2, 3, 3, 4, 6, 8, 6, 8, 9, 4, 5, 16, 12};
// In pixels, inclusive: edges at 333 and 337 still adjoin, edges at 333 and 338 do not.
constexpr int32_t AdjoinTolerance = 4;
constexpr int32_t BlinkIntervalMs = 1000;
// Windows outside the compare area show no annotations and no overlays.
constexpr uint8_t SmallAreaOptionsMask = 0xCB;

// One state for the whole process, not one per area. Only a compare area creates the timer that
// flips it.
bool blinkState = false;

// Cell (Column, Row) of a grid of Columns x Rows; the last column takes the rest of the width and,
// unless RowsExact, the last row the rest of the height.
TRect GridCell(int32_t Column, int32_t Row, int32_t Columns, int32_t Rows, int32_t Left, int32_t Top, int32_t Width,
               int32_t Height, bool RowsExact = false) {
    // Integer division leaves a remainder, which the last column absorbs. With Width 1000 and 3
    // columns a cell is 333 wide; the last one starts at 666 and is 334 wide, so it ends exactly
    // at 1000.
    const int32_t CellWidth = Width / Columns;
    const int32_t CellHeight = Height / Rows;
    const int32_t X = Left + Column * CellWidth;
    const int32_t Y = Top + Row * CellHeight;
    const int32_t W = Column == Columns - 1 ? Width - Column * CellWidth : CellWidth;
    // With RowsExact all rows are equally high and the remainder stays uncovered at the bottom:
    // Height 1000 in 3 rows ends at 999 instead of 1000.
    const int32_t H = Row == Rows - 1 && !RowsExact ? Height - Row * CellHeight : CellHeight;
    return {X, Y, X + W, Y + H};
}

// Grids are filled row by row.
TRect GridIndex(int32_t Index, int32_t Columns, int32_t Rows, int32_t Width, int32_t Height, bool RowsExact = false) {
    // Index 5 in 3 columns is column 2, row 1. The index is not checked, so callers must keep it
    // below Columns x Rows.
    return GridCell(Index % Columns, Index / Columns, Columns, Rows, 0, 0, Width, Height, RowsExact);
}

}  // namespace

int32_t ImageAreaLayoutCount(int32_t Layout) { return Layout >= 0 && Layout < 16 ? LayoutCounts[Layout] : 0; }

// Index must be below ImageAreaLayoutCount(Layout). Layout 0 and numbers outside the table give an
// empty rectangle.
TRect ImageAreaLayoutRect(int32_t Layout, int32_t Index, int32_t W, int32_t H) {
    switch (Layout) {
        case 1: return {0, 0, W, H};
        case 2: return GridIndex(Index, 2, 1, W, H);
        case 3: return GridIndex(Index, 1, 2, W, H);
        case 4:
            // Two windows above, one across the full width below. The lower one takes the odd
            // pixel: with H 701 the upper row ends at 350 and the lower window is 351 high.
            if (Index < 2) return GridCell(Index, 0, 2, 1, 0, 0, W, H / 2);
            return {0, H / 2, W, H};
        case 5:
            if (Index < 2) return GridCell(0, Index, 1, 2, 0, 0, W / 2, H);
            return {W / 2, 0, W, H};
        case 6: return GridIndex(Index, 2, 2, W, H);
        case 7: return GridIndex(Index, 3, 2, W, H);
        case 8: return GridIndex(Index, 4, 2, W, H);
        case 9: return GridIndex(Index, 2, 3, W, H);
        case 10: return GridIndex(Index, 2, 4, W, H);
        case 11: return GridIndex(Index, 3, 3, W, H);
        case 12: return GridIndex(Index, 4, 1, W, H);
        case 13: {
            // The large window gets 65 percent of the height and the strip gets what is left, so
            // the two always add up to H. With W 1000 and H 700 the large window ends at 455, and
            // the four below it are 250 wide and 245 high.
            const auto Top = static_cast<int32_t>(Round(H * 0.65));
            if (Index == 0) return {0, 0, W, Top};
            return GridCell(Index - 1, 0, 4, 1, 0, Top, W, H - Top);
        }
        case 14: return GridIndex(Index, 4, 4, W, H);
        case 15: return GridIndex(Index, 4, 3, W, H, true);
        default: return {};
    }
}

TO3ImageArea::TO3ImageArea(QWidget* Owner, TImageAreaKind Kind) : QWidget(Owner), kind_(Kind) {}

// QWidget's destructor would also delete the child windows, but only after the members of this
// class are gone, while the window callbacks still hold a pointer to the area.
TO3ImageArea::~TO3ImageArea() {
    // The windows go first, while the area still answers their calls.
    FreeWindowsFrom(0);
}

// The link back from each small area lets a drop on a small window find the compare window at the
// same index. Either pointer may be null, and neither area is owned through it.
void TO3ImageArea::SetMiniAreas(TO3ImageArea* XrMini, TO3ImageArea* IoMini) {
    xrMini_ = XrMini;
    ioMini_ = IoMini;
    for (TO3ImageArea* Mini : {XrMini, IoMini}) {
        if (Mini) Mini->compareArea_ = this;
    }
}

// Also serves as the membership test: null or a window of another area gives -1.
int32_t TO3ImageArea::IndexOf(const TO3BitmapWindow* Window) const {
    const auto Found = std::find(windows_.begin(), windows_.end(), Window);
    return Found == windows_.end() ? -1 : static_cast<int32_t>(Found - windows_.begin());
}

TO3BitmapWindow* TO3ImageArea::CreateWindow(int32_t Number) {
    auto* Window = new TO3BitmapWindow(this);
    const char* Prefix = kind_ == TImageAreaKind::XrMini ? "XrMini" : kind_ == TImageAreaKind::IoMini ? "IoMini" : "";
    // Number counts from 1, so the third window of the X-ray small area is named XrMiniImgAreaBw3.
    // Areas of kind Compare and Other both have no prefix.
    Window->setObjectName(QString::fromStdString(Format("%sImgAreaBw%d", Prefix, Number)));
    if (kind_ == TImageAreaKind::XrMini || kind_ == TImageAreaKind::IoMini) Window->AnnotationsOff = true;
    if (!IsCompareArea()) Window->Options &= SmallAreaOptionsMask;
    // CaptionsOn is read only here, so a later change affects just the windows created after it.
    if (!CaptionsOn) Window->Options &= ~TO3BitmapWindow::OptCaption;
    // The drag callbacks capture the area itself, so a window must not outlive its area.
    Window->OnDragOver = [this](TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point) {
        return DragOver(Target, Data, Point);
    };
    Window->OnDragDrop = [this](TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point,
                                Qt::KeyboardModifiers Modifiers) { DragDrop(Target, Data, Point, Modifiers); };
    if (IsCompareArea()) {
        Window->OnRequestClose = [](TO3BitmapWindow& W) {
            if (ImageAreaHost) ImageAreaHost->RequestClose(W);
        };
        Window->OnContextPopup = [](TO3BitmapWindow& W, const QPoint& Point) {
            if (ImageAreaHost) ImageAreaHost->WindowPopup(W, Point);
        };
    } else {
        Window->OnClick = [](TO3BitmapWindow& W) {
            if (ImageAreaHost) ImageAreaHost->MiniImgAreaClick(W);
        };
    }
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    Window->show();
    // The position in this list is the window's layout index, so new windows go to the end.
    windows_.push_back(Window);
    return Window;
}

// Deletes from the end, so the windows that stay keep their indices and with them their places and
// small-area partners. Nothing happens when there are Count windows or fewer.
void TO3ImageArea::FreeWindowsFrom(size_t Count) {
    while (windows_.size() > Count) {
        TO3BitmapWindow* Window = windows_.back();
        // Taken off the list before deletion, so a lookup made meanwhile no longer finds the dying
        // window.
        windows_.pop_back();
        if (Window == current_) {
            ClearWindow(Window, true);
            current_ = nullptr;
        }
        // Every remembered pointer to the window is dropped here; a new member that points to a
        // window needs the same treatment.
        if (Window == maximised_) maximised_ = nullptr;
        if (Window == subtractionResult_) subtractionResult_ = nullptr;
        if (Window == rulerWindow_) rulerWindow_ = nullptr;
        delete Window;
    }
}

void TO3ImageArea::SetViewLayout(int32_t Layout, QObject* Button) {
    if (ImageAreaHost) ImageAreaHost->CloseImageToolForms();
    const auto Count = static_cast<size_t>(ImageAreaLayoutCount(Layout));
    // Applies only when the current image would be lost, that is, when it is not already in window
    // 0. Otherwise windows below the new count keep their images: going from layout 6 to layout 2
    // keeps windows 0 and 1 and deletes 2 and 3.
    if (Layout == 1 && current_ && current_->GetOrgDibHandle() && !windows_.empty() && current_ != windows_[0]) {
        // The current image moves into the single window that remains.
        TPhotoData* Record = current_->PhotoData();
        // Record and image handle are taken out before FreeWindowsFrom deletes the window that
        // holds them. Setting current_ to null makes FreeWindowsFrom skip its ClearWindow step for
        // that window.
        HGLOBAL Dib = current_->GrabOrgDibHandle();
        current_ = nullptr;
        FreeWindowsFrom(1);
        windows_[0]->SetDibHandle(Dib, Record, false, true);
    } else {
        FreeWindowsFrom(Count);
    }
    while (windows_.size() < Count) CreateWindow(static_cast<int32_t>(windows_.size()) + 1);
    layout_ = Layout;
    maximised_ = nullptr;
    if (IsCompareArea()) {
        // The small areas must have their windows before the selection below, which looks up
        // partners by index. They are not compare areas, so the recursion stops after one level.
        for (TO3ImageArea* Mini : {xrMini_, ioMini_}) {
            if (Mini) Mini->SetViewLayout(Layout, nullptr);
        }
        if (ImageAreaHost) ImageAreaHost->SetLayoutButtons(Layout, Button);
        if (!current_ && !windows_.empty()) SelectWindow(windows_[0], false);
        if (current_ && current_->PhotoData() && ImageAreaHost &&
            ImageAreaHost->SelectPhotoInList(current_->PhotoData())) {
            ImageAreaHost->RefreshImageCommands();
        }
    } else if (!current_ && !windows_.empty()) {
        // Areas other than the compare area just note the window, without the caption and cursor
        // work of SelectWindow.
        current_ = windows_[0];
    }
    // Runs last, because it needs the new layout_, the final set of windows and the cleared
    // maximised_.
    DoLayout();
}

void TO3ImageArea::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    DoLayout();
}

void TO3ImageArea::DoLayout() {
    for (size_t I = 0; I < windows_.size(); ++I) {
        windows_[I]->setGeometry(
            ToQRect(ImageAreaLayoutRect(layout_, static_cast<int32_t>(I), width(), height())));
    }
    // The covering window first gets its grid rectangle like the others and is then enlarged and
    // raised above its siblings, so it keeps covering the area through a resize.
    if (maximised_) {
        maximised_->setGeometry(0, 0, width(), height());
        maximised_->raise();
    }
}

void TO3ImageArea::SelectWindow(TO3BitmapWindow* Window, bool RealisePalette) {
    // Only a current window with a photo is left alone. An empty one runs through again, and
    // callers rely on this to refresh the caption, tool boxes and small areas after its image has
    // gone.
    if (Window && Window == current_ && current_->PhotoData()) return;
    maximised_ = nullptr;
    // Null or a window of another area clears the selection.
    if (IndexOf(Window) < 0) {
        current_ = nullptr;
        return;
    }
    // Created once, at the first selection in a compare area. The area is the timer's parent, so
    // Qt deletes it with the area.
    if (IsCompareArea() && !timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(BlinkIntervalMs);
        connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
        timer_->start();
    }
    // The mode (a tool the user chose) moves from the previous window to the new one.
    TCursorMode Mode = TCursorMode::InArrow;
    if (current_ && current_ != Window) {
        current_->UpdateInfoCaption(false);
        Mode = current_->CursorMode();
        current_->SetCursorMode(TCursorMode::InArrow, false);
        current_->SetDrawItem(0, false);
    } else if (current_) {
        Mode = current_->CursorMode();
    }
    Window->SetCursorMode(Mode, false);
    current_ = Window;
    Window->UpdateInfoCaption(true);
    if (IsCompareArea()) {
        // If no open tool box took over the window, the mode is set a second time, now with true
        // as the second argument.
        if (!ImageAreaHost || !ImageAreaHost->BindToolBoxes(*Window)) Window->SetCursorMode(Mode, true);
        if (ImageAreaHost) ImageAreaHost->RefreshToolForms();
        TO3BitmapWindow* Xr = nullptr;
        TO3BitmapWindow* Io = nullptr;
        if (FindMiniWindows(Window, Xr, Io)) {
            // FindMiniWindows returns a window only from an area that is set, so a non-null Xr or
            // Io also proves that xrMini_ or ioMini_ is not null.
            if (Xr) xrMini_->SelectWindow(Xr, RealisePalette);
            if (Io) ioMini_->SelectWindow(Io, RealisePalette);
        }
    }
}

// Prefers the window showing the record, then the current window if it is empty, then the first
// empty window. If all windows show other photos, the selection stays. A null record matches no
// window and so leads to an empty one.
void TO3ImageArea::SelectWindowOfPhoto(const TPhotoData* Record) {
    if (TO3BitmapWindow* Window = FindWindowOfPhoto(Record)) {
        SelectWindow(Window, true);
        return;
    }
    if (!current_) return;
    if (!current_->PhotoData()) {
        SelectWindow(current_, false);
        return;
    }
    for (TO3BitmapWindow* Window : windows_) {
        if (!Window->PhotoData()) {
            SelectWindow(Window, false);
            return;
        }
    }
}

TO3BitmapWindow* TO3ImageArea::FindWindowOfPhoto(const TPhotoData* Record) const {
    // Empty windows have a null photo, so without this check a null record would match the first
    // of them.
    if (!Record) return nullptr;
    for (TO3BitmapWindow* Window : windows_) {
        if (Window->PhotoData() == Record) return Window;
    }
    return nullptr;
}

bool TO3ImageArea::FindMiniWindows(const TO3BitmapWindow* Window, TO3BitmapWindow*& XrWindow,
                                   TO3BitmapWindow*& IoWindow) const {
    XrWindow = nullptr;
    IoWindow = nullptr;
    const int32_t Index = IndexOf(Window);
    if (Index < 0) return false;
    auto At = [Index](const TO3ImageArea* Area) -> TO3BitmapWindow* {
        // The index is checked against each small area on its own, as that area may have fewer
        // windows. True can therefore come back with both results null.
        return Area && Index < static_cast<int32_t>(Area->windows_.size()) ? Area->windows_[size_t(Index)] : nullptr;
    };
    XrWindow = At(xrMini_);
    IoWindow = At(ioMini_);
    return true;
}

int32_t TO3ImageArea::CountWindowsWithImage() const {
    return static_cast<int32_t>(
        std::count_if(windows_.begin(), windows_.end(), [](const TO3BitmapWindow* W) { return W->PhotoData(); }));
}

// Touches this window only: no host call, no small areas, no change of selection. CloseWindow adds
// the first two.
void TO3ImageArea::ClearWindow(TO3BitmapWindow* Window, bool Close) {
    if (!Window) return;
    Window->SetDrawItem(0, true);
    if (Close) {
        Window->CloseDib();
    } else {
        Window->SetPhotoData(nullptr);
    }
}

void TO3ImageArea::CloseWindow(TO3BitmapWindow* Window, bool Close) {
    if (!Window) return;
    // Told first, while the window still has its image, so the host can let go of it.
    if (ImageAreaHost) ImageAreaHost->ImageWindowChanged(*Window);
    ClearWindow(Window, Close);
    TO3BitmapWindow* Xr = nullptr;
    TO3BitmapWindow* Io = nullptr;
    if (IsCompareArea() && FindMiniWindows(Window, Xr, Io)) {
        if (Xr) xrMini_->ClearWindow(Xr, Close);
        if (Io) ioMini_->ClearWindow(Io, Close);
    }
}

void TO3ImageArea::CloseCurrentWindow(bool Close) {
    CloseWindow(current_, Close);
    if (ImageAreaHost) ImageAreaHost->RefreshImageCommands();
}

void TO3ImageArea::CloseWindowOfPhoto(const TPhotoData* Record) {
    if (!Record) return;
    // Goes on after a match, since several windows can show the same record.
    for (TO3BitmapWindow* Window : windows_) {
        if (Window->PhotoData() == Record) CloseWindow(Window, true);
    }
}

void TO3ImageArea::CloseWindowsOfImageId(const std::string& ImageId) {
    for (TO3BitmapWindow* Window : windows_) {
        if (Window->PhotoData() && Window->PhotoData()->ImageId == ImageId) CloseWindow(Window, true);
    }
}

void TO3ImageArea::ClearAllWindows(bool RefreshMainWindow) {
    // The windows themselves stay; only their contents are closed.
    for (TO3BitmapWindow* Window : windows_) CloseWindow(Window, true);
    if (!windows_.empty()) SelectWindow(windows_[0], false);
    if (RefreshMainWindow && ImageAreaHost) ImageAreaHost->RefreshImageCommands();
}

void TO3ImageArea::ResetAllStates() {
    for (TO3BitmapWindow* Window : windows_) Window->ResetStates();
}

void TO3ImageArea::ResetZooming() {
    if (maximised_) maximised_->ResetZooming();
    maximised_ = nullptr;
}

void TO3ImageArea::RepaintAll() {
    for (TO3BitmapWindow* Window : windows_) Window->repaint();
}

bool TO3ImageArea::QueryNewPalette(TO3BitmapWindow* /*Changing*/, bool Foreground) const {
    if (Foreground) return current_ != nullptr;
    return !windows_.empty();
}

TO3BitmapWindow* TO3ImageArea::NeighbourOf(const TO3BitmapWindow& Window, int Key) const {
    const QRect C = Window.geometry();
    // Edges as the layout gives them: right = left + width, bottom = top + height.
    auto Near = [](int A, int B) { return std::abs(A - B) <= AdjoinTolerance; };
    for (TO3BitmapWindow* Other : windows_) {
        if (Other == &Window) continue;
        const QRect O = Other->geometry();
        bool Adjoins = false;
        // A neighbour must touch the edge and also line up at its top (left, right) or its left
        // side (up, down). In layout 4 at 1000 x 700, Down from window 0 finds window 2, as both
        // start at x 0; Down from window 1 finds nothing, since x 500 and x 0 differ. Up from
        // window 2 gives window 0.
        switch (Key) {
            case Qt::Key_Left: Adjoins = Near(O.x() + O.width(), C.x()) && Near(O.y(), C.y()); break;
            case Qt::Key_Right: Adjoins = Near(O.x(), C.x() + C.width()) && Near(O.y(), C.y()); break;
            case Qt::Key_Up: Adjoins = Near(O.y() + O.height(), C.y()) && Near(O.x(), C.x()); break;
            case Qt::Key_Down: Adjoins = Near(O.y(), C.y() + C.height()) && Near(O.x(), C.x()); break;
            default: break;
        }
        if (Adjoins) return Other;
    }
    return nullptr;
}

void TO3ImageArea::HandleKey(int Key, bool Keypad) {
    switch (Key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!current_) return;
            // At the border there is no neighbour and the selection stays; it does not wrap round.
            if (TO3BitmapWindow* Next = NeighbourOf(*current_, Key)) SelectWindow(Next, true);
            return;
        case Qt::Key_Plus:
            if (Keypad && current_) current_->ScrollPage(false);
            return;
        case Qt::Key_Minus:
            if (Keypad && current_) current_->ScrollPage(true);
            return;
        default:
            return;
    }
}

void TO3ImageArea::WindowPressed(TO3BitmapWindow& Window, bool RefreshToolButtons) {
    SelectWindow(&Window, true);
    // An empty window still becomes current, but the photo list and the commands are left as they
    // are.
    if (!Window.PhotoData() || !ImageAreaHost) return;
    ImageAreaHost->SelectPhotoInList(Window.PhotoData());
    ImageAreaHost->RefreshImageCommands();
    if (RefreshToolButtons) ImageAreaHost->RefreshToolButtons();
}

// Only records the state; the geometry follows at the next DoLayout. An end reported by a window
// other than the recorded one is ignored.
void TO3ImageArea::WindowMaximised(TO3BitmapWindow& Window, bool Maximised) {
    if (Maximised) {
        maximised_ = &Window;
    } else if (maximised_ == &Window) {
        maximised_ = nullptr;
    }
}

void TO3ImageArea::WindowDragEnded(TO3BitmapWindow& Window) {
    if (!IsCompareArea() && ImageAreaHost) ImageAreaHost->MiniImgAreaEndDrag(Window);
}

// ---- drag and drop ----------------------------------------------------------------------------

bool TO3ImageArea::RulerDragOver(TO3BitmapWindow& Target, const QPoint& Point) {
    // The ruler follows the drag from window to window, so it is removed from the old one before
    // the new one is selected.
    if (&Target != current_) {
        if (rulerWindow_) rulerWindow_->RemoveRuler();
        rulerWindow_ = nullptr;
        SelectWindow(&Target, false);
    }
    if (!current_ || !current_->PhotoData() || !current_->GetOrgDibHandle()) return false;
    rulerWindow_ = current_;
    // The first move over a window creates the ruler at the pointer; later moves are passed on as
    // mouse moves. Without a host it is created with length 15 and angle 0.
    if (!current_->HasRuler()) {
        const auto [Length, Angle] = ImageAreaHost ? ImageAreaHost->RulerLengthAndAngle() : std::pair<double, double>{15, 0};
        current_->CreateRuler(Point.x(), Point.y(), Length, Angle);
    } else {
        current_->HandleMouseMove(Point.x(), Point.y());
    }
    return true;
}

bool TO3ImageArea::DragOver(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& Point) {
    if (TO3BitmapWindow* Source = TO3BitmapWindow::WindowOfDragData(&Data)) {
        // The subtraction is done while hovering, not at the drop. The window that holds the
        // result is remembered for DragDrop, and a failed attempt clears it.
        if (Source->CursorMode() == TCursorMode::InSubtract && Source != &Target && Target.GetOrgDibHandle()) {
            subtractionResult_ = Target.SubtractImage(*Source, Point.x(), Point.y()) ? &Target : nullptr;
        }
        // Accepted for any drag from an image window; DragDrop decides whether it has an effect.
        return true;
    }
    switch (ImageAreaHost ? ImageAreaHost->DragSourceOf(Data) : TAreaDragSource::None) {
        case TAreaDragSource::StatusBox:
        case TAreaDragSource::PhotoList: return true;
        case TAreaDragSource::CompareButton:
            // The host cannot be null here, since without one the switch value is None.
            return ImageAreaHost->StatusViewMode() == 0 && RulerDragOver(Target, Point);
        default: return false;
    }
}

void TO3ImageArea::DragDrop(TO3BitmapWindow& Target, const QMimeData& Data, const QPoint& /*Point*/,
                            Qt::KeyboardModifiers Modifiers) {
    if (IndexOf(&Target) < 0 || !ImageAreaHost) return;
    TO3BitmapWindow* Source = TO3BitmapWindow::WindowOfDragData(&Data);
    // A ruler dragged from the compare button matches none of the branches below, because
    // RulerDragOver has already done its work.
    const TAreaDragSource Kind = Source ? TAreaDragSource::None : ImageAreaHost->DragSourceOf(Data);
    if (Kind == TAreaDragSource::StatusBox) {
        // The record must be selected in the list first, because OpenPhoto opens the list's
        // selected entry into the current window. That is also why SelectWindow precedes OpenPhoto
        // in each branch.
        if (ImageAreaHost->SelectPhotoInList(ImageAreaHost->StatusBoxRecord(Data))) {
            // The compare area's window at the target's position takes the image.
            TO3ImageArea* Compare = IsCompareArea() ? this : compareArea_;
            // A drop on window 2 of a small area therefore opens the photo in window 2 of the
            // compare area.
            const int32_t Index = IndexOf(&Target);
            if (Compare && Index < static_cast<int32_t>(Compare->windows_.size())) {
                TO3BitmapWindow* CompareTarget = Compare->windows_[size_t(Index)];
                Compare->SelectWindow(CompareTarget, true);
                ImageAreaHost->OpenPhoto(*CompareTarget);
                ImageAreaHost->SavePatientRecord(true);
            }
        }
    } else if (Kind == TAreaDragSource::PhotoList) {
        if (TPhotoData* Entry = ImageAreaHost->SelectedListPhoto()) {
            // Closed wherever it is shown here, so the photo does not end up in two windows.
            CloseWindowOfPhoto(Entry);
            SelectWindow(&Target, true);
            ImageAreaHost->OpenPhoto(Target);
            ImageAreaHost->SavePatientRecord(false);
        }
    } else if (Source && Source->CursorMode() == TCursorMode::InSubtract) {
        // This branch comes before the move below; otherwise a subtraction drag between two
        // windows would move the source image.
        if (subtractionResult_) {
            // With Ctrl the result is stored before UpdateEnhancement works on the window.
            if (Modifiers & Qt::ControlModifier) ImageAreaHost->DuplicateItem(*subtractionResult_);
            subtractionResult_->UpdateEnhancement({}, true, true, false);
        }
    } else if (Source && Source != &Target && IndexOf(Source) >= 0 && Source->PhotoData() &&
               ImageAreaHost->SelectPhotoInList(Source->PhotoData())) {
        // The image moves: out of every window here that shows it (the source among them), into
        // the target.
        CloseWindowOfPhoto(Source->PhotoData());
        // The source no longer shows the photo at this point; OpenPhoto relies on the list
        // selection made in the condition above.
        SelectWindow(&Target, true);
        ImageAreaHost->OpenPhoto(Target);
        ImageAreaHost->SavePatientRecord(false);
    }
    // The result counts for one drop only, so a later drag cannot act on an old one.
    subtractionResult_ = nullptr;
}

// ---- blinking -----------------------------------------------------------------------------------

bool TO3ImageArea::BlinkState() { return blinkState; }

bool TO3ImageArea::TimerRunning() const { return timer_ && timer_->isActive(); }

void TO3ImageArea::TimerTick() {
    if (!ImageWindowHost) return;
    // Blinking pauses while the tool box is open or a status view is shown. The state is kept, so
    // it resumes from where it stopped.
    if (ImageAreaHost && (ImageAreaHost->ImageToolBoxOpen() || ImageAreaHost->StatusViewMode() != 0)) return;
    const TImageWindowSettings& S = ImageWindowHost->WindowSettings();
    // Needs the blink setting and at least one of measurements and markers in view.
    if (!S.BlinkMarkers || (!S.AnnotPaint.ViewMeasurements && !S.AnnotPaint.ViewMarkers)) return;
    // One flip per tick of 1000 ms, so a full on-and-off cycle takes 2000 ms.
    blinkState = !blinkState;
    for (TO3BitmapWindow* Window : windows_) Window->BlinkAnnotations(blinkState);
}

}  // namespace orbenta
