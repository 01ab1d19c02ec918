/*
 * Connects the placement rules, which work on plain rectangles and screen indexes, to live Qt
 * windows. Loading reads a stored placement, settles size and position, and hands them to
 * SetFormBoundsOnMonitor, which picks a screen, fits the bounds and applies them; saving runs the
 * other way, from widget to ini. Screens are passed around as indexes into a fresh snapshot of the
 * Qt screen list, so an index holds only while that list is unchanged. The two Install functions
 * hand callbacks to the cursor stack and the settings manager, which reach Qt through them.
 */
#include "foundation/ui/FormPlacementUi.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/MainForm.h"

namespace orbenta {

namespace {

// QRect::right() is left + width - 1, while TRect gets the exclusive edge: a screen at 0 that is
// 1920 wide gives 1920, not 1919.
TRect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Sums of bounds are formed in 64 bits and saturated here, so a far edge cannot wrap round to the
// other side: 2147483000 + 1000 becomes 2147483647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The index of the screen nearest the widget's window, or -1.
int NearestToWidget(const TMonitorLayout& layout, const QWidget* w)
{
    if (w == nullptr) return -1;
    const QWidget* window = w->window();
    return layout.NearestToRect(ToRect(window->frameGeometry()));
}

QScreen* ScreenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The range check lets callers pass the -1 of a failed search straight in and get null back.
    return (index >= 0 && index < screens.size()) ? screens[index] : nullptr;
}

// A form whose size nothing has set yet (it was never shown or resized) takes the size its
// layout asks for, as a form designed at that size would have it.
void SettleToLayout(QWidget* form)
{
    // adjustSize() ends in a resize, which sets WA_Resized, so a second call leaves the size
    // alone. LoadFormPlacementDef settles the form before reading its size, and LoadFormPlacement
    // then settles it again without effect.
    if (form->layout() != nullptr && !form->testAttribute(Qt::WA_Resized)) form->adjustSize();
}

// The window a dialog belongs to: the window of its parent; none for other forms.
const QWidget* OwnerWindowOfDialog(const QWidget* form)
{
    if (qobject_cast<const QDialog*>(form) == nullptr || form->parentWidget() == nullptr) return nullptr;
    return form->parentWidget()->window();
}

TWindowState StateOf(const QWidget* form)
{
    // Qt's states are flags that combine: a window minimized while maximized carries both, and
    // testing minimized first decides the result. Full screen is stored as maximized and comes
    // back as that.
    const Qt::WindowStates s = form->windowState();
    if (s & Qt::WindowMinimized) return TWindowState::wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

Qt::CursorShape ShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

TMonitorLayout CurrentMonitorLayout()
{
    // Entries follow the order of screens() with none skipped, which is what lets an index found
    // in the layout be passed to ScreenAt.
    TMonitorLayout layout;
    for (const QScreen* s : QGuiApplication::screens())
        layout.Monitors.push_back({ToRect(s->geometry()), ToRect(s->availableGeometry())});
    return layout;
}

QScreen* MonitorByIndex(int Index)
{
    // Callers pass -1 to skip this test and go straight to the main form's screen.
    if (QScreen* s = ScreenAt(Index)) return s;
    if (const QWidget* main = ApplicationMainForm()) {
        if (QScreen* s = ScreenAt(NearestToWidget(CurrentMonitorLayout(), main))) return s;
    }
    return QGuiApplication::primaryScreen();
}

int MonitorIndexOf(const QScreen* Screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i] == Screen) return i;
    return -1;
}

QScreen* GetFormMonitor(const QWidget* Form)
{
    const TMonitorLayout layout = CurrentMonitorLayout();
    // A null form is treated like one without a parent.
    const QWidget* parent = Form ? Form->parentWidget() : nullptr;
    if (parent != nullptr) return ScreenAt(NearestToWidget(layout, parent));
    if (const QWidget* active = QApplication::activeWindow()) return ScreenAt(NearestToWidget(layout, active));
    return MonitorByIndex(-1);
}

bool IsSizeableForm(const QWidget* Form)
{
    // Dereferences Form without a check, so callers test for null first.
    return Form->minimumSize() != Form->maximumSize() && !(Form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

void FitFormToWorkArea(int32_t X, int32_t Y, QWidget* Form)
{
    if (Form == nullptr) return;
    const TMonitorLayout layout = CurrentMonitorLayout();
    const int index = layout.NearestToPoint(X, Y);
    // When no screen is found the form still moves, to the unadjusted point.
    if (index >= 0) {
        const TPoint p = FitPointToWorkArea(X, Y, Form->width(), Form->height(),
                                            layout.Monitors[static_cast<size_t>(index)].WorkArea);
        X = p.X;
        Y = p.Y;
    }
    Form->move(X, Y);
}

void SetFormBoundsOnMonitor(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TWindowState WindowState,
                            QWidget* Form, const QWidget* Wnd, int MonitorIndex, int32_t HAlign, int32_t VAlign)
{
    if (Form == nullptr) return;
    const TMonitorLayout layout = CurrentMonitorLayout();
    int target = -1;
    // The main form cannot serve as its own reference: while it is being placed, the choice falls
    // to Wnd, its parent, the active window or the requested rectangle.
    const QWidget* main = ApplicationMainForm();
    if (MonitorIndex >= 0 && static_cast<size_t>(MonitorIndex) < layout.Monitors.size()) {
        target = MonitorIndex;
    } else if (main != nullptr && main != Form) {
        target = NearestToWidget(layout, main);
    } else {
        const QWidget* near = Wnd != nullptr ? Wnd : Form->parentWidget();
        if (near == nullptr) near = QApplication::activeWindow();
        if (near != nullptr)
            target = NearestToWidget(layout, near);
        else
            target = layout.NearestToRect({Left, Top, Clamp32(int64_t{Left} + Width), Clamp32(int64_t{Top} + Height)});
    }

    // The bounds are adjusted in place, so the move and resize below use the fitted values.
    ClipFormToMonitor(Left, Top, Width, Height, {IsSizeableForm(Form), Form->width(), Form->height()}, layout, target,
                      HAlign, VAlign);
    Form->move(Left, Top);
    Form->resize(Width, Height);
    // The state follows the bounds, so that a maximized or minimized form has them as the normal
    // geometry to return to.
    switch (WindowState) {
    case TWindowState::wsMinimized: Form->setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsMaximized: Form->setWindowState(Qt::WindowMaximized); break;
    case TWindowState::wsNormal: Form->setWindowState(Qt::WindowNoState); break;
    }
}

void LoadFormPlacement(const TCustomIniFile* Ini, QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                       int32_t VAlign)
{
    if (Ini == nullptr || Form == nullptr) return;
    SettleToLayout(Form);
    TStoredPlacement p =
        ReadFormPlacement(*Ini, Form->objectName().toStdString(), IsSizeableForm(Form), DefWidth, DefHeight);
    // A dialog opens at least at the size its layout asks for, and the first time over the window
    // it belongs to, where the user looks, rather than at an edge of the screen.
    if (const QWidget* owner = OwnerWindowOfDialog(Form)) {
        // The hint only raises the size: with a hint of 420, a stored width of 300 opens at 420
        // and one of 500 stays 500.
        const QSize wanted = Form->sizeHint();
        p.Width = std::max(p.Width, wanted.width());
        p.Height = std::max(p.Height, wanted.height());
        // One missing coordinate discards the other too, since half a position cannot be centred.
        if (p.X == UnsetFormPos || p.Y == UnsetFormPos) {
            const QPoint centre = owner->frameGeometry().center();
            // A fixed-size form is centred by the size it has now, not by the stored or default
            // one.
            const QSize size = IsSizeableForm(Form) ? QSize(p.Width, p.Height) : Form->size();
            // The - 1 matches QRect::center(), which halves left + right with an inclusive right
            // edge. An owner at 100 and 800 wide has its centre at 499; a dialog 400 wide gets 499
            // - 199 = 300, covers 300 to 699 and has the same centre.
            p.X = centre.x() - (size.width() - 1) / 2;
            p.Y = centre.y() - (size.height() - 1) / 2;
        }
    }
    SetFormBoundsOnMonitor(p.X, p.Y, p.Width, p.Height, p.State, Form, nullptr, -1, HAlign, VAlign);
}

void LoadFormPlacementDef(const TCustomIniFile* Ini, QWidget* Form, int32_t HAlign, int32_t VAlign)
{
    if (Form == nullptr) return;
    SettleToLayout(Form);
    LoadFormPlacement(Ini, Form, Form->width(), Form->height(), HAlign, VAlign);
}

void SaveFormPlacement(TCustomIniFile* Ini, const QWidget* Form)
{
    if (Ini == nullptr || Form == nullptr) return;
    const QPoint origin = MonitorByIndex(-1)->geometry().topLeft();
    // Subtracting the origin before mapToGlobal gives the same result as after it, because the
    // mapping only shifts: with the origin at 1920 and a parent at 2000, a child at 10 gives 10 -
    // 1920 + 2000 = 90, which is 2010 - 1920.
    QPoint p = Form->pos() - origin;
    // A child window's position is in its parent's coordinates.
    if (!Form->isWindow() && Form->parentWidget() != nullptr) p = Form->parentWidget()->mapToGlobal(p);
    WriteFormPlacement(*Ini, Form->objectName().toStdString(), IsSizeableForm(Form), StateOf(Form), p.x(), p.y(),
                       Form->width(), Form->height());
}

bool ForceForegroundWindow(QWidget* Wnd)
{
    if (Wnd == nullptr) return false;
    QWidget* window = Wnd->window();
    window->raise();
    window->activateWindow();
    // Tells only that the window is shown; the window system may still refuse the activation.
    return window->isVisible();
}

// Qt updates this state as it processes events, so a loop that waits for the release must keep
// events running.
bool IsMouseButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

void InstallQtScreenCursor()
{
    // The identifier shown; Qt's override cursor carries only the shape, which several share.
    static TCursor current = crDefault;
    SetScreenCursorAccess({[] { return current; },
                           [](TCursor cursor) {
                               current = cursor;
                               if (cursor == crDefault) {
                                   // Override cursors form a stack, and the default cursor shows
                                   // again only once it is empty, so this also removes entries
                                   // pushed elsewhere.
                                   while (QGuiApplication::overrideCursor() != nullptr)
                                       QGuiApplication::restoreOverrideCursor();
                               } else if (QGuiApplication::overrideCursor() != nullptr) {
                                   // Replacing the top entry instead of pushing another keeps
                                   // repeated changes from piling up.
                                   QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
                               } else {
                                   QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
                               }
                           }});
}

void InstallSettingsMgrFormPlacement()
{
    TFormPlacementHandler handler;
    handler.Load = [](const TCustomIniFile& Ini, QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                      int32_t VAlign) {
        // One negative default is enough to select the form's current size; with -1 and 300 the
        // 300 is ignored.
        if (DefWidth < 0 || DefHeight < 0) {
            LoadFormPlacementDef(&Ini, Form, HAlign, VAlign);
        } else {
            LoadFormPlacement(&Ini, Form, DefWidth, DefHeight, HAlign, VAlign);
        }
    };
    handler.Save = [](TCustomIniFile& Ini, QWidget* Form) { SaveFormPlacement(&Ini, Form); };
    SetFormPlacementHandler(std::move(handler));
}

}  // namespace orbenta
