/*
 * Runs one modal acquisition over the shared IO USB sensor driver. ActivateSensor is the single
 * way up: the posted start, the button, a size change and the arming after an image all go through
 * it, and each time it copies the settings into the driver before climbing. State changes and
 * images come back through callbacks that capture the form, so Run clears them on both its normal
 * and its exception path.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbAcqForm.h"

#include <QLabel>
#include <QMetaObject>
#include <QRadioButton>
#include <QToolButton>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/driver_packages/common/e2vio/E2vIoImage.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

namespace orbenta::ObDrvAcqE2V {

using namespace ObDrvAcqBase;
using E2vIo::TE2vIoXrayUsbDriver;

TE2VUsbAcqForm::TE2VUsbAcqForm(QWidget* Parent) : TE2VSensorDialog(Parent, "E2VUsbAcqForm", "E2V Sensor (USB-SDK)")
{
    connect(ActivateSensorBtn, &QToolButton::clicked, this, [this] { ActivateSensor(); });
    connect(DeactivateSensorBtn, &QToolButton::clicked, this, [this] { DeactivateSensor(); });
}

TE2VUsbAcqForm::~TE2VUsbAcqForm() = default;

bool TE2VUsbAcqForm::Run(TImageAcquireDriver& Driver, IAcquisitionMgr& Manager)
{
    driver_ = &Driver;
    manager_ = &Manager;
    RestoreFormPlacement(*this);
    settings_ = std::make_unique<TE2VUsbSettings>(Driver.GetDriverSettings());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    Sequence->SetAcquisitionMgr(&Manager);
    TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
    // Both callbacks must be gone before the form is destroyed, since the shared driver lives on.
    sensor.OnStateChanged = [this](int32_t Old, int32_t New) { DriverStateChanged(Old, New); };
    sensor.OnImage = [this](const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize) {
        ImageReceived(Buffer, Width, Height, PixelSize);
    };
    (settings_->GetSmallSensorSelected() ? SmallSensorBtn : LargeSensorBtn)->setChecked(true);
    // A size chosen by the user activates that sensor.
    connect(SmallSensorBtn, &QRadioButton::toggled, this, [this](bool On) {
        // Connected after the stored size has been checked, so restoring it does not activate the
        // sensor; the posted activation does that.
        if (On) ActivateSensor();
    });
    connect(LargeSensorBtn, &QRadioButton::toggled, this, [this](bool On) {
        if (On) ActivateSensor();
    });
    PostActivation();
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
        // The same cleanup as after a normal close, done before the exception travels on. The
        // descent runs first, while the status line still listens.
        sensor.DescendTo(settings_->GetStopState() == 0 ? E2vIo::exrUnloaded : E2vIo::exrLoaded);
        sensor.OnStateChanged = nullptr;
        sensor.OnImage = nullptr;
        StoreFormPlacement(*this);
        throw;
    }
    // Stop state 0 unloads the library; any other value, such as the default 1, leaves it loaded
    // for the next run.
    sensor.DescendTo(settings_->GetStopState() == 0 ? E2vIo::exrUnloaded : E2vIo::exrLoaded);
    sensor.OnStateChanged = nullptr;
    sensor.OnImage = nullptr;
    StoreFormPlacement(*this);
    return result == QDialog::Accepted;
}

void TE2VUsbAcqForm::PostActivation()
{
    // Queued so that the climb starts from the running event loop, not before exec.
    QMetaObject::invokeMethod(this, [this] { ActivateSensor(); }, Qt::QueuedConnection);
}

void TE2VUsbAcqForm::ActivateSensor()
{
    // A nested call returns at once and leaves the running activation to finish.
    if (activating_) return;
    activating_ = true;
    TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
    try {
        const bool small = SmallSensorBtn->isChecked();
        settings_->SetSmallSensorSelected(small);
        if (small) {
            sensor.SensorSelection = 4;
            // Only the chosen size's parameters are refreshed; those of the other size stay in the
            // driver as they were.
            sensor.SmallSensorParams = settings_->ReadParameters(false);
        } else {
            sensor.SensorSelection = 3;
            sensor.LargeSensorParams = settings_->ReadParameters(true);
        }
        sensor.SdkPath = settings_->GetSdkPath();
        sensor.CalibrationFilesPath = settings_->GetCalibrationFilesPath();
        // A change of size takes the driver down to loaded before it climbs again. As lastSmall_
        // starts false, a first activation with the small sensor takes this path and one with the
        // large sensor skips it.
        if (small != lastSmall_) {
            // The handler is set aside so this intermediate descent does not show as idle in the
            // status line. A moved-from std::function has an unspecified value, hence the explicit
            // nullptr on the next line.
            auto handler = std::move(sensor.OnStateChanged);
            sensor.OnStateChanged = nullptr;
            sensor.DescendTo(E2vIo::exrLoaded);
            sensor.OnStateChanged = std::move(handler);
            lastSmall_ = small;
        }
        sensor.WarnIfNotCalibrated = settings_->GetWarnIfNotCalibrated();
        sensor.MaxArmTime = static_cast<uint32_t>(settings_->GetMaxArmedTime());
        // ClimbTo answers the state it reached; if that falls short of waiting for an image, the
        // text left by the climb is cleared.
        if (sensor.ClimbTo(E2vIo::exrWaitingForImage) != E2vIo::exrWaitingForImage) pnStatusText->clear();
    } catch (const std::exception& e) {
        // No installed SDK: the driver names the libraries it looked for.
        pnStatusText->clear();
        ShowErrorMsg(e.what());
    }
    activating_ = false;
}

// Stops at the opened device, so activating again has less to climb than after the descent at the
// end of Run.
void TE2VUsbAcqForm::DeactivateSensor() { TE2vIoXrayUsbDriver::Shared().DescendTo(E2vIo::exrDeviceOpened); }

void TE2VUsbAcqForm::DriverStateChanged(int32_t OldState, int32_t NewState)
{
    switch (NewState) {
    case E2vIo::exrUnloaded:
    case E2vIo::exrSensorUnplugged: ShowStatusIdle(*pnStatusText); break;
    case E2vIo::exrWaitingForImage: ShowStatusExposeNow(*pnStatusText); break;
    case E2vIo::exrXrayDetected:
    case E2vIo::exrLoadingImage: ShowStatusRetrieving(*pnStatusText); break;
    default:
        // The remaining states are passed in both directions. The comparison relies on state
        // numbers growing along the climb: a rising number shows initialising, a falling one idle.
        if (OldState < NewState)
            ShowStatusInitializing(*pnStatusText);
        else
            ShowStatusIdle(*pnStatusText);
        break;
    }
}

void TE2VUsbAcqForm::ImageReceived(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize)
{
    LogDevice("Loading raw image", llInfo);
    const IntfPtr<IPersistentValues> image = E2vIo::InvertedImageValues(
        Buffer, static_cast<size_t>(Width) * static_cast<size_t>(Height), Width, Height, PixelSize);
    if (!image) return;
    // Arming again runs the whole of ActivateSensor, so settings and the checked size are read
    // anew for each exposure.
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), image.get(), Sequence, *this, [this] { ActivateSensor(); });
}

}  // namespace orbenta::ObDrvAcqE2V
