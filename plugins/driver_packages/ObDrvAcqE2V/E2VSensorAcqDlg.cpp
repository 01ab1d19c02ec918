/*
 * Wires the CCD dialog to the shared sensor driver for the length of one modal run. Run installs
 * the driver's callbacks, posts the first activation and enters the event loop; from there button
 * clicks and state changes drive the rest. ActivateSensor copies the stored settings into the
 * driver and climbs to armed, while ImageReceived packs the samples and passes them on with a
 * callback that arms again. Finish must follow each run, because the driver outlives the dialog
 * and its callbacks capture this.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSensorAcqDlg.h"

#include <QLabel>
#include <QMetaObject>
#include <QRadioButton>
#include <QToolButton>

#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCcdImage.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatDrv.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqE2V {

using namespace ObDrvAcqBase;

TE2VSensorAcqDlg::TE2VSensorAcqDlg(QWidget* Parent) : TE2VSensorDialog(Parent, "E2VSensorAcqDlg", "E2V Sensor")
{
    connect(ActivateSensorBtn, &QToolButton::clicked, this, [this] { ActivateSensor(); });
    connect(DeactivateSensorBtn, &QToolButton::clicked, this, [this] { DeactivateSensor(); });
}

TE2VSensorAcqDlg::~TE2VSensorAcqDlg() = default;

bool TE2VSensorAcqDlg::Run(TImageAcquireDriver& Driver, IAcquisitionMgr& Manager)
{
    driver_ = &Driver;
    manager_ = &Manager;
    RestoreFormPlacement(*this);
    settings_ = std::make_unique<TE2VSettings>(Driver.GetDriverSettings());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    Sequence->SetAcquisitionMgr(&Manager);
    TE2VMatDriver& sensor = TE2VMatDriver::Shared();
    sensor.OnStateChanged = [this](int32_t, int32_t New) { DriverStateChanged(New); };
    // The Continue argument is left unnamed and untouched, so arming again is left to the callback
    // given to HandOverImage in ImageReceived.
    sensor.OnImage = [this](const uint16_t* Image, double PixelSize, int32_t Width, int32_t Height, int32_t, int32_t,
                            bool&) { ImageReceived(Image, PixelSize, Width, Height); };
    (settings_->GetSmallSensorSelected() ? SmallSensorBtn : LargeSensorBtn)->setChecked(true);
    // A size chosen by the user activates that sensor.
    for (QRadioButton* size : {SmallSensorBtn, LargeSensorBtn})
        connect(size, &QRadioButton::toggled, this, [this](bool On) {
            // A switch toggles both buttons, one off and one on; acting on the "on" alone gives
            // one activation. The initial setChecked comes before these connects, so restoring the
            // stored size does not activate here.
            if (On) ActivateSensor();
        });
    // Queued, so the first climb runs once exec is turning the event loop rather than before the
    // dialog is up.
    QMetaObject::invokeMethod(this, [this] { ActivateSensor(); }, Qt::QueuedConnection);
    int result = QDialog::Rejected;
    try {
        raise();
        activateWindow();
        result = exec();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return result == QDialog::Accepted;
}

void TE2VSensorAcqDlg::Finish()
{
    TE2VMatDriver& sensor = TE2VMatDriver::Shared();
    // The descent comes before the callbacks are cleared, so its state changes still reach the
    // status line.
    sensor.DescendTo(e2vConnected);
    sensor.OnStateChanged = nullptr;
    sensor.OnImage = nullptr;
    StoreFormPlacement(*this);
}

void TE2VSensorAcqDlg::ActivateSensor()
{
    // Stops a second activation from starting inside a running one. DriverStateChanged reads the
    // same flag to tell a climb from a descent.
    if (activating_) return;
    activating_ = true;
    TE2VMatDriver& sensor = TE2VMatDriver::Shared();
    const TE2vSensorRecords records = settings_->ReadE2vSensorRecords();
    const bool small = SmallSensorBtn->isChecked();
    settings_->SetSmallSensorSelected(small);
    // With the small size chosen and SmallIsNew set this gives 1, the CCD78 record; the large size
    // gives 2 whatever SmallIsNew says.
    const int index = SensorRecordIndex(small, settings_->GetSmallIsNew());
    // Type, hold-off time and properties must all be in place before ClimbTo, which uses them on
    // the way up.
    sensor.SetSensorType(SensorRecordTypes[static_cast<size_t>(index)]);
    sensor.HoldOffTime = settings_->GetUnstableTime();
    sensor.Properties = records[static_cast<size_t>(index)].Properties;
    sensor.ClimbTo(e2vConnected_Armed);
    activating_ = false;
}

void TE2VSensorAcqDlg::DeactivateSensor() { TE2VMatDriver::Shared().DescendTo(e2vConnected); }

void TE2VSensorAcqDlg::DriverStateChanged(int32_t NewState)
{
    switch (NewState) {
    case e2vUnloaded:
    case e2vConnected_Complete: ShowStatusIdle(*pnStatusText); break;
    case e2vConnected:
        // The connected state is passed on the way up and is also where a descent rests, so the
        // flag decides between the two texts.
        if (activating_)
            ShowStatusInitializing(*pnStatusText);
        else
            ShowStatusIdle(*pnStatusText);
        break;
    case e2vConnected_Armed: ShowStatusExposeNow(*pnStatusText); break;
    case e2vConnected_Triggered:
    case e2vConnected_Storing:
    case e2vConnected_Transfer: ShowStatusRetrieving(*pnStatusText); break;
    case e2vConnected_Error: ShowStatusError(*pnStatusText, TE2VMatDriver::Shared().ErrorText()); break;
    // These two states leave the previous text standing.
    case e2vConnected_Sleep:
    case e2vDisconnecting: break;
    default: ShowStatusInitializing(*pnStatusText); break;
    }
}

void TE2VSensorAcqDlg::ImageReceived(const uint16_t* Image, double PixelSize, int32_t Width, int32_t Height)
{
    LogDevice("Loading raw image", llInfo);
    const IntfPtr<IPersistentValues> image = CcdImageValues(
        Image, static_cast<size_t>(Width) * static_cast<size_t>(Height), Width, Height, PixelSize);
    // Without a converted image nothing is handed over, and this handler does not arm the sensor
    // again.
    if (!image) return;
    // The sensor is disarmed after the image; the next exposure is armed once the event loop is
    // free, as the host's sequence asks.
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), image.get(), Sequence, *this,
                  [] { TE2VMatDriver::Shared().ClimbTo(e2vConnected_Armed); });
}

}  // namespace orbenta::ObDrvAcqE2V
