/*
 * Runs one Gendex acquisition as a modal dialog on top of the shared TGxPictureDriver, which works
 * as a ladder of states. Execute hooks the dialog into the driver's two callbacks, showing the
 * window starts the climb to gpsAcquisitionStarted, and Finish takes the driver back down. State
 * changes turn into status texts, and image files are loaded and handed to the host's manager.
 * Which event accepts the dialog depends on SupportsStartAcquisition.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/GendexAcqDlg.h"

#include <fcntl.h>

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureDriver.h"
#include "plugins/driver_packages/common/AcquiredImageFile.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqGendex {

using namespace ObDrvAcqBase;

TGendexAcqDlg::TGendexAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("GendexAcqDlg");
    setWindowTitle("Gendex");
    setFixedSize(327, 165);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(99);
    auto* panel = new QVBoxLayout(Panel1);
    ImageSequenceControl = new TImageSequenceControl(Panel1);
    panel->addWidget(ImageSequenceControl, 0, Qt::AlignCenter);
    layout->addWidget(Panel1);
    AbortBtn = new QPushButton(QString::fromStdString(GetLangStr(1371)), this);
    AbortBtn->setObjectName("AbortBtn");
    AbortBtn->setFixedSize(75, 25);
    AbortBtn->setAutoDefault(false);
    layout->addWidget(AbortBtn, 0, Qt::AlignCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(25);
    layout->addWidget(pnStatusText);
    connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TGendexAcqDlg::~TGendexAcqDlg() = default;

// Keeps plain pointers to AcqMgr and Driver, so both must outlive the call. Returns true only if
// the dialog was accepted; Abort gives false.
bool TGendexAcqDlg::Execute(uintptr_t ParentOverride, int32_t DeviceCode, IAcquisitionMgr& AcqMgr,
                            TImageAcquireDriver& Driver)
{
    deviceCode_ = DeviceCode;
    driver_ = &Driver;
    manager_ = &AcqMgr;
    RestoreFormPlacement(*this);
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    ImageSequenceControl->SetAcquisitionMgr(&AcqMgr);
    TGxPictureDriver& gx = TGxPictureDriver::Shared();
    gx.OnStateChanged = [this](TGxPictureState New, TGxPictureState Old) { StateChanged(New, Old); };
    gx.OnImageReadyFile = [this](const std::string& FileName, const std::string&, double Resolution, double) {
        ImageReadyFile(FileName, Resolution);
    };
    int result = QDialog::Rejected;
    try {
        gx.SetDevice(DeviceCode);
        gx.ParentOverride = ParentOverride;
        result = exec();
    } catch (...) {
        // An exception must not leave the shared driver loaded or holding callbacks into this
        // dialog.
        Finish();
        throw;
    }
    Finish();
    return result == QDialog::Accepted;
}

void TGendexAcqDlg::Finish()
{
    TGxPictureDriver& gx = TGxPictureDriver::Shared();
    // Goes down while the callbacks are still set, then clears them: they capture this dialog, and
    // the shared driver lives on after it.
    gx.MoveDownTo(gpsUnloaded);
    gx.OnStateChanged = nullptr;
    gx.OnImageReadyFile = nullptr;
    StoreFormPlacement(*this);
}

void TGendexAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Qt sends a show event each time the window is shown again, but the climb may start only
    // once.
    if (climbed_) return;
    climbed_ = true;
    // Queued, so the show event completes before the driver starts to work.
    QMetaObject::invokeMethod(
        this, [] { TGxPictureDriver::Shared().MoveUpTo(gpsAcquisitionStarted); }, Qt::QueuedConnection);
}

void TGendexAcqDlg::StateChanged(TGxPictureState NewState, TGxPictureState OldState)
{
    const bool supported = TGxPictureDriver::Shared().SupportsStartAcquisition();
    switch (NewState) {
    case gpsLoaded:
        // The same state is passed both ways: coming from a higher one it means idle, from a lower
        // one still initializing.
        if (OldState > gpsLoaded)
            ShowStatusIdle(*pnStatusText);
        else
            ShowStatusInitializing(*pnStatusText);
        break;
    case gspDeviceStarted:
    case gpsInitializing: ShowStatusInitializing(*pnStatusText); break;
    case gpsDeviceSelected:
        if (supported) {
            ShowStatusIdle(*pnStatusText);
            if (isVisible()) accept();
        } else {
            ShowStatusInitializing(*pnStatusText);
        }
        break;
    case gpsAcquisitionStarted:
        if (supported) ShowStatusExposeNow(*pnStatusText);
        break;
    case gpsWaitingForExposure: ShowStatusExposeNow(*pnStatusText); break;
    case gpsTransferringImage: ShowStatusBusy(*pnStatusText); break;
    case gpsError: ShowStatusError(*pnStatusText); break;
    case gpsUnloaded: break;
    }
}

void TGendexAcqDlg::ImageReadyFile(const std::string& FileName, double Resolution)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    LoadAcquiredImageFile(*image, AT_FDCWD, FileName);
    // An inch has 25400 micrometres, so 1270 pixels per inch give 25400 / 1270 = 20 micrometres
    // per pixel. Zero means no value was given: the image keeps its resolution and the division is
    // avoided.
    if (Resolution != 0) image->GetCore().SetImageRes(25400.0 / Resolution, 25400.0 / Resolution);
    // A file without image data is not passed on, but the sequence display and the check for
    // completion still run.
    if (image->HasData()) manager_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    ImageSequenceControl->Refresh();
    if (manager_->IsAcquisitionDone() && !TGxPictureDriver::Shared().SupportsStartAcquisition() && isVisible()) accept();
}

}  // namespace orbenta::ObDrvAcqGendex
