// The main window's keyboard and mouse: the key preview before the focused control, the keys of
// the thumbnail list, the wheel over the compare area's windows and the mouse's side buttons.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <exception>

#include "app/mainwindow/MainKeyMap.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/core/StartupGlobals.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// Edit fields keep their keys: an edit, memo or rich edit that is not read-only, an editable
// combo box.
bool IsEditableField(const QWidget* Widget)
{
    // The first type that matches decides, so a read-only line edit ends here with false. A null
    // widget fails every cast and counts as not editable.
    if (const auto* line = qobject_cast<const QLineEdit*>(Widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(Widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Widget)) return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(Widget)) return combo->isEditable();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Widget)) return !spin->isReadOnly();
    return false;
}

// The compare-area window the widget is or lies in; none otherwise.
TO3BitmapWindow* ImageWindowOf(QObject* Object, const TO3ImageArea* Area)
{
    for (; Object != nullptr; Object = Object->parent()) {
        auto* window = dynamic_cast<TO3BitmapWindow*>(Object);
        // Plain child widgets are climbed past; the nearest image window decides. If that one is
        // not in the area's list, the result is null and no outer window is tried.
        if (window == nullptr) continue;
        const auto& windows = Area->Windows();
        return std::find(windows.begin(), windows.end(), window) != windows.end() ? window : nullptr;
    }
    return nullptr;
}

}  // namespace

int32_t TObWindow::MouseWheelMode() const { return viewerHost_->WheelFunction(); }

bool TObWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    // The pointer is only compared, never followed. Clearing it on every other event keeps a later
    // key event that happens to get the same address from being taken for one already previewed.
    if (Event != previewedKey_) previewedKey_ = nullptr;
    const auto* widget = qobject_cast<QWidget*>(Watched);
    // Events of other top-level windows, such as dialogs, pass through untouched. The cases below
    // use viewerHost_ without a further test.
    if (widget == nullptr || widget->window() != this || viewerHost_ == nullptr) return QMainWindow::eventFilter(Watched, Event);
    try {
        if (CompareControlEvent(Watched, Event)) return true;
        switch (Event->type()) {
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(*Event);
            // Once: a key a control passes on reaches its parents again, also when the command
            // it ran moved the focus (a box took it meanwhile).
            if (Event == previewedKey_) break;
            QWidget* focus = QApplication::focusWidget();
            // Only the focused widget's delivery counts; with no focus at all, the main window's
            // own does.
            if (Watched != focus && (focus != nullptr || Watched != this)) break;
            if (IsEditableField(focus)) break;
            if (PreviewKey(key)) return true;
            // Set after PreviewKey, not before: a command it runs may open a dialog whose events
            // pass through this filter and clear the mark.
            previewedKey_ = Event;
            if ((Watched == photoList_ || Watched == imagePages_->List(notebook_->currentIndex())) &&
                ThumbnailListKey(key))
                return true;
            break;
        }
        case QEvent::Wheel:
            // The wheel works on the compare-area window under the pointer, which becomes current.
            if (notebook_->currentIndex() == 0)
                if (TO3BitmapWindow* window = ImageWindowOf(Watched, compareArea_); window && window != compareArea_->CurrentWindow())
                    compareArea_->SelectWindow(window, true);
            break;
        case QEvent::MouseButtonPress: {
            const Qt::MouseButton button = static_cast<const QMouseEvent&>(*Event).button();
            if (button == Qt::BackButton || button == Qt::ForwardButton) {
                SideButton(button);
                return true;
            }
            break;
        }
        default: break;
        }
    } catch (const std::exception& e) {
        // Qt does not support exceptions leaving an event handler, so the failure is shown here
        // and the event counts as handled.
        ShowAppErrorBox(e.what());
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TObWindow::SideButton(Qt::MouseButton Button)
{
    // Each side button toggles its own mode against mode 1. From mode 2, Forward gives 3, and
    // Forward again gives 1.
    const int32_t mode = Button == Qt::BackButton ? 2 : 3;
    viewerHost_->SetWheelFunction(viewerHost_->WheelFunction() == mode ? 1 : mode);
}

// Runs the command mapped to the key and returns whether the focused control must not see it. That
// is normally the mapping's Swallow, even when the action was missing or disabled; Delete and
// Loupe can return earlier with their own answer.
bool TObWindow::PreviewKey(const QKeyEvent& Event)
{
    const TKeyAction action = MainKeyAction(Event.key(), Event.modifiers(), CurrentKeyLetters());
    auto trigger = [this](const char* Name) {
        if (QAction* item = findChild<QAction*>(Name); item != nullptr && item->isEnabled()) item->trigger();
    };
    // A button's menu drops down below it once the key is done.
    auto dropDown = [this](const char* Name) {
        QAction* item = findChild<QAction*>(Name);
        if (item == nullptr || !item->isEnabled()) return;
        for (QToolButton* button : findChildren<QToolButton*>())
            if (button->defaultAction() == item && button->menu() != nullptr) {
                button->setDown(true);
                // showMenu returns only once the menu has closed, so a direct call would keep this
                // key event open all that time.
                QMetaObject::invokeMethod(button, &QToolButton::showMenu, Qt::QueuedConnection);
            }
    };
    const bool compareView = notebook_->currentIndex() == 0;
    switch (action.Command) {
    case TMainKey::None: break;
    case TMainKey::CloseAll:
        CloseShownImages(true);
        if (IsPatientOpen()) SavePatientRecord(false);
        break;
    case TMainKey::StepContrast: StepWindowLevel(action.Steps, 0); break;
    case TMainKey::StepBrightness: StepWindowLevel(0, action.Steps); break;
    case TMainKey::PrintMenu: dropDown("PrintBtn"); break;
    case TMainKey::PrintProfileMenu: dropDown("PrintProfBtn"); break;
    // Nothing runs for it here; only Swallow takes effect.
    case TMainKey::MenuCharacter: break;
    case TMainKey::CloseCurrent: CloseCurrentImage(); break;
    case TMainKey::Properties: trigger("PhotoPropItem"); break;
    case TMainKey::Escape:
        // Escape goes back only while linkActive_ is set, whereas Return below does so
        // unconditionally.
        if (linkActive_) BackItemClick();
        break;
    case TMainKey::ToggleStatusView:
        // From any other page the key leads to page 0. From page 0 it leads to the remembered
        // page, limited to the existing ones: with 5 pages, a stored 9 opens page 4.
        notebook_->setCurrentIndex(!compareView ? 0 : std::clamp(MainSettings().LastStatusViewMode, 0, notebook_->count() - 1));
        break;
    case TMainKey::AreaArrow:
        // Arrows reach the area only in window mode 1 and with no window maximised; otherwise just
        // Swallow counts.
        if (compareView && Gd && Gd->WindowMode == 1 && compareArea_->MaximisedWindow() == nullptr)
            compareArea_->HandleKey(Event.key(), false);
        break;
    case TMainKey::Delete:
        // A selected annotation is what the user means to delete, not the image under it.
        if (DeleteSelectedAnnotation()) return true;
        trigger("DeleteBtn");
        break;
    case TMainKey::KeypadPlusMinus:
        if (compareView) compareArea_->HandleKey(Event.key(), true);
        break;
    case TMainKey::SwitchWindowMode:
        // Any mode other than 1 switches to 1, and 1 switches to 0.
        if (Gd) SetWindowMode(Gd->WindowMode == 1 ? 0 : 1, true);
        break;
    case TMainKey::FullScreen: trigger("ZoomToFullScreenItem"); break;
    case TMainKey::InteractiveContrast: trigger("InteractiveContrastItem"); break;
    case TMainKey::Histogram: trigger("HistogramItem"); break;
    case TMainKey::Measurements: trigger("OpenMeasurementsItem"); break;
    case TMainKey::WaitingRoom: trigger("WaitingRoomItem"); break;
    case TMainKey::Return: BackItemClick(); break;
    case TMainKey::FullView: trigger("ZoomToFullViewAreaItem"); break;
    case TMainKey::Loupe: {
        QAction* loupe = findChild<QAction*>("LoupeBtn");
        // With the loupe unavailable the key is handed on to the focused control, unlike the
        // actions run through trigger, where Swallow still applies.
        if (loupe == nullptr || !loupe->isEnabled()) return false;
        loupe->trigger();
        break;
    }
    }
    return action.Swallow;
}

bool TObWindow::ThumbnailListKey(const QKeyEvent& Event)
{
    // True keeps a key from the list. Space and Ctrl with Up or Down are taken here without any
    // effect.
    if (Event.key() == Qt::Key_Space) return true;
    if ((Event.modifiers() & Qt::ControlModifier) && (Event.key() == Qt::Key_Up || Event.key() == Qt::Key_Down))
        return true;
    const QString text = Event.text();
    // Keys without printable text stay with the list: Down has an empty text, and Ctrl+C yields a
    // control character.
    if (text.isEmpty() || !text[0].isPrint()) return false;
    // Typed characters never search the list; the print letters set the marks.
    const TListMarkKey mark = ListMarkKey(text[0].toLatin1(), CurrentKeyLetters());
    if (mark.Bits != 0) ToggleImageMarks(mark.Bits, mark.AllImages);
    return true;
}

}  // namespace orbenta
