/*
 * Runs one modal acquisition session on a sensor driver that the caller owns. Run hooks the
 * driver's two callbacks to the dialog, and showing the dialog queues the first arming. From then
 * on the driver's callbacks set the pace: a state change becomes a status text, and an image is
 * wrapped, described and handed to the host together with a function that arms the sensor again.
 * Both callbacks hold a bare pointer to the dialog, so they must be gone before it is destroyed.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcqDlg.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcquireDriver.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqProgeny {

using namespace ObDrvAcqBase;

TCygnusRayAcqDlg::TCygnusRayAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("CygnusRayAcqDlg");
    setWindowTitle("CygnusRay sensor");
    setFixedSize(316, 245);
    auto* layout = new QVBoxLayout(this);
    Sequence = new TImageSequenceControl(this);
    // Stays hidden until Run has given it the acquisition manager.
    Sequence->hide();
    layout->addWidget(Sequence, 1, Qt::AlignHCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(22);
    layout->addWidget(pnStatusText);
    bnClose = new QPushButton(QString::fromStdString(GetLangStr(371)), this);
    bnClose->setObjectName("bnClose");
    bnClose->setDefault(true);
    layout->addWidget(bnClose);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TCygnusRayAcqDlg::~TCygnusRayAcqDlg() = default;

bool TCygnusRayAcqDlg::Run(TCygnusRayAcquireDriver& Driver, TCygnusRayDriver& Sensor, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    sensor_ = &Sensor;
    manager_ = &Mgr;
    Sensor.OnStateChanged = [this](TCygnusRayDriver&, uint8_t Old, uint8_t New) { StateChanged(Old, New); };
    // The bool passed by reference is left as the driver set it, so outside simulation the driver
    // also arms again by itself after an image.
    Sensor.OnImage = [this](TCygnusRayDriver&, const uint16_t* Pixels, bool&, double PixelSize, int32_t Bits,
                            int32_t RowBytes, int32_t Height, int32_t Width,
                            int32_t) { ImageReceived(Pixels, PixelSize, Bits, RowBytes, Height, Width); };
    RestoreFormPlacement(*this);
    const std::string name = Driver.GetDisplayName();
    setWindowTitle(QString::fromStdString(name.empty() ? "CygnusRay sensor" : "CygnusRay sensor - " + name));
    Sequence->SetAcquisitionMgr(&Mgr);
    Sequence->show();
    const bool accepted = exec() == QDialog::Accepted;
    // Powers down while the callbacks are still set, so the status line follows the descent. Only
    // then are they cleared, since the driver outlives this dialog.
    Sensor.SetTargetDown(cs_notloaded);
    Sensor.OnStateChanged = nullptr;
    Sensor.OnImage = nullptr;
    StoreFormPlacement(*this);
    return accepted;
}

void TCygnusRayAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Armed once the dialog is up; Qt raises a window only on the window system's terms.
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
            // Climbing can show a wait or an error message, so it starts from the event loop and
            // not inside the show event. The pointer is null when the dialog is shown without Run.
            if (sensor_ != nullptr) sensor_->SetTargetUp(cs_exposenow);
        },
        Qt::QueuedConnection);
}

void TCygnusRayAcqDlg::StateChanged(uint8_t OldState, uint8_t NewState)
{
    switch (NewState) {
    case cs_notloaded: ShowStatusIdle(*pnStatusText); break;
    // The direction decides the text for these states: going from 1 to 2 is a climb and shows
    // idle, while the drop from 7 to 2 after an image shows initializing.
    case cs_loaded:
    case cs_opened:
    case cs_poweredon:
        if (OldState < NewState)
            ShowStatusIdle(*pnStatusText);
        else
            ShowStatusInitializing(*pnStatusText);
        break;
    case cs_initializing:
    case cs_initialized: ShowStatusInitializing(*pnStatusText); break;
    case cs_exposenow: ShowStatusExposeNow(*pnStatusText); break;
    case cs_gotimage: ShowStatusRetrieving(*pnStatusText); break;
    default: break;
    }
}

// Pixels points into a buffer local to the driver's image step, so the pointer must not be kept
// past this call.
void TCygnusRayAcqDlg::ImageReceived(const uint16_t* Pixels, double PixelSize, int32_t BitsPerPixel, int32_t RowBytes,
                                     int32_t Height, int32_t Width)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // The sensor's rows come top row first; the image buffer keeps the bottom row first, so
    // the load flips them upright.
    const int32_t bits = BitsPerPixel > 0 && BitsPerPixel <= 16 ? BitsPerPixel : 16;
    // A depth outside 1 to 16 counts as 16. A 12-bit image therefore passes 11 here, and a
    // reported depth of 0 passes 15.
    image->LoadRawFromBuffer(Pixels, IppFormat16uC1, Width, Height, RowBytes, bits - 1, true);
    TImageDataCore& core = image->GetCore();
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    core.SetImageRes(PixelSize, PixelSize);
    TImageMeta& meta = image->GetImageMeta();
    meta.SetModality("Intra");
    // Just the first element of the sequence goes into the image; with no elements the image
    // carries the modality alone.
    const IntfPtr<IPersistentValues> elements = Sequence->GetElements();
    if (elements && elements->GetCount() > 0)
        if (const IntfPtr<IPersistentValues> subs = meta.GetModalitySubs())
            subs->AddStringItem(elements->GetStringAt(0, ""));
    // Re-armed once the driver's image callback has returned: inside it the sensor still stands
    // at the image and an arm would do nothing.
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), image->Values().get(), Sequence, *this,
                  [this] { sensor_->SetTargetUp(cs_exposenow); });
}

}  // namespace orbenta::ObDrvAcqProgeny
