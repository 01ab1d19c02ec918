/*
 * Gives acquisition dialogs their shared services: coloured status panels, window placement kept
 * through the host, and the hand-over of a finished image. Placement is read from and written to a
 * host value list named after the form's object name, so that name must be set and stay the same
 * between storing and restoring. The host is looked up on each load or save; while none is bound,
 * loading yields an empty list and saving does nothing.
 */
#include "plugins/driver_packages/common/PackageSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/FormPlacementUi.h"
#include "foundation/ui/WaitBusyForm.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/WindowPositions.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageHost.h"

namespace orbenta::ObDrvAcqBase {
namespace {

// Shared by the status functions, which differ only in colours and text.
void PaintStatus(QLabel& Panel, const QColor& Back, const QColor& Fore, const std::string& Text)
{
    QPalette palette = Panel.palette();
    palette.setColor(QPalette::Window, Back);
    palette.setColor(QPalette::WindowText, Fore);
    // A label does not fill its own background by default, so without this the Back colour might
    // not show.
    Panel.setAutoFillBackground(true);
    Panel.setPalette(palette);
    Panel.setTextFormat(Qt::PlainText);
    Panel.setText(QString::fromStdString(Text));
    // Paints at once instead of waiting for the event loop, so the status is visible even if the
    // caller goes on to block the thread.
    Panel.repaint();
}

// An empty Text selects the language string with the number Own; a given Text is shown as it is.
std::string OrOwn(const std::string& Text, int32_t Own) { return Text.empty() ? GetLangStr(Own) : Text; }

}  // namespace

void ShowStatusIdle(QLabel& Panel)
{
    PaintStatus(Panel, QPalette().color(QPalette::Button), Qt::black, {});
}

void ShowStatusInitializing(QLabel& Panel, const std::string& Text)
{
    PaintStatus(Panel, Qt::yellow, Qt::black, OrOwn(Text, 470));
}

void ShowStatusExposeNow(QLabel& Panel) { PaintStatus(Panel, Qt::green, Qt::white, GetLangStr(199)); }

void ShowStatusRetrieving(QLabel& Panel, const std::string& Text)
{
    PaintStatus(Panel, QColor(0, 0, 128), Qt::white, OrOwn(Text, 717));
}

void ShowStatusError(QLabel& Panel, const std::string& Text) { PaintStatus(Panel, Qt::red, Qt::white, OrOwn(Text, 945)); }

void ShowStatusDisconnecting(QLabel& Panel) { PaintStatus(Panel, Qt::yellow, Qt::black, GetLangStr(1787)); }

void ShowStatusDisconnected(QLabel& Panel) { PaintStatus(Panel, QColor(255, 128, 0), Qt::white, GetLangStr(1119)); }

void ShowStatusBusy(QLabel& Panel) { PaintStatus(Panel, Qt::blue, Qt::white, GetLangStr(743)); }

IntfPtr<IPersistentValues> LoadHostValues(const std::string& Name)
{
    IntfPtr<IPersistentValues> values;
    if (IAppIntfForDriverPackages* host = PackageAppIntf()) host->GetCommonValues(Name, values);
    // Callers use the result unchecked, so a missing host or a host without such values yields a
    // new empty list.
    return values ? values : TPersistentValues::Create(Name);
}

void SaveHostValues(const std::string& Name, IPersistentValues* Values)
{
    if (IAppIntfForDriverPackages* host = PackageAppIntf()) host->SetCommonValues(Name, Values);
}

void RestoreFormPlacement(QWidget& Form, QWidget* Window)
{
    const std::string name = Form.objectName().toStdString();
    IntfPtr<IPersistentValue> entry;
    const IntfPtr<IPersistentValues> values = LoadHostValues(name);
    if (values->FindValue("Pos_" + name, entry)) {
        if (const IntfPtr<IPersistentValues> position = Supports<IPersistentValues>(entry.get())) {
            const TRect rect = position->GetRect("Rect");
            const auto state = static_cast<TWindowState>(position->GetInteger("WindowStates", 0));
            // An entry without a usable area, such as Left 100 and Right 100, is passed over, and
            // the form is centred as if nothing were stored.
            if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
                SetFormBoundsOnMonitor(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, state, &Form,
                                       Window, -1, 0, 0);
                return;
            }
        }
    }
    // No placement stored: the form keeps its size, centred on the chosen monitor.
    SetFormBoundsOnMonitor(0, 0, Form.width(), Form.height(), TWindowState::wsNormal, &Form, Window, -1, 0, 0);
}

void StoreFormPlacement(QWidget& Form)
{
    if (PackageAppIntf() == nullptr) return;
    const std::string name = Form.objectName().toStdString();
    TFormPositionInfo info;
    info.Name = name;
    // Position is that of the outer frame, title bar included, while the size below is that of the
    // inner area; this is the pair QWidget's move and resize work with.
    const QRect frame = Form.frameGeometry();
    info.Left = frame.left();
    info.Top = frame.top();
    info.Width = Form.width();
    info.Height = Form.height();
    // A window minimized from the maximized state can carry both flags; testing maximized first
    // stores it as maximized.
    info.WindowState = Form.isMaximized()   ? TWindowState::wsMaximized
                       : Form.isMinimized() ? TWindowState::wsMinimized
                                            : TWindowState::wsNormal;
    if (const QScreen* screen = Form.screen()) {
        info.MonitorLeft = screen->geometry().left();
        info.MonitorTop = screen->geometry().top();
    }
    // Loads the list before changing it, so other entries the host keeps under this name are
    // written back along with the new position.
    const IntfPtr<IPersistentValues> values = LoadHostValues(name);
    StoreFormPosition(&info, values.get());
    SaveHostValues(name, values.get());
}

void ShowWaitBusy(const std::string& Text, int32_t Milliseconds) { ShowWaitBusyForm(Text, Milliseconds); }

void HandOverImage(IAcquisitionMgr& Mgr, IInterface* Sender, IPersistentValues* Image, TImageSequenceControl* Frame,
                   QDialog& Dialog, std::function<void()> Rearm)
{
    bool done = false;
    try {
        // The image goes in first, so that the frame and the done query both see the manager's
        // state after it.
        Mgr.AddImage(Sender, Image);
        if (Frame != nullptr) Frame->Refresh();
        done = Mgr.IsAcquisitionDone();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        // After a failure the message is all that happens: the dialog stays open and Rearm is not
        // called.
        return;
    }
    QPointer<QDialog> dialog(&Dialog);
    // Queued, so accept or Rearm runs only once control is back in the event loop and the caller
    // that delivered the image has returned. Closing the dialog directly could pull it away from
    // under that caller.
    QMetaObject::invokeMethod(
        &Dialog,
        [dialog, done, rearm = std::move(Rearm)] {
            if (!dialog) return;
            if (done)
                dialog->accept();
            else if (rearm)
                rearm();
        },
        Qt::QueuedConnection);
}

// Drops control characters first and trims afterwards, so blanks uncovered by a dropped character
// go too: " A\r\nB \t" gives "AB". A text of blanks alone gives an empty string.
std::string ExchangeIniValue(const std::string& Text)
{
    std::string value;
    value.reserve(Text.size());
    for (const char c : Text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) value += c;
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

}  // namespace orbenta::ObDrvAcqBase
