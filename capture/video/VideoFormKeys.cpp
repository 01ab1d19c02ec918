/*
 * Turns keys, mouse clicks, pedal bits and the polled camera button into actions of the video
 * window. Key presses arrive through the application-wide event filter or through the key handler
 * handed to the camera, are classified by VideoKeyAction and carried out by FormKeyDown. Keys that
 * stand for a pedal action and the camera button meet in PedalAction, which accepts several bits
 * at once. The full-screen state lives in the check mark of FullScreenItem: the toggling methods
 * change the mark first and then call FullScreenItemClick, which applies it.
 */
#include "capture/video/VideoFormKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include "capture/cameras/AxisVideo.h"
#include "capture/video/VideoForm.h"
#include "capture/video/Vmr9VideoCtrl.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

TVideoKeyAction VideoKeyAction(int Key, Qt::KeyboardModifiers Modifiers, bool FullScreen)
{
    // Modifiers have to match exactly: Ctrl+Shift+S is neither ctrl nor none and falls through to
    // the last line. Flags outside the mask, such as the keypad's, are dropped, so a 1 from the
    // keypad counts as a plain 1.
    const Qt::KeyboardModifiers mods = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool none = mods == Qt::NoModifier;
    const bool alt = mods == Qt::AltModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Escape:
        if (none) return FullScreen ? TVideoKeyAction::LeaveFullScreen : TVideoKeyAction::ClosePedal;
        break;
    case Qt::Key_Space:
        if (none) return TVideoKeyAction::ToggleLivePedal;
        break;
    case Qt::Key_1:
        if (alt) return TVideoKeyAction::HeldPendingSave;
        if (none) return TVideoKeyAction::Camera1;
        break;
    case Qt::Key_2:
        if (alt) return TVideoKeyAction::HeldToggleLive;
        if (none) return TVideoKeyAction::Camera2;
        break;
    case Qt::Key_I:
    case Qt::Key_S:
        if (ctrl) return TVideoKeyAction::PendingSave;
        break;
    case Qt::Key_L:
        if (alt) return TVideoKeyAction::CloseForm;
        if (ctrl) return TVideoKeyAction::PendingSave;
        break;
    case Qt::Key_Z:
        if (alt) return TVideoKeyAction::Swallow;
        break;
    case Qt::Key_F1:
        if (none) return TVideoKeyAction::Help;
        break;
    case Qt::Key_F7:
        if (none) return TVideoKeyAction::Grab;
        break;
    case Qt::Key_F8:
        if (none) return TVideoKeyAction::SavePedal;
        break;
    default: break;
    }
    // Reached by unlisted keys and by listed keys with other modifiers. Alt+F8, for instance,
    // gives Pass in the window and LeaveFullScreenPass in full screen.
    return FullScreen ? TVideoKeyAction::LeaveFullScreenPass : TVideoKeyAction::Pass;
}

bool VideoPedalSaves(uint32_t Bits, bool FreezeDown)
{
    // 0x002 saves in any state; 0x102 saves only with FreezeDown set; 0x100 without the save bit
    // does nothing.
    return (Bits & VideoPedalSave) != 0 && ((Bits & VideoPedalQualifierOpen) == 0 || FreezeDown);
}

bool VideoPedalCloses(uint32_t Bits)
{
    // 0x004 closes, 0x104 does not, and 0x304 closes again because the close qualifier outweighs
    // the open one.
    return (Bits & VideoPedalOpenClose) != 0 &&
           ((Bits & VideoPedalQualifierOpen) == 0 || (Bits & VideoPedalQualifierClose) != 0);
}

std::optional<int32_t> Force43Width(int32_t Width, int32_t Height)
{
    // Without a picture size there is no aspect to compare, and the divisions below need a height
    // above zero.
    if (Width <= 0 || Height <= 0) return std::nullopt;
    const auto width = static_cast<int32_t>(std::lround(4.0 * Height / 3.0));
    // 1920 x 1080 gives a width of 1440, and 1.78 against 1.33 differs by more than 0.2, so 1440
    // is returned. 720 x 576 gives 768, but 1.25 against 1.33 is close enough and nothing is
    // offered.
    if (std::fabs(static_cast<double>(Width) / Height - static_cast<double>(width) / Height) <= 0.2) return std::nullopt;
    return width;
}

namespace {

// The sources whose camera has a button besides the pedal.
bool HasCameraButton(int32_t Code) { return (Code >= -14 && Code <= -11) || Code == -6 || Code == -4; }
// The sources with a full-screen view.
bool HasFullScreen(int32_t Code) { return Code >= -16 && Code <= -2; }

}  // namespace

bool TVideoForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // BuildControls installs this filter on the application, so events of other windows, of open
    // dialogs and of objects that are not widgets come by as well and are left alone.
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget == nullptr || widget->window() != this) return QDialog::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The window sees its keys before its controls do (once, at the key's first receiver).
        QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
        // A key event that is not accepted is offered to the parent widgets in turn, and the
        // filter sees it each time. Without this test a key that goes on, as with
        // LeaveFullScreenPass, would be handled again at each parent.
        if (widget != target) break;
        auto* key = static_cast<QKeyEvent*>(Event);
        if (Event->type() == QEvent::KeyRelease) {
            FormKeyUp(key);
            break;
        }
        // True ends the event here, so the focused control does not get a key that the window has
        // used.
        return FormKeyDown(key);
    }
    case QEvent::MouseButtonDblClick:
        // With ipVideo_ set a double-click switches both ways; with other sources it only enters
        // full screen.
        if (widget == ImagePanel || ImagePanel->isAncestorOf(widget)) {
            if (ipVideo_ != nullptr) ToggleFullScreen();
            else if (!IsFullScreen()) ToggleFullScreen();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if ((widget == ImagePanel || ImagePanel->isAncestorOf(widget)) && IsFullScreen() && dvVideo_) LeaveFullScreen();
        break;
    case QEvent::Resize:
        // The picture follows the panel only while it is shown in it; a full-screen picture keeps
        // its own rectangle.
        if (widget == ImagePanel && dvVideo_ && !dvVideo_->FullScreen()) dvVideo_->SetVideoRect(stretch_, ImagePanel->rect());
        break;
    default: break;
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TVideoForm::FormKeyDown(QKeyEvent* Event)
{
    // Returns true when the key is used up and false when it should travel on. The key handler of
    // the full-screen picture calls this too and ignores the result.
    switch (VideoKeyAction(Event->key(), Event->modifiers(), IsFullScreen())) {
    case TVideoKeyAction::Pass: return false;
    case TVideoKeyAction::LeaveFullScreenPass:
        // The zero timer runs this from the event loop, after the handler of the current key has
        // returned, so the full-screen view is not changed in the middle of its own event. A
        // second queued call does no harm, as LeaveFullScreen returns when the mark is already
        // off.
        QTimer::singleShot(0, this, [this] { LeaveFullScreen(); });
        return false;
    case TVideoKeyAction::LeaveFullScreen: QTimer::singleShot(0, this, [this] { LeaveFullScreen(); }); break;
    case TVideoKeyAction::ClosePedal: PedalAction(VideoPedalOpenClose); break;
    case TVideoKeyAction::ToggleLivePedal: PedalAction(VideoPedalLiveFreeze); break;
    case TVideoKeyAction::PendingSave: host_.SetPendingPedalBit(VideoPedalSave); break;
    case TVideoKeyAction::HeldPendingSave:
        // Auto-repeat sends further presses while the keys are held. The flag lets the first one
        // through, and FormKeyUp clears it at the real release.
        if (!altOneHeld_) host_.SetPendingPedalBit(VideoPedalSave);
        altOneHeld_ = true;
        break;
    case TVideoKeyAction::HeldToggleLive:
        if (!altTwoHeld_) {
            // Set before the action, so that a repeat delivered while the action is still running
            // finds the flag set.
            altTwoHeld_ = true;
            PedalAction(VideoPedalLiveFreeze);
        }
        break;
    case TVideoKeyAction::Camera1: ClickCameraButton("Cam1Btn"); break;
    case TVideoKeyAction::Camera2: ClickCameraButton("Cam2Btn"); break;
    case TVideoKeyAction::CloseForm: reject(); break;
    case TVideoKeyAction::Swallow: break;
    case TVideoKeyAction::Help: host_.ShowHelp(VideoFormHelpContext); break;
    case TVideoKeyAction::Grab: GrabImgBtn->click(); break;
    case TVideoKeyAction::SavePedal: PedalAction(VideoPedalSave); break;
    }
    return true;
}

void TVideoForm::FormKeyUp(QKeyEvent* Event)
{
    // A held key's repeats come as presses and releases marked as repeats.
    if (Event->isAutoRepeat()) return;
    // The modifiers are not looked at: if Alt is let go before the digit, the hold still ends with
    // the digit.
    if (Event->key() == Qt::Key_1) altOneHeld_ = false;
    if (Event->key() == Qt::Key_2) altTwoHeld_ = false;
}

void TVideoForm::ClickCameraButton(const char* Name)
{
    // The buttons are found by the object names given in TVideoFormSources, which shows them only
    // for the Leutron source. With other sources the key does nothing, though FormKeyDown still
    // uses it up.
    if (auto* button = findChild<QToolButton*>(Name); button != nullptr && button->isVisible()) button->click();
}

void TVideoForm::PedalAction(uint32_t Bits)
{
    const struct {
        uint32_t Bit;
        const char* Name;
    } names[] = {{VideoPedalLiveFreeze, "live/freeze pedal bit"},
                 {VideoPedalSave, "save pedal bit"},
                 {VideoPedalOpenClose, "open/close pedal bit"},
                 {VideoPedalFullScreen, "toggle_full_screen pedal bit"}};
    for (const auto& name : names)
        if ((Bits & name.Bit) != 0) LogVideo(name.Name, llInfo);
    // This comes before the save because FreezeBtn is read afterwards: with 0x103 the save is
    // decided by the state that the toggle has left.
    if ((Bits & VideoPedalLiveFreeze) != 0) ToggleLiveFreeze();
    if (VideoPedalSaves(Bits, FreezeBtn->isChecked())) {
        // Lets events already queued run before the picture is saved.
        QCoreApplication::processEvents();
        SaveImgBtnClick();
    }
    if (VideoPedalCloses(Bits)) CloseBtnClick();
    if ((Bits & VideoPedalFullScreen) != 0) ToggleFullScreen();
}

void TVideoForm::UsbCamPedalTimerTimer()
{
    // Without an open camera that has a button, the cached reader is dropped, so the next camera
    // starts with a fresh one.
    if (!dvVideo_ || !HasCameraButton(driverIndex_)) {
        cameraButton_.reset();
        buttonCamera_ = nullptr;
        return;
    }
    // The reader belongs to one camera object and one source code. It is rebuilt when either
    // changes, not at each tick, so its state between polls is kept.
    if (buttonCamera_ != dvVideo_.get() || buttonCode_ != driverIndex_) {
        buttonCamera_ = dvVideo_.get();
        buttonCode_ = driverIndex_;
        cameraButton_.reset();
        TCustomIniFile& ini = host_.VideoSettings();
        mapPedalBits_ = host_.CameraServices().MapFootPedalBits;
        if (const std::optional<uint8_t> kind = CameraKindOfSource(driverIndex_))
            cameraButton_ = host_.CameraButton(*kind, ini, ReadDvVideoSettings(ini).CamButtonHoldOff);
    }
    uint32_t bits = dvVideo_->PollCameraButton();
    // The separate reader reports just a press, which stands for live/freeze. The mapping, where
    // the host supplies one, may turn that into other bits, and they join those polled from the
    // camera.
    if (cameraButton_ && cameraButton_->Pressed()) bits |= mapPedalBits_ ? mapPedalBits_(VideoPedalLiveFreeze) : VideoPedalLiveFreeze;
    if (bits != 0) PedalAction(bits);
}

bool TVideoForm::IsFullScreen() const { return FullScreenItem->isChecked(); }

void TVideoForm::ToggleFullScreen()
{
    // The menu refreshes this state only when it opens, so a key, click or pedal has to refresh it
    // here before relying on it.
    FullScreenItem->setEnabled(HasFullScreen(driverIndex_) && IsSourceOpen());
    if (!FullScreenItem->isEnabled()) return;
    FullScreenItem->setChecked(!FullScreenItem->isChecked());
    // setChecked does not emit triggered, so the change has to be applied by an explicit call.
    FullScreenItemClick();
}

void TVideoForm::LeaveFullScreen()
{
    // The enabled state is not asked here, so full screen can be left even when the item is
    // disabled.
    if (!IsFullScreen()) return;
    FullScreenItem->setChecked(false);
    FullScreenItemClick();
}

void TVideoForm::FullScreenItemClick()
{
    const bool on = FullScreenItem->isChecked();
    // For these two sources the whole window is maximized; the others hand the switch to the
    // camera object.
    if (driverIndex_ == -16 || driverIndex_ == -7) {
        if (on) showMaximized();
        else showNormal();
    } else if (dvVideo_) {
        dvVideo_->SetFullScreen(on);
    }
}

TDvVideoServices TVideoForm::FormCameraServices()
{
    // The handlers added below hold a plain pointer to the form, so a camera that keeps them must
    // not outlive it.
    TDvVideoServices services = host_.CameraServices();
    // The full-screen picture passes its keys and clicks to the window.
    services.KeyHandler = [this](QKeyEvent* Event) { FormKeyDown(Event); };
    services.MouseDownHandler = [this](QMouseEvent*) { QTimer::singleShot(0, this, [this] { LeaveFullScreen(); }); };
    return services;
}

void TVideoForm::ApplyStretch(bool On)
{
    stretch_ = On;
    WriteSetting("Stretch", On ? 1 : 0);
    ScaleImageItem->setChecked(On);
    if (axisVideo_) axisVideo_->SetStretch(On);
    if (dvVideo_) dvVideo_->SetVideoRect(On, ImagePanel->rect());
}

void TVideoForm::UpdateVmrAspect(TVmr9VideoCtrl& Control)
{
    const QSize size = Control.GetNativeVideoSize();
    // Set4To3Item is shown only for a picture that qualifies. If it is checked but no width is
    // offered, the control's aspect stays as it is.
    const std::optional<int32_t> width = Force43Width(size.width(), size.height());
    Set4To3Item->setVisible(width.has_value());
    if (!Set4To3Item->isChecked()) Control.ResetAspect();
    else if (width) Control.SetAspectRatio(*width, size.height());
}

}  // namespace orbenta
